#include "platform/win/ScreenPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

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
    // Until the window manager has framed the window its frame is unknown: the title bar is
    // counted as the style's, so that it is the title bar that stays on the screen.
    QPoint unknownFrame;
    const bool created = window->testAttribute(Qt::WA_WState_Created);
    if (frame == window->geometry() && !(window->windowFlags() & Qt::FramelessWindowHint))
    {
        const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        frame.adjust(0, -title, 0, 0);
        // Before the native window exists a position is the frame's; after, the client's.
        if (created)
            unknownFrame = QPoint(0, title);
        else
            frame.translate(0, title);
    }
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QPoint topLeft = ScreenPlacement(screen->availableGeometry()).Inside(frame);
    if (topLeft != frame.topLeft())
        window->move(topLeft + unknownFrame);
}

} // namespace winplat
