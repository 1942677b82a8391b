// Shared by the link tests: a host window for controls made on the spot, and what a control
// shows (its colours, as rendered).
#pragma once

#include "platform/afx/Afx.h"
#include "platform/win/Window.h"

#include <QImage>
#include <QWidget>

namespace linktest
{

// A link's colours: normal, after a successful open, under the pointer.
constexpr COLORREF kNormal = RGB(0, 0, 238);
constexpr COLORREF kVisited = RGB(85, 26, 139);
constexpr COLORREF kHover = RGB(255, 0, 0);

inline QWidget* WidgetOf(HWND h)
{
    auto w = winplat::WindowOf(h);
    return w ? w->Widget() : nullptr;
}

// Whether any pixel of the control, as it paints now, has exactly this colour.
inline bool Shows(HWND h, COLORREF colour)
{
    const QImage image = WidgetOf(h)->grab().toImage();
    const QRgb want = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (want & 0xFFFFFFu))
                return true;
    return false;
}

inline RECT RectInParent(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    ScreenToClient(GetParent(h), reinterpret_cast<POINT*>(&r));
    ScreenToClient(GetParent(h), reinterpret_cast<POINT*>(&r) + 1);
    return r;
}

// A top-level window on the screen that holds static controls made by the test.
class Host
{
public:
    Host()
    {
        m_wnd.CreateEx(0, WC_DIALOGW, u"Links", WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 100, 420,
                       220, nullptr, nullptr);
    }
    HWND Add(const char16_t* text, DWORD style, RECT r, int id = 1100)
    {
        return CreateWindowExW(0, WC_STATICW, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, m_wnd.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND Handle() const { return m_wnd.m_hWnd; }

private:
    CWnd m_wnd;
};

} // namespace linktest
