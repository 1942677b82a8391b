#include "platform/win/ListFocusStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace winplat
{

void ListFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    // The view asks for the focus frame exactly when its focus item is to show it: the row is
    // the current one and the view has the keyboard focus.
    if (element == PE_FrameFocusRect && option != nullptr)
    {
        DrawFocusRect(painter, option->rect);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ListFocusStyle::DrawFocusRect(QPainter* painter, const QRect& rect)
{
    if (painter == nullptr || rect.width() < 2 || rect.height() < 2)
        return;
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->setBrushOrigin(0, 0);
    const QBrush dots(Qt::white, Qt::Dense4Pattern);
    const int inner = rect.height() - 2;
    painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), dots);
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), dots);
    painter->fillRect(QRect(rect.left(), rect.top() + 1, 1, inner), dots);
    painter->fillRect(QRect(rect.right(), rect.top() + 1, 1, inner), dots);
    painter->restore();
}

} // namespace winplat
