// The program's windows as the window manager is asked to show them: title bar buttons and
// sizing for each dialog template and the message box, and the progress dialog's own frame.
#include "platform/win/Automation.h"
#include "platform/win/Dialog.h"
#include "platform/win/Resources.h"
#include "platform/win/Windows.h"
#include "res/resource.h"
#include "tests/util/GuiTest.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

constexpr Qt::WindowFlags kTitled = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// What the window manager is told about a window.
struct Shown
{
    Qt::WindowFlags flags;
    bool fixedSize = false;
};

Shown ShownOf(const QWidget* widget)
{
    return {widget->windowFlags(), widget->minimumSize() == widget->maximumSize()};
}

QWidget* WidgetOf(HWND hwnd)
{
    auto w = winplat::WindowOf(hwnd);
    return w ? w->Widget() : nullptr;
}

class WindowFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = winplat::CreateDialogFromTemplate(*winplat::FindDialogTemplate(IDD_MAIN), nullptr,
                                                 {}, 0);
        ASSERT_NE(main, nullptr);
        ShowWindow(main, SW_SHOW);
    }
    void TearDown() override
    {
        winplat::automation::SetMessageBoxHandler({});
        winplat::automation::SetDialogHandler({});
        if (IsWindow(main))
            DestroyWindow(main);
    }
    // A dialog of the program's templates, owned by the main dialog.
    HWND Open(UINT id)
    {
        const HWND hwnd =
            winplat::CreateDialogFromTemplate(*winplat::FindDialogTemplate(id), main, {}, 0);
        if (hwnd != nullptr)
            ShowWindow(hwnd, SW_SHOW);
        return hwnd;
    }

    HWND main = nullptr;
};

struct TemplateCase
{
    const char* name;
    UINT id;
    Qt::WindowFlags flags;
};

TEST_F(WindowFramesTest, EachTemplateAsksForTheButtonsItsStylesName)
{
    const std::vector<TemplateCase> cases{
        // Minimise box, no maximise box.
        {"main dialog", IDD_MAIN, Qt::Window | kTitled | Qt::WindowMinimizeButtonHint},
        // A popup without a caption: no decoration from the window manager.
        {"progress dialog", IDD_PROGRESS,
         Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint},
        {"About box", IDD_ABOUT, Qt::Dialog | kTitled},
        {"New Profile", IDD_NEW_PROFILE, Qt::Dialog | kTitled},
    };
    for (const TemplateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The main dialog has no owner; the others are owned by it.
        const HWND hwnd = c.id == IDD_MAIN ? main : Open(c.id);
        ASSERT_NE(hwnd, nullptr);
        const QWidget* widget = WidgetOf(hwnd);
        ASSERT_NE(widget, nullptr);
        // As shown modeless, and as run modally (which is how most of them run).
        std::optional<Shown> modal;
        winplat::automation::SetDialogHandler(
            [&](HWND dialog, unsigned)
            {
                modal = ShownOf(WidgetOf(dialog));
                EndDialog(dialog, IDCANCEL);
            });
        const Shown modeless = ShownOf(widget);
        winplat::WindowAs<winplat::DialogWindow>(hwnd)->RunModal();
        winplat::automation::SetDialogHandler({});
        ASSERT_TRUE(modal.has_value());
        for (const Shown& shown : {modeless, *modal})
        {
            EXPECT_EQ(shown.flags, c.flags);
            EXPECT_FALSE(shown.flags & Qt::WindowMaximizeButtonHint);
            // No sizing frame in any of them: fixed, so no resizing and no maximising either.
            EXPECT_TRUE(shown.fixedSize);
        }
        if (hwnd != main)
            DestroyWindow(hwnd);
    }
}

TEST_F(WindowFramesTest, MessageBoxHasTheCloseButtonOnly)
{
    std::optional<Shown> shown;
    winplat::automation::SetMessageBoxHandler(
        [&](const winplat::automation::MessageBoxRecord&)
        {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                shown = ShownOf(box);
            return IDOK;
        });
    MessageBoxW(main, u"Text", u"Caption", MB_OK | MB_ICONEXCLAMATION);
    ASSERT_TRUE(shown.has_value());
    // The box drops the customisation flag once shown; for a dialog it changes nothing, as
    // only the buttons asked for are shown either way.
    EXPECT_EQ(shown->flags & ~Qt::CustomizeWindowHint,
              Qt::Dialog | (kTitled & ~Qt::CustomizeWindowHint));
    EXPECT_TRUE(shown->fixedSize);
}

TEST_F(WindowFramesTest, ProgressDialogStandsOutFromTheMainDialogBeneathIt)
{
    const HWND progress = Open(IDD_PROGRESS);
    ASSERT_NE(progress, nullptr);
    QWidget* widget = WidgetOf(progress);
    ASSERT_NE(widget, nullptr);
    const QImage image = widget->grab().toImage();
    const QColor face = WidgetOf(main)->palette().color(QPalette::Window);
    const int midX = image.width() / 2;
    const int midY = image.height() / 2;
    // Every side has edge lines that are not the face of the dialog beneath.
    const auto edgeLines = [&](const std::vector<QPoint>& points)
    {
        int differing = 0;
        for (const QPoint p : points)
            differing += image.pixelColor(p) != face ? 1 : 0;
        return differing;
    };
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    EXPECT_GE(edgeLines({{0, midY}, {1, midY}, {2, midY}, {3, midY}, {4, midY}, {5, midY}}), 4);
    EXPECT_GE(edgeLines({{right, midY},
                         {right - 1, midY},
                         {right - 2, midY},
                         {right - 3, midY},
                         {right - 4, midY},
                         {right - 5, midY}}),
              4);
    EXPECT_GE(edgeLines({{midX, 0}, {midX, 1}, {midX, 2}, {midX, 3}, {midX, 4}, {midX, 5}}), 4);
    EXPECT_GE(edgeLines({{midX, bottom},
                         {midX, bottom - 1},
                         {midX, bottom - 2},
                         {midX, bottom - 3},
                         {midX, bottom - 4},
                         {midX, bottom - 5}}),
              4);

    // Its flat buttons have a frame around their face.
    for (const int id : {IDC_PAUSE, IDC_STOP})
    {
        SCOPED_TRACE(id);
        auto* button = qobject_cast<QPushButton*>(WidgetOf(GetDlgItem(progress, id)));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isFlat());
        const QImage b = button->grab().toImage();
        const QColor buttonFace = button->palette().color(QPalette::Button);
        EXPECT_NE(b.pixelColor(0, b.height() / 2), buttonFace);
        EXPECT_NE(b.pixelColor(b.width() / 2, b.height() - 1), buttonFace);
        EXPECT_EQ(b.pixelColor(1, b.height() / 2), buttonFace);
    }
    DestroyWindow(progress);
}

} // namespace
