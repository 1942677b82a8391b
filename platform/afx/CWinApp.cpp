#include "platform/afx/CWinApp.h"

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CWnd.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/Registry.h"
#include "platform/win/Cursor.h"
#include "platform/win/Module.h"
#include "platform/win/Window.h"
#include "platform/win/WindowRegistry.h"

#include <QApplication>
#include <QFileInfo>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
CWinApp* g_pApp = nullptr;

bool HasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0')
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Windows still open when the program ends go before the user interface does.
void DestroyRemainingWindows()
{
    for (const auto& w : winplat::WindowRegistry::All())
        if (!w->IsChild() && winplat::WindowRegistry::IsWindow(w->Handle()))
            ::DestroyWindow(w->Handle());
}
} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName)
{
    // The default name is taken in AfxWinMain: the application object is built while the
    // program's resources, which name it, may not be registered yet.
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}
int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    QApplication::exec();
    return ExitInstance();
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_pszRegistryKey = lpszRegistryKey;
}

namespace
{
// A DWORD as a .reg file or a person writes it; nullopt for anything else.
std::optional<DWORD> ParseDword(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    int base = 10;
    for (std::string_view prefix : {"dword:", "0x", "0X"})
    {
        if (text.substr(0, prefix.size()) == prefix)
        {
            text.remove_prefix(prefix.size());
            base = 16;
            break;
        }
    }
    DWORD value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
} // namespace

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    if (m_pszRegistryKey == nullptr || lpszSection == nullptr || lpszEntry == nullptr)
        return static_cast<UINT>(nDefault);
    LPCTSTR appName = m_pszAppName != nullptr ? m_pszAppName : AfxGetAppName();
    const std::string key = "Software\\" + winplat::ToUtf8(m_pszRegistryKey) + "\\" +
                            winplat::ToUtf8(appName) + "\\" + winplat::ToUtf8(lpszSection);
    const std::string entry = winplat::ToUtf8(lpszEntry);
    try
    {
        const auto text = winplat::CurrentUserValue(key, entry);
        if (!text)
            return static_cast<UINT>(nDefault);
        if (const auto value = ParseDword(*text))
            return *value;
        winplat::Diagnose("GetProfileInt", entry,
                          "\"" + *text + "\" is not a number; the default is used");
    }
    catch (...)
    {
        // An unreadable configuration leaves the program on its defaults.
    }
    return static_cast<UINT>(nDefault);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const
{
    return ::LoadCursorW(nullptr, lpszCursorName);
}

void CWinApp::BeginWaitCursor()
{
    winplat::BeginWaitCursor();
}
void CWinApp::EndWaitCursor()
{
    winplat::EndWaitCursor();
}

// The program has no help file: the Help command has nothing to open.
void CWinApp::OnHelp() {}

CWinAppEx::CWinAppEx(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}

BOOL CWinAppEx::InitInstance()
{
    return CWinApp::InitInstance();
}

CWinApp* AfxGetApp() noexcept
{
    return g_pApp;
}
HINSTANCE AfxGetInstanceHandle() noexcept
{
    return ::GetModuleHandleW(nullptr);
}
HINSTANCE AfxGetResourceHandle() noexcept
{
    return ::GetModuleHandleW(nullptr);
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    // The two lines below are the program's only words to its user before it gives up, not
    // diagnostics: WINPLAT_QUIET does not silence them.
    if (app == nullptr)
    {
        std::fputs("The program has no application object.\n", stderr);
        return 1;
    }
    if (app->m_pszAppName == nullptr)
        app->m_pszAppName = AfxGetAppName();
    if (!HasDisplay())
    {
        std::fprintf(stderr,
                     "%s needs a display: no X11 or Wayland display is set (DISPLAY, "
                     "WAYLAND_DISPLAY).\nRun it on a desktop, or under a virtual one: "
                     "xvfb-run -a %s\n",
                     winplat::ToUtf8(std::u16string(AfxGetAppName())).c_str(),
                     argc > 0 ? argv[0] : "program");
        return 1;
    }
    std::unique_ptr<QApplication> qapp;
    if (QCoreApplication::instance() == nullptr)
        qapp = std::make_unique<QApplication>(argc, argv);
    // The desktop finds the program's entry and icon by this name (Wayland's application id):
    // the executable's file name, as the entry that starts it is named.
    if (QGuiApplication::desktopFileName().isEmpty())
        QGuiApplication::setDesktopFileName(
            QFileInfo(QString::fromStdU16String(winplat::ModulePath())).completeBaseName());
    QApplication::setQuitOnLastWindowClosed(false);
    int code = 0;
    if (app->InitInstance())
        code = app->Run();
    else
        code = app->ExitInstance();
    DestroyRemainingWindows();
    qapp.reset();
    return code;
}

CWaitCursor::CWaitCursor()
{
    winplat::BeginWaitCursor();
}
CWaitCursor::~CWaitCursor()
{
    winplat::EndWaitCursor();
}
void CWaitCursor::Restore() {}
