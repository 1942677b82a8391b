// The border a top-level window draws around its client area itself. A window with a caption
// has its title bar and outer frame from the window manager and draws only the edges its
// extended styles name; a popup without one is undecorated and draws its whole frame: the
// dialog frame, sizing frame or thin border, then the static and client edges.
#pragma once

#include "platform/win/Windows.h"

#include <QPalette>
#include <QRect>

class QPainter;

namespace winplat
{

class WindowFrame final
{
public:
    WindowFrame(DWORD style, DWORD exStyle);

    // Pixels the frame takes on each side.
    int Width() const noexcept;
    bool IsEmpty() const noexcept { return Width() == 0; }
    // The client area inside a window of the given rectangle.
    QRect ClientRect(QRect window) const;
    void Paint(QPainter& painter, QRect window, const QPalette& palette) const;

private:
    enum class Outer
    {
        None,
        Border,      // WS_BORDER: one dark line
        DialogFrame, // WS_DLGFRAME, WS_EX_DLGMODALFRAME: a raised edge and a line of face
        SizingFrame, // WS_THICKFRAME: a raised edge and two lines of face
    };

    Outer m_outer = Outer::None;
    bool m_staticEdge = false;
    bool m_clientEdge = false;
};

} // namespace winplat
