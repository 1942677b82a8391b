// Keeps a top-level window on the screen: a window placed partly off the available area (by
// centring a tall dialog, or by a template's position) is moved inside it, and one larger than
// the area keeps its title bar at the top and its left edge at the left.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace winplat
{

class ScreenPlacement final
{
public:
    explicit ScreenPlacement(QRect available) noexcept : m_available(available) {}

    // Where a window's frame of this rectangle goes: its top left.
    QPoint Inside(QRect frame) const noexcept;

    // Moves a top-level widget inside the available area of the screen it is mostly on.
    static void KeepOnScreen(QWidget* window);

private:
    QRect m_available;
};

} // namespace winplat
