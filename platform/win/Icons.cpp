// Icons and cursors: the system's own from the style, the program's from its resources, one
// shared handle per id.
#include "platform/win/Gdi.h"

#include "platform/win/Handles.h"
#include "platform/win/Library.h"
#include "platform/win/Resources.h"

#include <QApplication>
#include <QStyle>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace winplat
{

namespace
{

HandleTable<IconObject>& IconTable()
{
    // Never deleted, so icon handles stay valid until the process ends.
    static auto* table = new HandleTable<IconObject>(0x300000);
    return *table;
}

// Shared icons and cursors, one handle per resource or system id.
struct SharedIcons
{
    std::mutex mutex;
    // Keyed by the cursor flag and the id, so a cursor and an icon with the same number get
    // separate handles.
    std::map<std::pair<bool, std::uintptr_t>, HICON> byId;
};
SharedIcons& Shared()
{
    static auto* shared = new SharedIcons;
    return *shared;
}

// Linear scan in which the first pair with the id wins; nullopt when no pair has it.
template <class V, size_t N>
std::optional<V> Lookup(const std::pair<std::uintptr_t, V> (&table)[N], std::uintptr_t id)
{
    for (const auto& [key, value] : table)
        if (key == id)
            return value;
    return std::nullopt;
}

// The system's icons (IDI_*) from the style.
std::shared_ptr<IconObject> SystemIcon(std::uintptr_t id)
{
    static const std::pair<std::uintptr_t, QStyle::StandardPixmap> icons[] = {
        {32513, QStyle::SP_MessageBoxCritical},
        {32514, QStyle::SP_MessageBoxQuestion},
        {32515, QStyle::SP_MessageBoxWarning},
        {32516, QStyle::SP_MessageBoxInformation},
        {32512, QStyle::SP_DesktopIcon}};
    // An id missing from the table gives null, which SharedIcon does not record, so a later call
    // tries again.
    const auto sp = Lookup(icons, id);
    if (!sp)
        return nullptr;
    auto icon = std::make_shared<IconObject>();
    icon->icon = QApplication::style()->standardIcon(*sp);
    return icon;
}

// An icon of the program's resources, every size it has.
std::shared_ptr<IconObject> ProgramIcon(std::uintptr_t id)
{
    const IconResource* res = FindIcon(static_cast<UINT>(id));
    if (res == nullptr)
        return nullptr;
    auto icon = std::make_shared<IconObject>();
    // Each image is decoded from its bytes, and any that fails is skipped. The result is null when
    // none decode.
    for (const ImageData& image : res->images)
    {
        QImage picture = QImage::fromData(image.data, static_cast<int>(image.size));
        if (!picture.isNull())
            icon->icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon->icon.isNull() ? nullptr : icon;
}

// The system's cursors (IDC_*) as Qt's cursor shapes.
std::shared_ptr<IconObject> SystemCursor(std::uintptr_t id)
{
    static const std::pair<std::uintptr_t, Qt::CursorShape> shapes[] = {
        {32512, Qt::ArrowCursor},        {32513, Qt::IBeamCursor},   {32514, Qt::WaitCursor},
        {32515, Qt::CrossCursor},        {32646, Qt::SizeAllCursor}, {32648, Qt::ForbiddenCursor},
        {32649, Qt::PointingHandCursor}, {32650, Qt::BusyCursor}};
    const auto shape = Lookup(shapes, id);
    if (!shape)
        return nullptr;
    auto cursor = std::make_shared<IconObject>();
    cursor->cursor = true;
    cursor->shape = *shape;
    return cursor;
}

} // namespace

std::shared_ptr<IconObject> IconObjectOf(HICON h)
{
    return IconTable().Find(h);
}

HICON AddIcon(std::shared_ptr<IconObject> icon)
{
    return IconTable().Add<HICON>(std::move(icon));
}

void RemoveIcon(HICON h)
{
    IconTable().Remove(h);
}

QIcon WindowIconOf(HICON big, HICON small)
{
    // Merges the pixmaps of both icons at every size each offers. A handle that finds no icon,
    // such as null, adds nothing.
    QIcon result;
    for (HICON h : {big, small})
        if (auto icon = IconObjectOf(h))
            for (const QSize& size : icon->icon.availableSizes())
                result.addPixmap(icon->icon.pixmap(size));
    return result;
}

HICON SharedIcon(bool cursor, std::uintptr_t id,
                 const std::function<std::shared_ptr<IconObject>()>& make)
{
    SharedIcons& s = Shared();
    {
        std::lock_guard lock(s.mutex);
        auto it = s.byId.find({cursor, id});
        if (it != s.byId.end())
            return it->second;
    }
    // make runs outside the lock. Two threads may then both make the same icon; emplace keeps only
    // the first, and the other icon is dropped without ever getting a handle.
    std::shared_ptr<IconObject> icon = make();
    if (!icon)
        return nullptr;
    // Marked shared so that DestroyIcon leaves it in the table for every other holder of the
    // handle.
    icon->shared = true;
    std::lock_guard lock(s.mutex);
    auto [it, inserted] = s.byId.emplace(std::make_pair(cursor, id), nullptr);
    if (inserted)
        it->second = AddIcon(icon);
    return it->second;
}

} // namespace winplat

using namespace winplat;

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    // Needs a widget application, since the system icons come from the application's style. Names
    // given as strings get null.
    if (!IS_INTRESOURCE(lpIconName) ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    const auto id = reinterpret_cast<std::uintptr_t>(lpIconName);
    if (hInstance == nullptr)
        return SharedIcon(false, id | 0x10000, [id] { return SystemIcon(id); });
    return SharedIcon(false, id, [id] { return ProgramIcon(id); });
}

HICON CopyIcon(HICON hIcon)
{
    auto icon = IconObjectOf(hIcon);
    if (!icon)
        return nullptr;
    // The copy belongs to the caller: it is not shared, so DestroyIcon really removes it, and the
    // original handle is untouched.
    auto copy = std::make_shared<IconObject>(*icon);
    copy->shared = false;
    return AddIcon(copy);
}

BOOL DestroyIcon(HICON hIcon)
{
    auto icon = IconObjectOf(hIcon);
    if (!icon)
        return FALSE;
    // A shared icon reports success but stays, so other holders of the same handle still find it.
    if (!icon->shared)
        IconTable().Remove(hIcon);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    return DestroyIcon(hCursor);
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    if (hInstance != nullptr)
        return IS_INTRESOURCE(lpCursorName)
                   ? LoadModuleCursor(hInstance, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(
                                                     lpCursorName)))
                   : nullptr;
    if (!IS_INTRESOURCE(lpCursorName))
        return nullptr;
    const auto id = reinterpret_cast<std::uintptr_t>(lpCursorName);
    // Unlike system icons, cursor ids are not offset; the cursor flag in the key already keeps
    // them apart from icons.
    return SharedIcon(true, id, [id] { return SystemCursor(id); });
}
