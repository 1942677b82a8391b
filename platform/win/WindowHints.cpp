#include "platform/win/WindowHints.h"

#include <QWidget>

namespace winplat
{

Qt::WindowFlags WindowHints::Flags() const noexcept
{
    // Customised: the window manager shows only the buttons asked for here.
    Qt::WindowFlags flags = (m_owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if (!HasCaption())
        return flags | Qt::FramelessWindowHint;
    flags |= Qt::WindowTitleHint;
    // The title bar's buttons all belong to the window menu: without it there are none.
    if (!(m_style & WS_SYSMENU))
        return flags;
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (m_style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

void WindowHints::Size(QWidget* window, QSize size) const
{
    if (Resizable())
    {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(size);
    }
    else
        window->setFixedSize(size);
}

} // namespace winplat
