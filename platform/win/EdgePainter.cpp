#include "platform/win/EdgePainter.h"

#include <QPainter>

namespace winplat
{

// The system colours of the three-dimensional look, from the desktop's palette: highlight
// (Light), light (Midlight), shadow (Dark), dark shadow (Shadow), face (Window).
QRect EdgePainter::Draw(QPainter& painter, QRect rect, unsigned lines) const
{
    const QColor highlight = m_palette.color(QPalette::Light);
    const QColor light = m_palette.color(QPalette::Midlight);
    const QColor shadow = m_palette.color(QPalette::Dark);
    const QColor darkShadow = m_palette.color(QPalette::Shadow);
    if (lines & RaisedOuter)
        rect = DrawLine(painter, rect, light, darkShadow);
    else if (lines & SunkenOuter)
        rect = DrawLine(painter, rect, shadow, highlight);
    if (lines & RaisedInner)
        rect = DrawLine(painter, rect, highlight, shadow);
    else if (lines & SunkenInner)
        rect = DrawLine(painter, rect, darkShadow, light);
    return rect;
}

QRect EdgePainter::FillFace(QPainter& painter, QRect rect, int width) const
{
    const QColor face = m_palette.color(QPalette::Window);
    for (int i = 0; i < width && !rect.isEmpty(); ++i)
        rect = DrawLine(painter, rect, face, face);
    return rect;
}

QRect EdgePainter::DrawFrame(QPainter& painter, QRect rect, const QColor& color)
{
    return DrawLine(painter, rect, color, color);
}

QRect EdgePainter::DrawLine(QPainter& painter, QRect rect, const QColor& topLeft,
                            const QColor& bottomRight)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return rect;
    // The bottom and right lines own the far corners, as DrawEdge draws them.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
    return rect.adjusted(1, 1, -1, -1);
}

} // namespace winplat
