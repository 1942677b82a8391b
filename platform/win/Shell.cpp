#include "platform/win/Shell.h"

#include "platform/base/CString.h"
#include "platform/base/CodePage.h"
#include "platform/win/DesktopApps.h"
#include "platform/win/Handles.h"
#include "platform/win/Library.h"
#include "platform/win/ShellCommandLine.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace winplat
{

namespace
{

constexpr int kShellStarted = 42;
constexpr UINT kProgramStarted = 33;

struct RegistryKey
{
    std::u16string path; // under HKEY_CLASSES_ROOT
};

HandleTable<RegistryKey>& Keys()
{
    static auto* table = new HandleTable<RegistryKey>(0x700000);
    return *table;
}

HINSTANCE ShellResult(int code)
{
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(code));
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// "scheme:" of two or more letters; a single letter is a drive.
std::optional<std::string> SchemeOf(const std::string& target)
{
    const auto colon = target.find(':');
    if (colon == std::string::npos || colon < 2 ||
        !std::isalpha(static_cast<unsigned char>(target[0])))
        return std::nullopt;
    std::string scheme = target.substr(0, colon);
    for (char& c : scheme)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

bool StartDetached(const std::vector<std::string>& command)
{
    QStringList args;
    for (size_t i = 1; i < command.size(); ++i)
        args << QString::fromStdString(command[i]);
    return QProcess::startDetached(QString::fromStdString(command.front()), args);
}

// The value a key of the view holds, or nullopt when there is no such key. Subkeys on the way
// to a value exist with an empty one.
std::optional<std::u16string> ClassesRootValue(const std::u16string& path)
{
    if (path.empty())
        return std::u16string();
    if (path[0] == u'.')
    {
        if (path.find(u'\\') != std::u16string::npos)
            return std::nullopt;
        const QMimeDatabase db;
        const QString name = QStringLiteral("file") + QString::fromStdU16String(path);
        const QList<QMimeType> types = db.mimeTypesForFileName(name);
        if (types.isEmpty())
            return std::nullopt;
        // Only the type's own associations, as the Windows registry has no parent types: a
        // program asking for the one that opens ".htm" files wants a web browser, which the
        // text editor that opens text/html as plain text is not.
        auto app = AssociatedApplication(types.front().name().toStdString());
        if (!app)
            return std::nullopt;
        return FromUtf8(app->id);
    }
    const auto slash = path.find(u'\\');
    const std::u16string id = path.substr(0, slash);
    const std::u16string sub = slash == std::u16string::npos ? u"" : path.substr(slash + 1);
    auto entry = FindDesktopEntry(ToUtf8(id));
    if (!entry || !IsLaunchable(*entry))
        return std::nullopt;
    if (sub.empty() || EqualsNoCase(sub, u"shell") || EqualsNoCase(sub, u"shell\\open"))
        return std::u16string();
    if (EqualsNoCase(sub, u"shell\\open\\command"))
        return RegistryCommandFor(*entry);
    return std::nullopt;
}

// The path below HKEY_CLASSES_ROOT of a key and a subkey; false for a key not opened here.
bool KeyPath(HKEY hKey, LPCWSTR subKey, std::u16string* path)
{
    path->clear();
    if (hKey != HKEY_CLASSES_ROOT)
    {
        auto key = Keys().Find(hKey);
        if (!key)
            return false;
        *path = key->path;
    }
    if (subKey != nullptr && *subKey != 0)
        *path = path->empty() ? std::u16string(subKey) : *path + u"\\" + subKey;
    return true;
}

} // namespace

} // namespace winplat

using namespace winplat;

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR, LPCWSTR lpDirectory,
                        int)
{
    if (lpOperation != nullptr && *lpOperation != 0 && !EqualsNoCase(lpOperation, u"open"))
        return ShellResult(SE_ERR_NOASSOC);
    if (lpFile == nullptr || *lpFile == 0)
        return ShellResult(SE_ERR_FNF);

    const std::string target = ToUtf8(lpFile);
    const auto scheme = SchemeOf(target);
    if (scheme && *scheme != "file")
    {
        const auto command = CommandForUrl(target, *scheme);
        if (!command)
            return ShellResult(SE_ERR_NOASSOC);
        return ShellResult(StartDetached(*command) ? kShellStarted : SE_ERR_ASSOCINCOMPLETE);
    }

    // A file: the program for its MIME type.
    std::filesystem::path path =
        scheme ? QUrl(QString::fromStdString(target)).toLocalFile().toStdString()
               : NativePath(lpFile);
    if (path.is_relative())
        path = (lpDirectory != nullptr && *lpDirectory != 0
                    ? std::filesystem::path(NativePath(lpDirectory))
                    : std::filesystem::current_path()) /
               path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
    {
        const bool folderThere = std::filesystem::is_directory(path.parent_path(), ec);
        return ShellResult(folderThere ? SE_ERR_FNF : SE_ERR_PNF);
    }
    const std::string localFile = path.lexically_normal().string();
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(localFile))
                                .toString(QUrl::FullyEncoded)
                                .toStdString();
    const std::string mimeType =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(localFile)).name().toStdString();

    const auto app = DefaultApplicationFor(mimeType);
    if (!app)
        return ShellResult(SE_ERR_NOASSOC);
    const auto command = CommandFor(*app, url, localFile);
    if (!command || !StartDetached(*command))
        return ShellResult(SE_ERR_ASSOCINCOMPLETE);
    return ShellResult(kShellStarted);
}

