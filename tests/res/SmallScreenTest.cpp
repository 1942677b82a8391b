// A dialog taller than the screen, at twice the scale on a 1280 x 1024 screen: it is placed
// with its title bar at the top of the available area, never above it.
#include "platform/win/Dialog.h"
#include "platform/win/Resources.h"
#include "platform/win/Windows.h"
#include "res/resource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

TEST(SmallScreenTest, TallMainDialogKeepsItsTitleBarOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The screen the test is set up with; a larger one would not show the fault.
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), 2.0);
    const QRect available = screen->availableGeometry();
    ASSERT_EQ(available.height(), 512);

    const HWND main =
        winplat::CreateDialogFromTemplate(*winplat::FindDialogTemplate(IDD_MAIN), nullptr, {}, 0);
    ASSERT_NE(main, nullptr);
    auto dialog = winplat::WindowAs<winplat::DialogWindow>(main);
    ASSERT_NE(dialog, nullptr);
    QWidget* widget = dialog->Widget();
    // Centred over the screen, as a dialog without an owner is.
    dialog->CenterOverOwner();
    ShowWindow(main, SW_SHOW);
    ASSERT_GT(widget->frameGeometry().height(), available.height()) << "not taller than the screen";
    EXPECT_EQ(widget->frameGeometry().top(), available.top());
    EXPECT_GE(widget->geometry().top(), available.top());
    EXPECT_GE(widget->frameGeometry().left(), available.left());

    // Placed by the program above the screen before it is shown, it is still brought down.
    ShowWindow(main, SW_HIDE);
    SetWindowPos(main, nullptr, 10, -80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(main, SW_SHOW);
    EXPECT_GE(widget->frameGeometry().top(), available.top());
    DestroyWindow(main);
}

TEST(SmallScreenTest, SmallDialogPastTheRightEdgeIsMovedInside)
{
    const HWND about =
        winplat::CreateDialogFromTemplate(*winplat::FindDialogTemplate(IDD_ABOUT), nullptr, {}, 0);
    ASSERT_NE(about, nullptr);
    QWidget* widget = winplat::WindowOf(about)->Widget();
    const QRect available = widget->screen()->availableGeometry();
    SetWindowPos(about, nullptr, available.right() - 20, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(about, SW_SHOW);
    EXPECT_LE(widget->frameGeometry().right(), available.right());
    EXPECT_GE(widget->frameGeometry().top(), available.top());
    DestroyWindow(about);
}

} // namespace
