// Window frames: what the styles ask of the window manager, the frame a popup draws itself,
// flat push buttons, and windows kept on the screen.
#include "platform/win/Dialog.h"
#include "platform/win/EdgePainter.h"
#include "platform/win/ScreenPlacement.h"
#include "platform/win/WindowFrame.h"
#include "platform/win/WindowHints.h"
#include "platform/win/Windows.h"
#include "tests/util/GuiTest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using winplat::EdgePainter;
using winplat::ScreenPlacement;
using winplat::WindowFrame;
using winplat::WindowHints;

constexpr DWORD kCaptioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr Qt::WindowFlags kTitled = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

struct HintsCase
{
    const char* name;
    DWORD style;
    bool owned;
    Qt::WindowFlags flags;
    bool resizable;
};

TEST(WindowHintsTest, StylesNameTheTitleBarButtonsAndTheSizingFrame)
{
    const std::vector<HintsCase> cases{
        {"main dialog: minimise box, fixed", kCaptioned | WS_MINIMIZEBOX, false,
         Qt::Window | kTitled | Qt::WindowMinimizeButtonHint, false},
        {"owned dialog: close only", kCaptioned, true, Qt::Dialog | kTitled, false},
        {"both boxes and a sizing frame",
         kCaptioned | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, false,
         Qt::Window | kTitled | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint, true},
        {"maximise box alone", kCaptioned | WS_MAXIMIZEBOX, true,
         Qt::Dialog | kTitled | Qt::WindowMaximizeButtonHint, false},
        {"caption without window menu: no buttons", WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX, false,
         Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint, false},
        {"popup without caption", WS_POPUP | DS_MODALFRAME | WS_SYSMENU | WS_MINIMIZEBOX, true,
         Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint, false},
        {"border alone is no caption", WS_POPUP | WS_BORDER | WS_THICKFRAME, false,
         Qt::Window | Qt::CustomizeWindowHint | Qt::FramelessWindowHint, true},
    };
    for (const HintsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WindowHints hints(c.style, c.owned);
        EXPECT_EQ(hints.Flags(), c.flags);
        EXPECT_EQ(hints.Resizable(), c.resizable);
    }
}

TEST(WindowHintsTest, AFixedWindowKeepsItsSizeAndASizingOneMayChange)
{
    QWidget fixedWindow;
    WindowHints(kCaptioned, false).Size(&fixedWindow, QSize(200, 100));
    EXPECT_EQ(fixedWindow.minimumSize(), QSize(200, 100));
    EXPECT_EQ(fixedWindow.maximumSize(), QSize(200, 100));

    QWidget sizing;
    sizing.setFixedSize(50, 50);
    WindowHints(kCaptioned | WS_THICKFRAME, false).Size(&sizing, QSize(200, 100));
    EXPECT_EQ(sizing.size(), QSize(200, 100));
    EXPECT_NE(sizing.minimumSize(), sizing.maximumSize());
}

struct FrameCase
{
    const char* name;
    DWORD style;
    DWORD exStyle;
    int width;
};

TEST(WindowFrameTest, EachPartOfTheFrameAddsItsWidth)
{
    const std::vector<FrameCase> cases{
        {"captioned: the window manager's", kCaptioned, WS_EX_DLGMODALFRAME, 0},
        {"captioned with a client edge", kCaptioned, WS_EX_CLIENTEDGE, 2},
        {"popup, modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, 3},
        {"popup, dialog frame style", WS_POPUP | WS_DLGFRAME, 0, 3},
        {"popup, sizing frame", WS_POPUP | WS_THICKFRAME, 0, 4},
        {"popup, thin border", WS_POPUP | WS_BORDER, 0, 1},
        {"popup, modal frame, static and client edges", WS_POPUP,
         WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, 6},
        {"bare popup", WS_POPUP, 0, 0},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WindowFrame frame(c.style, c.exStyle);
        EXPECT_EQ(frame.Width(), c.width);
        EXPECT_EQ(frame.ClientRect(QRect(0, 0, 100, 50)),
                  QRect(c.width, c.width, 100 - 2 * c.width, 50 - 2 * c.width));
    }
    // A frame wider than the window leaves an empty client area, not a negative one.
    EXPECT_EQ(WindowFrame(WS_POPUP, WS_EX_DLGMODALFRAME).ClientRect(QRect(0, 0, 4, 4)).size(),
              QSize(0, 0));
}

struct PlacementCase
{
    const char* name;
    QRect frame;
    QPoint expected;
};

TEST(ScreenPlacementTest, FramesAreMovedInsideTheAvailableArea)
{
    const ScreenPlacement placement(QRect(0, 24, 640, 488)); // a panel at the top
    const std::vector<PlacementCase> cases{
        {"inside stays", QRect(100, 100, 200, 100), QPoint(100, 100)},
        {"above the top", QRect(100, -62, 200, 100), QPoint(100, 24)},
        {"left of the left edge", QRect(-30, 100, 200, 100), QPoint(0, 100)},
        {"past the right edge", QRect(600, 100, 200, 100), QPoint(440, 100)},
        {"below the bottom", QRect(100, 480, 200, 100), QPoint(100, 412)},
        {"taller than the area: title bar at the top", QRect(100, -62, 200, 620), QPoint(100, 24)},
        {"wider than the area: left edge at the left", QRect(-50, 100, 700, 100), QPoint(0, 100)},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placement.Inside(c.frame), c.expected);
    }
    EXPECT_EQ(ScreenPlacement(QRect()).Inside(QRect(-5, -5, 10, 10)), QPoint(-5, -5));
}