UINT WinExec(LPCSTR lpCmdLine, UINT)
{
    if (lpCmdLine == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const std::u16string line = AnsiToWide(lpCmdLine, CP_THREAD_ACP);
    std::u16string_view rest;
    std::u16string program = SplitProgram(line, rest);
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;

    // An unquoted path with blanks: each blank may end the program's name, shortest first, and
    // so may the end of the line.
    const size_t skip = line.find_first_not_of(u" \t");
    const bool hasFolder = program.find_first_of(u"/\\") != std::u16string::npos;
    if (line[skip] != u'"' && hasFolder && FindProgram(NativePath(program)).empty())
    {
        size_t end = line.find_first_of(u" \t", skip);
        while (end != std::u16string::npos)
        {
            end = line.find_first_of(u" \t", end + 1);
            const size_t stop = end == std::u16string::npos ? line.size() : end;
            const std::u16string candidate = line.substr(skip, stop - skip);
            if (!FindProgram(NativePath(candidate)).empty())
            {
                program = candidate;
                rest = std::u16string_view(line).substr(stop);
                break;
            }
        }
    }

    const std::string native = NativePath(program);
    const std::string found = FindProgram(native);
    if (found.empty())
    {
        std::error_code ec;
        const std::filesystem::path path(native);
        if (std::filesystem::exists(path, ec))
            return SE_ERR_ACCESSDENIED; // a folder, or a file that may not be run
        if (native.find('/') != std::string::npos && path.has_parent_path() &&
            !std::filesystem::is_directory(path.parent_path(), ec))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    std::vector<std::string> command{found};
    for (const auto& arg : SplitWindowsArguments(rest))
        command.push_back(ToUtf8(arg));
    return StartDetached(command) ? kProgramStarted : ERROR_BAD_FORMAT;
}

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    const std::u16string dir = WindowsDirectory();
    if (lpBuffer == nullptr || uSize <= dir.size())
        return static_cast<UINT>(dir.size() + 1);
    std::copy(dir.begin(), dir.end(), lpBuffer);
    lpBuffer[dir.size()] = 0;
    return static_cast<UINT>(dir.size());
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::u16string path;
    if (!KeyPath(hKey, lpSubKey, &path))
        return ERROR_INVALID_PARAMETER;
    if (!ClassesRootValue(path))
        return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    *phkResult = Keys().Add<HKEY>(std::make_shared<RegistryKey>(RegistryKey{path}));
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, LONG* lpcbData)
{
    std::u16string path;
    if (!KeyPath(hKey, lpSubKey, &path))
        return ERROR_INVALID_PARAMETER;
    const auto found = ClassesRootValue(path);
    if (!found)
        return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    const std::u16string& value = *found;
    const LONG needed = static_cast<LONG>((value.size() + 1) * sizeof(WCHAR));
    if (lpcbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (lpData == nullptr)
    {
        *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < needed)
    {
        *lpcbData = needed;
        return static_cast<LSTATUS>(ERROR_MORE_DATA);
    }
    std::copy(value.begin(), value.end(), lpData);
    lpData[value.size()] = 0;
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey)
{
    return Keys().Remove(hKey) ? ERROR_SUCCESS : static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
}
