// The table behind font, brush and bitmap handles, the stock objects, and the calls that work
// on any drawing object.
#include "platform/win/GdiObjects.h"

#include "platform/base/CString.h"

#include <cstring>
#include <map>
#include <mutex>

namespace winplat
{

namespace
{

// Hands out one handle per stock number, made on first request and kept for the program's life.
// The mutex makes threads asking at the same time get the same handle. A number outside the listed
// cases gets null, and nothing is stored for it.
HGDIOBJ StockObject(int i)
{
    static std::mutex mutex;
    static std::map<int, HGDIOBJ> stock;
    std::lock_guard lock(mutex);
    auto it = stock.find(i);
    if (it != stock.end())
        return it->second;
    std::shared_ptr<GdiObject> object;
    switch (i)
    {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
    {
        // Indexed by the stock number itself. NULL_BRUSH is handled before the lookup and never
        // reaches it.
        static const COLORREF colours[] = {RGB(255, 255, 255), RGB(192, 192, 192),
                                           RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
        if (i == NULL_BRUSH)
        {
            auto b = std::make_shared<BrushObject>();
            b->style = BS_NULL;
            b->brush = QBrush(Qt::NoBrush);
            object = b;
        }
        else
            object = MakeSolidBrush(colours[i]);
        break;
    }
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
    {
        // All three font numbers get this same dialog font. Each still gets its own handle,
        // because the map is keyed by number.
        object = MakeFontObject(DialogFont(u"MS Shell Dlg", 8));
        break;
    }
    default:
        return nullptr;
    }
    // Marked stock so that DeleteObject leaves it in the table.
    object->stock = true;
    HGDIOBJ h = GdiTable().Add<HGDIOBJ>(object);
    stock.emplace(i, h);
    return h;
}

// The object behind a handle when it is of the kind T stands for.
template <class T, class H> std::shared_ptr<T> ObjectOfKind(H h, GdiObject::Kind kind)
{
    // A handle of another kind gives null, so FontObjectOf on a brush handle finds nothing.
    auto o = GdiTable().Find(h);
    return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}

// GetObject's answer: the size alone without a buffer, nothing when the buffer is too small.
template <class T> int DescribeInto(LPVOID pv, int c, const T& description)
{
    if (pv == nullptr)
        return sizeof(T);
    if (c < static_cast<int>(sizeof(T)))
        return 0;
    std::memcpy(pv, &description, sizeof(T));
    return sizeof(T);
}

BITMAP DescriptionOf(const BitmapObject& b)
{
    BITMAP bm{};
    bm.bmWidth = b.image.width();
    bm.bmHeight = b.image.height();
    bm.bmPlanes = 1;
    bm.bmBitsPixel = b.bitsPerPixel;
    // Rows are rounded up to whole 16-bit words. Three pixels at 24 bits need 9 bytes, and (72 +
    // 15) / 16 * 2 gives 10.
    bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
    return bm;
}

} // namespace

HandleTable<GdiObject>& GdiTable()
{
    // Never deleted, so handles can still be looked up while static objects are being destroyed at
    // exit.
    static auto* table = new HandleTable<GdiObject>(0x200000);
    return *table;
}

std::string ToUtf8Text(std::u16string_view s)
{
    return ToUtf8(s);
}

std::shared_ptr<GdiObject> GdiObjectOf(HGDIOBJ h)
{
    return GdiTable().Find(h);
}

std::shared_ptr<FontObject> FontObjectOf(HFONT h)
{
    return ObjectOfKind<FontObject>(h, GdiObject::Kind::Font);
}

std::shared_ptr<BrushObject> BrushObjectOf(HBRUSH h)
{
    return ObjectOfKind<BrushObject>(h, GdiObject::Kind::Brush);
}

std::shared_ptr<BitmapObject> BitmapObjectOf(HBITMAP h)
{
    return ObjectOfKind<BitmapObject>(h, GdiObject::Kind::Bitmap);
}

} // namespace winplat

using namespace winplat;

HGDIOBJ GetStockObject(int i)
{
    return StockObject(i);
}

BOOL DeleteObject(HGDIOBJ ho)
{
    auto o = GdiTable().Find(ho);
    if (!o)
        return FALSE;
    // Deleting a stock object reports success but keeps it, since every caller of GetStockObject
    // shares the handle.
    if (o->stock)
        return TRUE;
    return GdiTable().Remove(ho) ? TRUE : FALSE;
}

int GetObjectW(HANDLE h, int c, LPVOID pv)
{
    // Every family's handles live in the one table, so the object's kind decides which description
    // is copied out.
    auto o = GdiTable().Find(reinterpret_cast<HGDIOBJ>(h));
    if (!o)
        return 0;
    switch (o->kind)
    {
    case GdiObject::Kind::Font:
        return DescribeInto(pv, c, static_cast<FontObject&>(*o).logFont);
    case GdiObject::Kind::Bitmap:
        return DescribeInto(pv, c, DescriptionOf(static_cast<BitmapObject&>(*o)));
    case GdiObject::Kind::Brush:
    {
        const auto& b = static_cast<BrushObject&>(*o);
        // The hatch is always 0, because the brush object keeps no hatch.
        return DescribeInto(pv, c, LOGBRUSH{b.style, b.color, 0});
    }
    }
    return 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = DeviceContextOf(hdc);
    auto o = GdiTable().Find(h);
    if (!dc || !o)
        return nullptr;
    switch (o->kind)
    {
    case GdiObject::Kind::Font:
    {
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->font);
        dc->font = reinterpret_cast<HFONT>(h);
        // A context with no font yet reports the system stock font as the previous one, so a
        // caller restoring it selects a real object rather than null. Brushes do the same with the
        // white brush, while a bitmap's previous selection may be null.
        if (!old)
            old = GetStockObject(SYSTEM_FONT);
        return old;
    }
    case GdiObject::Kind::Brush:
    {
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->brush);
        dc->brush = reinterpret_cast<HBRUSH>(h);
        return old ? old : GetStockObject(WHITE_BRUSH);
    }
    case GdiObject::Kind::Bitmap:
    {
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->bitmap);
        dc->bitmap = reinterpret_cast<HBITMAP>(h);
        return old;
    }
    }
    return nullptr;
}
