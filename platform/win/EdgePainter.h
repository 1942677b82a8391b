// Three-dimensional edges as DrawEdge draws them: each edge is one or two one-pixel lines, the
// outer one first, lit from the top left.
#pragma once

#include <QPalette>
#include <QRect>

class QPainter;

namespace winplat
{

class EdgePainter final
{
public:
    // The lines an edge is made of (the BDR_ bits).
    enum Line : unsigned
    {
        RaisedOuter = 0x1,
        SunkenOuter = 0x2,
        RaisedInner = 0x4,
        SunkenInner = 0x8,
    };
    static constexpr unsigned kRaised = RaisedOuter | RaisedInner;
    static constexpr unsigned kSunken = SunkenOuter | SunkenInner;

    explicit EdgePainter(const QPalette& palette) : m_palette(palette) {}

    // Draws the edge's lines inside rect; the rectangle left inside them.
    QRect Draw(QPainter& painter, QRect rect, unsigned lines) const;
    // Fills a band of the face colour width pixels wide inside rect; the rectangle inside it.
    QRect FillFace(QPainter& painter, QRect rect, int width) const;
    // Draws a one-pixel frame of one colour inside rect; the rectangle inside it.
    static QRect DrawFrame(QPainter& painter, QRect rect, const QColor& color);

private:
    // One line: top and left in one colour, bottom and right in the other.
    static QRect DrawLine(QPainter& painter, QRect rect, const QColor& topLeft,
                          const QColor& bottomRight);

    QPalette m_palette;
};

} // namespace winplat
