// What a top-level window's styles ask of the window manager: a title bar or none, which of
// its buttons, and whether the user may resize the window.
#pragma once

#include "platform/win/Windows.h"

#include <QSize>
#include <Qt>

class QWidget;

namespace winplat
{

class WindowHints final
{
public:
    // owned: the window has an owner (a dialog over another window).
    WindowHints(DWORD style, bool owned) noexcept : m_style(style), m_owned(owned) {}

    Qt::WindowFlags Flags() const noexcept;
    // Only a sizing frame (WS_THICKFRAME) lets the user change the window's size.
    bool Resizable() const noexcept { return (m_style & WS_THICKFRAME) != 0; }
    // Gives the window its size; one that is not resizable keeps it as both its least and its
    // greatest, which is what tells the window manager to offer no resizing and no maximising.
    void Size(QWidget* window, QSize size) const;

private:
    bool HasCaption() const noexcept { return (m_style & WS_CAPTION) == WS_CAPTION; }

    DWORD m_style;
    bool m_owned;
};

} // namespace winplat
