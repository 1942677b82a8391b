// The look of a list view's focus item: the platform's dotted focus rectangle instead of the
// style's own focus frame, which the desktop's style may draw faintly or not at all.
#pragma once

#include <QProxyStyle>

namespace winplat
{

class ListFocusStyle final : public QProxyStyle
{
public:
    // Set on one list view only: every focus frame it is asked for is that list's (Qt's views
    // do not say which widget they draw for).
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

    // A one-pixel frame of alternate pixels inverted, as the platform draws a focus rectangle:
    // visible on any background, selected or not.
    static void DrawFocusRect(QPainter* painter, const QRect& rect);
};

} // namespace winplat
