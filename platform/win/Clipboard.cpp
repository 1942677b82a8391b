// The clipboard on QClipboard: under X11 its CLIPBOARD selection, served to other programs by
// the event loop of the user-interface thread.
#include "platform/win/Clipboard.h"

#include "platform/base/CString.h"
#include "platform/base/Diagnostics.h"
#include "platform/win/UiThread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <algorithm>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace winplat
{

namespace
{

struct ClipboardState
{
    std::mutex mutex;
    bool open = false;
    std::thread::id thread;
    HWND opener = nullptr;
    bool emptiedByWindow = false; // SetClipboardData needs an owner window
    HWND owner = nullptr;
    std::vector<HGLOBAL> owned; // blocks handed to the clipboard, freed at the next emptying
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

bool OpenedHere(const ClipboardState& s)
{
    return s.open && s.thread == std::this_thread::get_id();
}

void FreeOwned(ClipboardState& s)
{
    for (HGLOBAL h : s.owned)
        GlobalFree(h);
    s.owned.clear();
}

// The text of a block: UTF-16 up to its first zero, never past its end.
QString TextOfBlock(HGLOBAL h, bool wide)
{
    const SIZE_T size = GlobalSize(h);
    const auto* p = static_cast<const char*>(GlobalLock(h));
    if (p == nullptr)
        return {};
    QString text;
    if (wide)
    {
        const auto* w = reinterpret_cast<const char16_t*>(p);
        const char16_t* end = w + size / sizeof(char16_t);
        const char16_t* zero = std::find(w, end, u'\0');
        text = QString(reinterpret_cast<const QChar*>(w), static_cast<qsizetype>(zero - w));
    }
    else
    {
        const SIZE_T n = strnlen(p, size);
        const std::u16string wideText = CString(std::string(p, n).c_str()).Str();
        text = QString::fromUtf16(wideText.data(), static_cast<qsizetype>(wideText.size()));
    }
    GlobalUnlock(h);
    return text;
}

// A block handed to the clipboard, offered as text. The text is made from the block only when
// someone asks for it (a paste here or in another program): a copy of megabytes costs nothing
// until then. The block stays the clipboard's until the next emptying, which first takes this
// object off the desktop's clipboard; the desktop's clipboard deletes it on the user-interface
// thread, the only thread that reads it.
class BlockMimeData final : public QMimeData
{
public:
    BlockMimeData(HGLOBAL block, bool wide) : m_block(block), m_wide(wide) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override
    {
        return mimeType == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType != QLatin1String("text/plain"))
            return {};
        if (!m_made)
        {
            m_text = TextOfBlock(m_block, m_wide);
            m_made = true;
        }
        return m_text;
    }

private:
    HGLOBAL m_block;
    bool m_wide;
    mutable bool m_made = false;
    mutable QString m_text;
};

// Every change of the desktop's clipboard, ours or another program's, counts here; the content
// is ours while the count is where our last change left it.
std::atomic<unsigned> g_changes{0};
std::atomic<unsigned> g_ourChange{~0u};

// On the user-interface thread.
void CountChanges(QClipboard* clipboard)
{
    static QClipboard* counted = nullptr;
    if (counted == clipboard)
        return;
    counted = clipboard;
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard,
                     [] { g_changes.fetch_add(1, std::memory_order_relaxed); });
}

// Empties the desktop's clipboard (block == nullptr) or offers a block's text there.
bool PutOnDesktop(HGLOBAL block, bool wide)
{
    bool done = false;
    UiThread::Invoke(
        [&]
        {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (clipboard == nullptr)
                return;
            CountChanges(clipboard);
            if (block == nullptr)
                clipboard->clear();
            else // made on this thread, which the desktop's clipboard deletes it on
                clipboard->setMimeData(new BlockMimeData(block, wide));
            // After the change has been counted: the content is ours from here on.
            g_ourChange.store(g_changes.load(std::memory_order_relaxed), std::memory_order_relaxed);
            done = true;
        });
    return done;
}

} // namespace

} // namespace winplat

