#include "platform/win/WindowFrame.h"

#include "platform/win/EdgePainter.h"

#include <QPainter>

namespace winplat
{

namespace
{

constexpr int kEdgeWidth = 2;

} // namespace

WindowFrame::WindowFrame(DWORD style, DWORD exStyle)
    : m_staticEdge((exStyle & WS_EX_STATICEDGE) != 0),
      m_clientEdge((exStyle & WS_EX_CLIENTEDGE) != 0)
{
    if ((style & WS_CAPTION) == WS_CAPTION)
        return; // the window manager draws the outer frame with the title bar
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        m_outer = Outer::DialogFrame;
    else if (style & WS_THICKFRAME)
        m_outer = Outer::SizingFrame;
    else if (style & WS_BORDER)
        m_outer = Outer::Border;
}

int WindowFrame::Width() const noexcept
{
    int width = 0;
    switch (m_outer)
    {
    case Outer::None:
        break;
    case Outer::Border:
        width = 1;
        break;
    case Outer::DialogFrame:
        width = kEdgeWidth + 1;
        break;
    case Outer::SizingFrame:
        width = kEdgeWidth + 2;
        break;
    }
    if (m_staticEdge)
        width += 1;
    if (m_clientEdge)
        width += kEdgeWidth;
    return width;
}

QRect WindowFrame::ClientRect(QRect window) const
{
    const int w = Width();
    QRect r = window.adjusted(w, w, -w, -w);
    if (r.width() < 0)
        r.setWidth(0);
    if (r.height() < 0)
        r.setHeight(0);
    return r;
}

void WindowFrame::Paint(QPainter& painter, QRect window, const QPalette& palette) const
{
    const EdgePainter edges(palette);
    QRect r = window;
    switch (m_outer)
    {
    case Outer::None:
        break;
    case Outer::Border:
        r = EdgePainter::DrawFrame(painter, r, palette.color(QPalette::WindowText));
        break;
    case Outer::DialogFrame:
        r = edges.FillFace(painter, edges.Draw(painter, r, EdgePainter::kRaised), 1);
        break;
    case Outer::SizingFrame:
        r = edges.FillFace(painter, edges.Draw(painter, r, EdgePainter::kRaised), 2);
        break;
    }
    if (m_staticEdge)
        r = edges.Draw(painter, r, EdgePainter::SunkenOuter);
    if (m_clientEdge)
        edges.Draw(painter, r, EdgePainter::kSunken);
}

} // namespace winplat
