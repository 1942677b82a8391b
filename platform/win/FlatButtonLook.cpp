#include "platform/win/FlatButtonLook.h"

#include "platform/win/EdgePainter.h"

#include <QPainter>
#include <QPushButton>

namespace winplat
{

namespace
{

// The focus rectangle sits this far inside the button's outer edge.
constexpr int kFocusInset = 3;

} // namespace

void FlatButtonLook::Paint(QPainter& painter, const QPushButton& button) const
{
    const QPalette& palette = button.palette();
    const QColor face = palette.color(QPalette::Button);
    const QColor frameColor = palette.color(QPalette::WindowText);
    QRect r = button.rect();
    if (r.isEmpty())
        return;
    r = EdgePainter::DrawFrame(painter, r, frameColor);
    if (isDefault)
        r = EdgePainter::DrawFrame(painter, r, frameColor);
    QColor fill = face;
    if (pressed)
        fill = face.darker(115);
    else if (hot)
        fill = face.lighter(112);
    painter.fillRect(r, fill);

    QRect label = button.rect();
    if (pressed)
        label.translate(1, 1);
    const QPalette::ColorGroup group = button.isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette.color(group, QPalette::ButtonText));
    painter.setFont(button.font());
    painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, button.text());

    if (focusCue)
        DrawFocusRect(painter,
                      button.rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset),
                      palette.color(QPalette::ButtonText));
}

void FlatButtonLook::DrawFocusRect(QPainter& painter, QRect rect, const QColor& color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A checkerboard of dots, as a halftone brush lays them: every other pixel on each line.
    auto dot = [&](int x, int y)
    {
        if ((x - rect.left() + y - rect.top()) % 2 == 0)
            painter.fillRect(QRect(x, y, 1, 1), color);
    };
    for (int x = rect.left(); x <= rect.right(); ++x)
    {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y)
    {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
}

} // namespace winplat