using winplat::State;

BOOL OpenClipboard(HWND hWndNewOwner) noexcept
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.open && !(winplat::OpenedHere(s) && s.opener == hWndNewOwner))
        return FALSE;
    s.open = true;
    s.thread = std::this_thread::get_id();
    s.opener = hWndNewOwner;
    s.emptiedByWindow = false;
    return TRUE;
}

BOOL CloseClipboard() noexcept
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!winplat::OpenedHere(s))
        return FALSE;
    s.open = false;
    s.opener = nullptr;
    s.emptiedByWindow = false;
    return TRUE;
}

// The calls below hold the lock only to look at the state: the desktop's clipboard is reached on
// the user-interface thread, which may itself be waiting for the lock. While this thread has the
// clipboard open, no other thread changes the state.

BOOL EmptyClipboard() noexcept
{
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (!winplat::OpenedHere(s))
            return FALSE;
    }
    if (!winplat::PutOnDesktop(nullptr, false))
        return FALSE;
    std::lock_guard lock(s.mutex);
    winplat::FreeOwned(s);
    s.owner = s.opener;
    s.emptiedByWindow = s.opener != nullptr;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) noexcept
{
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (!winplat::OpenedHere(s) || !s.emptiedByWindow || hMem == nullptr)
            return nullptr;
    }
    if (uFormat != CF_UNICODETEXT && uFormat != CF_TEXT)
    {
        winplat::DiagnoseF("SetClipboardData", nullptr, "format %u is not supported", uFormat);
        return nullptr;
    }
    const auto h = static_cast<HGLOBAL>(hMem);
    if (GlobalSize(h) == 0)
        return nullptr;
    try
    {
        {
            // Room first: once the desktop offers the block, taking it can no longer fail.
            std::lock_guard lock(s.mutex);
            s.owned.reserve(s.owned.size() + 1);
        }
        if (!winplat::PutOnDesktop(h, uFormat == CF_UNICODETEXT))
            return nullptr;
        std::lock_guard lock(s.mutex);
        s.owned.push_back(h);
    }
    catch (...)
    {
        return nullptr;
    }
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat) noexcept
{
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (!winplat::OpenedHere(s) || uFormat != CF_UNICODETEXT)
            return nullptr;
    }
    try
    {
        std::u16string text;
        bool has = false;
        winplat::UiThread::Invoke(
            [&]
            {
                if (QClipboard* clipboard = QGuiApplication::clipboard())
                    if (const QMimeData* data = clipboard->mimeData(); data && data->hasText())
                    {
                        text = clipboard->text().toStdU16String();
                        has = true;
                    }
            });
        if (!has)
            return nullptr;
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        if (h == nullptr)
            return nullptr;
        auto* p = static_cast<char16_t*>(GlobalLock(h));
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        GlobalUnlock(h);
        std::lock_guard lock(s.mutex);
        s.owned.push_back(h);
        return h;
    }
    catch (...)
    {
        return nullptr;
    }
}

BOOL IsClipboardFormatAvailable(UINT format) noexcept
{
    if (format != CF_UNICODETEXT && format != CF_TEXT)
        return FALSE;
    bool has = false;
    winplat::UiThread::Invoke(
        [&]
        {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                if (const QMimeData* data = clipboard->mimeData())
                    has = data->hasText();
        });
    return has ? TRUE : FALSE;
}

HWND GetClipboardOwner() noexcept
{
    auto& s = State();
    // On the user-interface thread, after any change another program made has been counted.
    bool ours = false;
    winplat::UiThread::Invoke(
        [&]
        {
            ours = winplat::g_ourChange.load(std::memory_order_relaxed) ==
                   winplat::g_changes.load(std::memory_order_relaxed);
        });
    std::lock_guard lock(s.mutex);
    return ours ? s.owner : nullptr;
}
