// Device contexts: the drawing state a window paints with, over the painter of its paint event.
#include "platform/win/Gdi.h"

#include "platform/win/Handles.h"
#include "platform/win/Window.h"

#include <QFontMetrics>

#include <map>
#include <utility>

namespace winplat
{

namespace
{

HandleTable<DeviceContext>& DcTable()
{
    static auto* table = new HandleTable<DeviceContext>(0x500000);
    return *table;
}

struct PaintState
{
    std::map<HWND, PaintScope*> current;
};
PaintState& Paints()
{
    static PaintState state;
    return state;
}

// A new context for a window, with the window's font.
std::shared_ptr<DeviceContext> ContextFor(HWND hwnd)
{
    auto dc = std::make_shared<DeviceContext>();
    dc->hwnd = hwnd;
    if (auto w = WindowOf(hwnd))
    {
        dc->widget = w->Widget();
        dc->font = w->Font();
    }
    return dc;
}

// One drawing attribute of a context, and setting it; fallback for a bad handle.
template <class T> T FieldOf(HDC hdc, T DeviceContext::*field, T fallback)
{
    auto dc = DcTable().Find(hdc);
    return dc ? (*dc).*field : fallback;
}
template <class T> T ExchangeField(HDC hdc, T DeviceContext::*field, T value, T fallback)
{
    auto dc = DcTable().Find(hdc);
    return dc ? std::exchange((*dc).*field, value) : fallback;
}

} // namespace

std::shared_ptr<DeviceContext> DeviceContextOf(HDC h)
{
    return DcTable().Find(h);
}
HDC AddDeviceContext(std::shared_ptr<DeviceContext> dc)
{
    return DcTable().Add<HDC>(std::move(dc));
}
void RemoveDeviceContext(HDC h)
{
    DcTable().Remove(h);
}

QFont FontOfDc(const DeviceContext& dc)
{
    if (auto f = FontOf(dc.font))
        return *f;
    if (dc.widget)
        return dc.widget->font();
    return DialogFont(u"MS Shell Dlg", 8);
}

PaintScope::PaintScope(HWND hwnd, QWidget* widget, QPainter* painter, QPoint origin) : m_hwnd(hwnd)
{
    auto dc = ContextFor(hwnd);
    dc->widget = widget;
    dc->painter = painter;
    dc->origin = origin;
    m_hdc = AddDeviceContext(dc);
    auto& current = Paints().current;
    auto it = current.find(hwnd);
    m_outer = it == current.end() ? nullptr : it->second;
    current[hwnd] = this;
}

PaintScope::~PaintScope()
{
    auto& current = Paints().current;
    if (m_outer != nullptr)
        current[m_hwnd] = m_outer;
    else
        current.erase(m_hwnd);
    RemoveDeviceContext(m_hdc);
}

HDC PaintScope::CurrentFor(HWND hwnd)
{
    auto& current = Paints().current;
    auto it = current.find(hwnd);
    return it == current.end() ? nullptr : it->second->Dc();
}

} // namespace winplat

using namespace winplat;

int SetBkMode(HDC hdc, int mode)
{
    return ExchangeField(hdc, &DeviceContext::bkMode, mode, 0);
}
int GetBkMode(HDC hdc)
{
    return FieldOf(hdc, &DeviceContext::bkMode, 0);
}
COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return ExchangeField(hdc, &DeviceContext::textColor, color, CLR_INVALID);
}
COLORREF GetTextColor(HDC hdc)
{
    return FieldOf(hdc, &DeviceContext::textColor, CLR_INVALID);
}
COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return ExchangeField(hdc, &DeviceContext::bkColor, color, CLR_INVALID);
}
COLORREF GetBkColor(HDC hdc)
{
    return FieldOf(hdc, &DeviceContext::bkColor, CLR_INVALID);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    auto dc = DeviceContextOf(hdc);
    if (!dc || lpString == nullptr || c < 0)
        return FALSE;
    if (dc->painter == nullptr)
        return TRUE;
    const QString text = ToQ(std::u16string_view(lpString, static_cast<size_t>(c)));
    QPainter& p = *dc->painter;
    p.save();
    p.setFont(FontOfDc(*dc));
    const QFontMetrics fm(p.font());
    const QPoint at = dc->origin + QPoint(x, y);
    if (dc->bkMode == OPAQUE)
        p.fillRect(QRect(at, QSize(fm.horizontalAdvance(text), fm.height())), ColorOf(dc->bkColor));
    p.setPen(ColorOf(dc->textColor));
    p.drawText(at + QPoint(0, fm.ascent()), text);
    p.restore();
    return TRUE;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    HDC hdc = PaintScope::CurrentFor(hWnd);
    if (hdc == nullptr)
        hdc = GetDC(hWnd); // nothing to paint on outside the window's paint event
    if (lpPaint != nullptr)
    {
        *lpPaint = {};
        lpPaint->hdc = hdc;
        GetClientRect(hWnd, &lpPaint->rcPaint);
    }
    return hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint != nullptr && lpPaint->hdc != PaintScope::CurrentFor(hWnd))
        ReleaseDC(hWnd, lpPaint->hdc);
    return TRUE;
}

HDC GetDC(HWND hWnd)
{
    return AddDeviceContext(ContextFor(hWnd));
}

int ReleaseDC(HWND, HDC hDC)
{
    auto dc = DeviceContextOf(hDC);
    if (!dc || dc->painter != nullptr)
        return 0;
    RemoveDeviceContext(hDC);
    return 1;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    auto dc = DeviceContextOf(hDC);
    if (!dc || lprc == nullptr)
        return 0;
    // A system colour index plus one stands for that colour's brush.
    const auto value = reinterpret_cast<std::uintptr_t>(hbr);
    QBrush brush;
    if (value > 0 && value <= 31)
        brush = QBrush(ColorOf(GetSysColor(static_cast<int>(value - 1))));
    else if (auto b = BrushObjectOf(hbr))
        brush = b->brush;
    else
        return 0;
    if (dc->painter != nullptr && brush.style() != Qt::NoBrush)
    {
        QRect r = ToQRect(*lprc).translated(dc->origin);
        // Patterns start at the window's origin, so tiles line up across controls.
        dc->painter->setBrushOrigin(dc->origin);
        dc->painter->fillRect(r, brush);
    }
    return 1;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    auto dc = DeviceContextOf(hDC);
    auto icon = IconObjectOf(hIcon);
    if (!dc || !icon)
        return FALSE;
    if (dc->painter != nullptr)
    {
        const int cx = GetSystemMetrics(SM_CXICON);
        const int cy = GetSystemMetrics(SM_CYICON);
        dc->painter->drawPixmap(QRect(dc->origin + QPoint(X, Y), QSize(cx, cy)),
                                icon->icon.pixmap(QSize(cx, cy)));
    }
    return TRUE;
}
