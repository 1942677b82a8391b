// Colours and brushes: solid, pattern and system-colour brushes, and the system colours from
// the desktop's palette.
#include "platform/win/GdiObjects.h"

#include <QGuiApplication>
#include <QPalette>

#include <map>
#include <mutex>

namespace winplat
{

std::shared_ptr<BrushObject> MakeSolidBrush(COLORREF color)
{
    auto b = std::make_shared<BrushObject>();
    b->color = color;
    b->brush = QBrush(ColorOf(color));
    return b;
}

QColor ColorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF ColorRefOf(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
}

} // namespace winplat

using namespace winplat;

HBRUSH CreateSolidBrush(COLORREF color)
{
    return GdiTable().Add<HBRUSH>(MakeSolidBrush(color));
}

HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    auto bitmap = BitmapObjectOf(hbm);
    if (!bitmap || bitmap->image.isNull())
        return nullptr;
    auto b = std::make_shared<BrushObject>();
    b->style = BS_PATTERN;
    b->brush = QBrush(bitmap->image); // the brush keeps its own copy of the picture
    return GdiTable().Add<HBRUSH>(b);
}

DWORD GetSysColor(int nIndex)
{
    const QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    switch (nIndex)
    {
    case COLOR_WINDOW:
        return ColorRefOf(pal.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
        return ColorRefOf(pal.color(QPalette::WindowText));
    case COLOR_BTNTEXT:
        return ColorRefOf(pal.color(QPalette::ButtonText));
    case COLOR_HIGHLIGHT:
        return ColorRefOf(pal.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
        return ColorRefOf(pal.color(QPalette::HighlightedText));
    case COLOR_GRAYTEXT:
        return ColorRefOf(pal.color(QPalette::Disabled, QPalette::Text));
    case COLOR_3DFACE:
    default:
        return ColorRefOf(pal.color(QPalette::Window));
    }
}

HBRUSH GetSysColorBrush(int nIndex)
{
    static std::mutex mutex;
    static std::map<int, HBRUSH> brushes;
    std::lock_guard lock(mutex);
    HBRUSH& h = brushes[nIndex];
    if (h == nullptr)
    {
        auto b = MakeSolidBrush(GetSysColor(nIndex));
        b->stock = true;
        h = GdiTable().Add<HBRUSH>(b);
    }
    return h;
}
