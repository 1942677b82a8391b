// LoadLibrary and FreeLibrary over resource bundles; the cursors they hold.
#include "platform/win/Library.h"

#include "platform/base/CString.h"
#include "platform/win/Gdi.h"
#include "platform/win/Handles.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QResource>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace winplat
{

namespace
{

constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorBadExeFormat = 193;
constexpr DWORD kErrorInvalidHandle = 6;

struct LoadedModule
{
    QString file;
    QString root; // where the bundle is mapped among Qt's resources
    int references = 1;
    std::map<WORD, HCURSOR> cursors; // loaded so far; gone with the module
};

struct Modules
{
    std::mutex mutex;
    std::map<QString, HMODULE> byFile;
    int nextRoot = 1;
};

Modules& TheModules()
{
    static auto* modules = new Modules; // module handles may be freed at the very end
    return *modules;
}

HandleTable<LoadedModule>& ModuleTable()
{
    static auto* table = new HandleTable<LoadedModule>(0x7a0000);
    return *table;
}

// An XPM picture's hot spot: the optional fifth and sixth numbers of its values line.
QPoint XpmHotSpot(const QByteArray& xpm)
{
    static const QRegularExpression values(
        QStringLiteral("\"\\s*\\d+\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+)\\s+(\\d+)\\s*\""));
    const auto match = values.match(QString::fromLatin1(xpm));
    if (!match.hasMatch())
        return {-1, -1};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

} // namespace

std::u16string WindowsDirectory()
{
    if (const char* dir = std::getenv("WINPLAT_WINDIR"); dir != nullptr && *dir != 0)
        return FromUtf8(dir);
    // Beside the program's own folder, wherever it was installed: nothing points into a build.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return FromUtf8((self.parent_path().parent_path() / "lib/winplat/windows").string());
}

std::string NativePath(std::u16string_view path)
{
    std::u16string native(path);
    for (auto& c : native)
        if (c == u'\\')
            c = u'/';
    return ToUtf8(native);
}

HCURSOR LoadModuleCursor(HMODULE module, WORD id)
{
    auto loaded = ModuleTable().Find(module);
    if (!loaded || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    Modules& m = TheModules();
    std::lock_guard lock(m.mutex);
    if (auto it = loaded->cursors.find(id); it != loaded->cursors.end())
        return it->second;
    QFile file(loaded->root + QStringLiteral("/cursor/") + QString::number(id));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    QImage image;
    if (!image.loadFromData(data, "XPM") && !image.loadFromData(data))
        return nullptr;
    auto cursor = std::make_shared<IconObject>();
    cursor->icon = QIcon(QPixmap::fromImage(image));
    cursor->cursor = true;
    cursor->shape = Qt::BitmapCursor;
    cursor->hotSpot = XpmHotSpot(data);
    cursor->shared = true; // DestroyCursor leaves it alone; FreeLibrary takes it away
    const HCURSOR handle = AddIcon(cursor);
    loaded->cursors.emplace(id, handle);
    return handle;
}

} // namespace winplat

using namespace winplat;

HMODULE LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (lpLibFileName == nullptr || *lpLibFileName == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const QFileInfo info(QString::fromStdString(NativePath(lpLibFileName)));
    if (!info.isFile())
    {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    const QString file = info.canonicalFilePath();
    Modules& m = TheModules();
    std::lock_guard lock(m.mutex);
    if (auto it = m.byFile.find(file); it != m.byFile.end())
    {
        if (auto loaded = ModuleTable().Find(it->second))
        {
            ++loaded->references;
            return it->second;
        }
    }
    auto loaded = std::make_shared<LoadedModule>();
    loaded->file = file;
    const QString mapRoot = QStringLiteral("/winplat-module-%1").arg(m.nextRoot++);
    if (!QResource::registerResource(file, mapRoot))
    {
        SetLastError(kErrorBadExeFormat);
        return nullptr;
    }
    loaded->root = QStringLiteral(":") + mapRoot;
    const HMODULE handle = ModuleTable().Add<HMODULE>(loaded);
    m.byFile[file] = handle;
    return handle;
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    auto loaded = ModuleTable().Find(hLibModule);
    if (!loaded)
    {
        SetLastError(kErrorInvalidHandle);
        return FALSE;
    }
    Modules& m = TheModules();
    std::lock_guard lock(m.mutex);
    if (--loaded->references > 0)
        return TRUE;
    for (const auto& [id, cursor] : loaded->cursors)
        RemoveIcon(cursor);
    QResource::unregisterResource(loaded->file, loaded->root.mid(1));
    m.byFile.erase(loaded->file);
    ModuleTable().Remove(hLibModule);
    return TRUE;
}
