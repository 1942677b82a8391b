// Labels (static controls with text) of a dialog whose text would not fit on their line: the
// templates size them snugly for the system's dialog font, and a wider face wraps the end onto
// a second line that a one-line label hides.
#pragma once

#include "platform/win/Gdi.h"
#include "platform/win/Window.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace guitest
{

// Checks every label of DIALOG (a failure names its text); returns how many there were.
inline int ExpectLabelsFitOnTheirLine(HWND dialog)
{
    int labels = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    {
        const int length = GetWindowTextLength(c);
        if (winplat::WindowOf(c)->ClassName() != u"Static" || length == 0)
            continue;
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        text.resize(static_cast<size_t>(GetWindowText(c, text.data(), length + 1)));
        const HDC dc = GetDC(c);
        SIZE extent{};
        EXPECT_TRUE(GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent));
        ReleaseDC(c, dc);
        RECT client;
        GetClientRect(c, &client);
        EXPECT_LE(extent.cx, client.right) << std::string(text.begin(), text.end());
        ++labels;
    }
    return labels;
}

} // namespace guitest
