// How a flat push button (BS_FLAT) is drawn: a one-pixel frame around a plain face, the face
// lighter under the pointer and darker with the label shifted while it is pressed, a second
// frame line for the default button, and the dotted focus rectangle once the user works with
// the keyboard.
#pragma once

#include <QRect>

class QColor;
class QPainter;
class QPushButton;

namespace winplat
{

class FlatButtonLook final
{
public:
    bool hot = false;
    bool pressed = false;
    bool isDefault = false;
    bool focusCue = false;

    void Paint(QPainter& painter, const QPushButton& button) const;

    // The dotted rectangle DrawFocusRect draws: every other pixel along its edges.
    static void DrawFocusRect(QPainter& painter, QRect rect, const QColor& color);
};

} // namespace winplat
