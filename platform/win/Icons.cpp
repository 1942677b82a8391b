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

namespace winplat
{

namespace
{

HandleTable<IconObject>& IconTable()
{
    static auto* table = new HandleTable<IconObject>(0x300000);
    return *table;
}

// Shared icons and cursors, one handle per resource or system id.
struct SharedIcons
{
    std::mutex mutex;
    std::map<std::pair<bool, std::uintptr_t>, HICON> byId;
};
SharedIcons& Shared()
{
    static auto* shared = new SharedIcons;
    return *shared;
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
    std::shared_ptr<IconObject> icon = make();
    if (!icon)
        return nullptr;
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
    if (!IS_INTRESOURCE(lpIconName) ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    const auto id = reinterpret_cast<std::uintptr_t>(lpIconName);
    if (hInstance == nullptr)
    {
        return SharedIcon(false, id | 0x10000,
                          [id]() -> std::shared_ptr<IconObject>
                          {
                              QStyle::StandardPixmap sp;
                              switch (id)
                              {
                              case 32513:
                                  sp = QStyle::SP_MessageBoxCritical;
                                  break;
                              case 32514:
                                  sp = QStyle::SP_MessageBoxQuestion;
                                  break;
                              case 32515:
                                  sp = QStyle::SP_MessageBoxWarning;
                                  break;
                              case 32516:
                                  sp = QStyle::SP_MessageBoxInformation;
                                  break;
                              case 32512:
                                  sp = QStyle::SP_DesktopIcon;
                                  break;
                              default:
                                  return nullptr;
                              }
                              auto icon = std::make_shared<IconObject>();
                              icon->icon = QApplication::style()->standardIcon(sp);
                              return icon;
                          });
    }
    return SharedIcon(false, id,
                      [id]() -> std::shared_ptr<IconObject>
                      {
                          const IconResource* res = FindIcon(static_cast<UINT>(id));
                          if (res == nullptr)
                              return nullptr;
                          auto icon = std::make_shared<IconObject>();
                          for (const ImageData& image : res->images)
                          {
                              QImage picture =
                                  QImage::fromData(image.data, static_cast<int>(image.size));
                              if (!picture.isNull())
                                  icon->icon.addPixmap(QPixmap::fromImage(picture));
                          }
                          return icon->icon.isNull() ? nullptr : icon;
                      });
}

HICON CopyIcon(HICON hIcon)
{
    auto icon = IconObjectOf(hIcon);
    if (!icon)
        return nullptr;
    auto copy = std::make_shared<IconObject>(*icon);
    copy->shared = false;
    return AddIcon(copy);
}

BOOL DestroyIcon(HICON hIcon)
{
    auto icon = IconObjectOf(hIcon);
    if (!icon)
        return FALSE;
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
    return SharedIcon(true, id,
                      [id]() -> std::shared_ptr<IconObject>
                      {
                          Qt::CursorShape shape;
                          switch (id)
                          {
                          case 32512:
                              shape = Qt::ArrowCursor;
                              break;
                          case 32513:
                              shape = Qt::IBeamCursor;
                              break;
                          case 32514:
                              shape = Qt::WaitCursor;
                              break;
                          case 32515:
                              shape = Qt::CrossCursor;
                              break;
                          case 32646:
                              shape = Qt::SizeAllCursor;
                              break;
                          case 32648:
                              shape = Qt::ForbiddenCursor;
                              break;
                          case 32649:
                              shape = Qt::PointingHandCursor;
                              break;
                          case 32650:
                              shape = Qt::BusyCursor;
                              break;
                          default:
                              return nullptr;
                          }
                          auto cursor = std::make_shared<IconObject>();
                          cursor->cursor = true;
                          cursor->shape = shape;
                          return cursor;
                      });
}
