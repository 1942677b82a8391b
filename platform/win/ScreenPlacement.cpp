#include "platform/win/ScreenPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace winplat
{

namespace
{

// The start of a span of the given length kept inside [first, first + room): at first when
// it does not fit.
int Clamp(int start, int length, int first, int room)
{
    if (length >= room)
        return first;
    return std::clamp(start, first, first + room - length);
}

} // namespace

QPoint ScreenPlacement::Inside(QRect frame) const noexcept
{
    if (m_available.isEmpty())
        return frame.topLeft();
    return QPoint(Clamp(frame.x(), frame.width(), m_available.x(), m_available.width()),
                  Clamp(frame.y(), frame.height(), m_available.y(), m_available.height()));
}

void ScreenPlacement::KeepOnScreen(QWidget* window)
{
    if (window == nullptr || !window->isWindow())
        return;
    QRect frame = window->frameGeometry();
    // Until the window manager has framed the window its frame is unknown: its position is
    // taken as the frame's, and the frame as the style's title bar over the window, so that it
    // is the title bar that stays on the screen.
    const bool frameKnown =
        frame != window->geometry() || (window->windowFlags() & Qt::FramelessWindowHint);
    if (!frameKnown)
        frame.setHeight(frame.height() +
                        window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QPoint topLeft = ScreenPlacement(screen->availableGeometry()).Inside(frame);
    if (topLeft == frame.topLeft())
        return;
    // A native window not yet framed is placed by its frame's corner, which the window
    // manager honours; before the native window exists, a move places the frame already.
    if (QWindow* native = window->windowHandle(); native != nullptr && !frameKnown)
        native->setFramePosition(topLeft);
    else
        window->move(topLeft);
}

} // namespace winplat