// ---- Pixels ---------------------------------------------------------------------------------

constexpr UINT IDD_POPUP = 950;
constexpr UINT IDD_CAPTIONED = 951;
constexpr int IDC_FLAT = 952;
constexpr int IDC_OTHER = 953;

const winplat::ResourceTable kResources{
    {
        winplat::DialogTemplate{
            IDD_POPUP,
            WS_POPUP | DS_MODALFRAME | DS_SETFONT,
            WS_EX_STATICEDGE | WS_EX_CLIENTEDGE,
            0,
            0,
            160,
            60,
            u"",
            u"MS Shell Dlg",
            8,
            {
                {u"Button", u"Flat", IDC_FLAT, 10, 10, 60, 16,
                 WS_VISIBLE | BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP},
                {u"Button", u"Other", IDC_OTHER, 80, 10, 60, 16,
                 WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP},
            },
        },
        winplat::DialogTemplate{IDD_CAPTIONED,
                                kCaptioned | DS_SETFONT,
                                0,
                                0,
                                0,
                                100,
                                40,
                                u"Captioned",
                                u"MS Shell Dlg",
                                8,
                                {}},
    },
    {},
    {},
    {},
    {},
    {},
};

class FramePixelsTest : public ::testing::Test
{
protected:
    void SetUp() override { winplat::RegisterResources(&kResources); }
    void TearDown() override
    {
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        winplat::RegisterResources(nullptr);
    }
    HWND Open(UINT id)
    {
        dialog =
            winplat::CreateDialogFromTemplate(*winplat::FindDialogTemplate(id), nullptr, {}, 0);
        if (dialog != nullptr)
            ShowWindow(dialog, SW_SHOW);
        return dialog;
    }
    QWidget* Widget(HWND hwnd) const
    {
        auto w = winplat::WindowOf(hwnd);
        return w ? w->Widget() : nullptr;
    }
    // Colours as an 8-bit image holds them.
    static QRgb Role(QPalette::ColorRole role) { return QApplication::palette().color(role).rgb(); }

    HWND dialog = nullptr;
};

TEST_F(FramePixelsTest, PopupDrawsItsModalFrameStaticAndClientEdges)
{
    ASSERT_NE(Open(IDD_POPUP), nullptr);
    QWidget* widget = Widget(dialog);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    const QImage image = widget->grab().toImage();
    ASSERT_EQ(image.size(), widget->size());
    const int midY = image.height() / 2;
    const int right = image.width() - 1;

    // Outside in: the raised dialog frame, a line of face, the static edge, the client edge.
    const QRgb face = Role(QPalette::Window);
    const std::vector<QRgb> left{
        Role(QPalette::Midlight), Role(QPalette::Light), face,
        Role(QPalette::Dark),     Role(QPalette::Dark),  Role(QPalette::Shadow)};
    const std::vector<QRgb> fromRight{
        Role(QPalette::Shadow), Role(QPalette::Dark),  face,
        Role(QPalette::Light),  Role(QPalette::Light), Role(QPalette::Midlight)};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.pixel(i, midY), left[static_cast<size_t>(i)]);
        EXPECT_EQ(image.pixel(right - i, midY), fromRight[static_cast<size_t>(i)]);
    }
    // The frame stands out from the face of a dialog beneath it.
    EXPECT_NE(image.pixel(right, midY), face);
    EXPECT_NE(image.pixel(3, midY), face);
    // Inside the frame is the dialog's face.
    EXPECT_EQ(image.pixel(6, midY), face);

    // The client area is inside the frame, and the controls are placed in it.
    RECT client{};
    ASSERT_TRUE(GetClientRect(dialog, &client));
    EXPECT_EQ(client.right, widget->width() - 12);
    EXPECT_EQ(client.bottom, widget->height() - 12);
    auto dlg = winplat::WindowAs<winplat::DialogWindow>(dialog);
    ASSERT_NE(dlg, nullptr);
    QWidget* flat = Widget(GetDlgItem(dialog, IDC_FLAT));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->pos(), QPoint(6 + dlg->XToPixels(10), 6 + dlg->YToPixels(10)));
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(dialog, &origin));
    EXPECT_EQ(QPoint(origin.x, origin.y), widget->mapToGlobal(QPoint(6, 6)));
}

TEST_F(FramePixelsTest, CaptionedDialogLeavesItsFrameToTheWindowManager)
{
    ASSERT_NE(Open(IDD_CAPTIONED), nullptr);
    QWidget* widget = Widget(dialog);
    ASSERT_NE(widget, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(dialog, &client));
    EXPECT_EQ(QSize(client.right, client.bottom), widget->size());
    const QImage image = widget->grab().toImage();
    EXPECT_EQ(image.pixel(0, image.height() / 2), Role(QPalette::Window));
}

TEST_F(FramePixelsTest, FlatButtonHasAFrameALighterHotFaceAPressedLookAndAKeyboardFocusMark)
{
    ASSERT_NE(Open(IDD_POPUP), nullptr);
    QWidget* widget = Widget(dialog);
    auto* flat = qobject_cast<QPushButton*>(Widget(GetDlgItem(dialog, IDC_FLAT)));
    auto* other = qobject_cast<QPushButton*>(Widget(GetDlgItem(dialog, IDC_OTHER)));
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(other, nullptr);
    widget->activateWindow();
    ASSERT_TRUE(guitest::WaitUntil([&] { return widget->isActiveWindow(); }));
    other->setFocus(Qt::OtherFocusReason);

    const QRgb frame = Role(QPalette::WindowText);
    const QRgb face = flat->palette().color(QPalette::Button).rgb();
    const QRgb text = flat->palette().color(QPalette::ButtonText).rgb();
    ASSERT_NE(frame, face);
    ASSERT_NE(text, face);
    const auto grab = [&] { return flat->grab().toImage(); };

    QImage image = grab();
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom),
                                QPoint(right, bottom), QPoint(right / 2, 0)})
        EXPECT_EQ(image.pixel(corner), frame) << corner.x() << "," << corner.y();
    EXPECT_EQ(image.pixel(1, 1), face);
    EXPECT_EQ(image.pixel(3, 3), face) << "no focus mark without the focus";

    // Under the pointer the face is lighter; pressed, darker.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), flat->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(flat, &enter);
    EXPECT_GT(QColor(grab().pixel(1, 1)).lightness(), QColor(face).lightness());
    flat->setDown(true);
    EXPECT_LT(QColor(grab().pixel(1, 1)).lightness(), QColor(face).lightness());
    flat->setDown(false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(flat, &leave);
    EXPECT_EQ(grab().pixel(1, 1), face);

    // A click gives the focus without the dotted rectangle; the Tab key gives it with one.
    flat->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(flat->hasFocus());
    image = grab();
    EXPECT_EQ(image.pixel(3, 3), face);
    EXPECT_EQ(image.pixel(4, 3), face);
    other->setFocus(Qt::OtherFocusReason);
    flat->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(flat->hasFocus());
    image = grab();
    // Dotted: every other pixel along each side, three pixels inside the outer frame.
    const std::vector<QPoint> along{{4, 3}, {3, 4}, {4, bottom - 3}, {right - 3, 4}};
    EXPECT_EQ(image.pixel(3, 3), text);
    for (const QPoint p : along)
    {
        const QPoint next = p.y() == 3 || p.y() == bottom - 3 ? p + QPoint(1, 0) : p + QPoint(0, 1);
        EXPECT_NE(image.pixel(p), image.pixel(next)) << p.x() << "," << p.y();
        EXPECT_TRUE(image.pixel(p) == text || image.pixel(next) == text) << p.x() << "," << p.y();
    }
}

TEST(EdgePainterTest, RaisedAndSunkenEdgesAreLitFromTheTopLeft)
{
    QPalette palette;
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(220, 220, 220));
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::Shadow, Qt::black);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    const EdgePainter edges(palette);
    EXPECT_EQ(edges.Draw(painter, QRect(0, 0, 10, 10), EdgePainter::kRaised), QRect(2, 2, 6, 6));
    EXPECT_EQ(edges.Draw(painter, QRect(2, 2, 6, 6), EdgePainter::kSunken), QRect(4, 4, 2, 2));
    painter.end();
    // Raised: light then highlight at the top left, dark shadow then shadow at the bottom right.
    EXPECT_EQ(image.pixelColor(0, 5), QColor(220, 220, 220));
    EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(9, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(8, 5), QColor(128, 128, 128));
    // The bottom and right lines own the far corners.
    EXPECT_EQ(image.pixelColor(0, 9), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(9, 0), QColor(Qt::black));
    // Sunken: shadow then dark shadow at the top left, highlight then light at the bottom right.
    EXPECT_EQ(image.pixelColor(2, 5), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(3, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(7, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(6, 5), QColor(220, 220, 220));
    // Nothing is drawn inside.
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));
}

} // namespace
