// Drawing objects and the pointer as the controls use them: fonts from a LOGFONT, pattern
// brushes, text measurement, tool tips, the wait cursor, the beep.
#include "platform/win/Gdi.h"
#include "platform/afx/Afx.h"
#include "platform/win/Automation.h"
#include "platform/win/Window.h"
#include "tests/util/GuiTest.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <gtest/gtest.h>

namespace automation = winplat::automation;

namespace
{

class Popup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with a visible popup static control with no parent, 200 by 30 at 10,10;
        // the tests inspect the Qt widget behind its window.
        ASSERT_TRUE(label.CreateEx(0, WC_STATICW, u"Label text", WS_POPUP | WS_VISIBLE, 10, 10, 200,
                                   30, nullptr, nullptr));
    }
    CStatic label;
};

TEST_F(Popup, FontFromALogFontRoundTripsAndReachesTheControl)
{
    LOGFONT lf{};
    // A negative lfHeight asks for a character height in pixels, so -11 should reach the widget as
    // a pixel size of 11.
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::u16string face = u"MS Shell Dlg";
    // lf was zero-initialised, so the face name copied without its terminator still ends in a
    // null, as long as it is shorter than the array.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    CFont plain;
    ASSERT_TRUE(plain.CreateFontIndirect(&lf));
    // The same LOGFONT is used again with only the underline changed, so the two fonts differ in
    // that one field.
    lf.lfUnderline = TRUE;
    CFont underlined;
    ASSERT_TRUE(underlined.CreateFontIndirect(&lf));
    LOGFONT back{};
    // GetLogFont returns the number of bytes it filled, here the whole structure.
    EXPECT_EQ(underlined.GetLogFont(&back), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(back.lfHeight, -11);
    EXPECT_EQ(back.lfUnderline, 1);

    // The font set on the control must come back from GetFont as the same handle and must also be
    // carried over to the widget's QFont.
    label.SetFont(&underlined);
    EXPECT_EQ(label.GetFont()->GetSafeHandle(), underlined.GetSafeHandle());
    QWidget* widget = winplat::WindowOf(label.m_hWnd)->Widget();
    EXPECT_TRUE(widget->font().underline());
    EXPECT_EQ(widget->font().pixelSize(), 11);
    // Switching back must clear the underline, so every change of font reaches the widget, not
    // only the first one.
    label.SetFont(&plain);
    EXPECT_FALSE(widget->font().underline());
}

TEST_F(Popup, TextExtentFollowsTheSelectedFont)
{
    LOGFONT lf{};
    lf.lfHeight = -11;
    CFont small;
    small.CreateFontIndirect(&lf);
    lf.lfHeight = -22;
    CFont big;
    big.CreateFontIndirect(&lf);
    // The font selected before is kept in old and put back once both measurements are taken.
    CClientDC dc(&label);
    CFont* old = dc.SelectObject(&small);
    const CSize smallSize = dc.GetTextExtent(CString(_T("Quillmere")));
    dc.SelectObject(&big);
    const CSize bigSize = dc.GetTextExtent(CString(_T("Quillmere")));
    dc.SelectObject(old);
    EXPECT_GT(smallSize.cx, 20);
    // Twice the height must give more than one and a half times the width. The bound is loose, but
    // it still fails if selecting the bigger font had no effect.
    EXPECT_GT(bigSize.cx, smallSize.cx * 3 / 2);
    EXPECT_GT(bigSize.cy, smallSize.cy);
    EXPECT_EQ(dc.GetTextExtent(CString()).cx, 0);
}

TEST(Gdi, PatternBrushTilesItsBitmap)
{
    // A 2 x 2 bitmap: red, green / blue, white.
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(1, 0, qRgb(0, 255, 0));
    tile.setPixel(0, 1, qRgb(0, 0, 255));
    tile.setPixel(1, 1, qRgb(255, 255, 255));
    CBitmap bitmap;
    // Attach hands the bitmap handle made from the QImage to the CBitmap that the brush is built
    // from.
    bitmap.Attach(winplat::AddBitmap(tile, 24));
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&bitmap));

    QImage canvas(6, 4, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // The device context paints through the QPainter onto the canvas; registering it yields an HDC
    // that the Win32 call can take.
    auto dc = std::make_shared<winplat::DeviceContext>();
    dc->painter = &painter;
    const HDC hdc = winplat::AddDeviceContext(dc);
    RECT all = {0, 0, 6, 4};
    // The rectangle covers the whole 6 by 4 canvas, so the 2 by 2 tile must repeat three times
    // across and twice down.
    EXPECT_EQ(FillRect(hdc, &all, brush), 1);
    // Ending the painter finishes the drawing into the image before its pixels are read.
    painter.end();
    winplat::RemoveDeviceContext(hdc);
    // The tiling is anchored at the origin: pixel (x, y) must equal tile pixel (x % 2, y % 2), so
    // (5, 3) maps to (1, 1), the white one.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(canvas.pixel(x, y), tile.pixel(x % 2, y % 2)) << x << "," << y;
}

TEST_F(Popup, ToolTipShowsItsToolsTextOverTheControl)
{
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&label));
    // A tool added without a rectangle covers the whole control, and its text becomes the widget's
    // Qt tool tip.
    EXPECT_TRUE(tip.AddTool(&label, _T("http://www.vandrel.example/")));
    EXPECT_EQ(tip.GetToolCount(), 1);
    QWidget* widget = winplat::WindowOf(label.m_hWnd)->Widget();
    EXPECT_EQ(widget->toolTip(), QString("http://www.vandrel.example/"));
    // A tool added by rectangle (id 1) takes its text from the tool id.
    CToolTipCtrl byId;
    ASSERT_TRUE(byId.Create(&label));
    CRect rect(0, 0, 10, 10);
    // The tool with id 1 and a 10 by 10 rectangle gets its text replaced by UpdateTipText; GetText
    // reads it back by window and id.
    byId.AddTool(&label, _T("first"), &rect, 1);
    byId.UpdateTipText(_T("second"), &label, 1);
    CString text;
    byId.GetText(text, &label, 1);
    EXPECT_EQ(text, _T("second"));
    // The second tip control on the same widget leaves its own text as the widget's tool tip, so
    // the latest text set on a widget is what it shows.
    EXPECT_EQ(widget->toolTip(), QString("second"));
    // The tips go with their owner.
    const HWND tipHandle = tip.m_hWnd;
    label.DestroyWindow();
    EXPECT_FALSE(IsWindow(tipHandle));
    EXPECT_EQ(tip.m_hWnd, nullptr);
}

TEST(Gdi, WaitCursorFromConstructionToDestruction)
{
    // No override cursor may be left from an earlier test, or the checks below mean nothing.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // The nested wait cursor ends here; its destruction must not take away the cursor of
            // the outer one.
            CWaitCursor nested;
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr); // still the outer one's
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Gdi, StandardCursorsAndIcons)
{
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // A standard cursor is loaded once and shared, so a second load gives the same handle.
    // CopyIcon makes a separate handle with the same shape, and that handle can be destroyed on
    // its own.
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), hand); // shared
    const HCURSOR copy = CopyIcon(hand);
    EXPECT_NE(copy, hand);
    EXPECT_EQ(winplat::IconObjectOf(copy)->shape, Qt::PointingHandCursor);
    EXPECT_TRUE(DestroyCursor(copy));
    EXPECT_NE(LoadIcon(nullptr, IDI_ERROR), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
}

TEST(Gdi, BeepsAreCounted)
{
    // The count is compared with its value before the beep, not with zero, because beeps from
    // other tests also add to it.
    const unsigned before = automation::BeepCount();
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(automation::BeepCount(), before + 1);
}

TEST(Gdi, CursorAndMessagePositions)
{
    SetCursorPos(120, 80);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 80);
    // A posted message carries the pointer position of the moment it is taken from the queue.
    CStatic target;
    ASSERT_TRUE(target.CreateEx(0, WC_STATICW, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // processEvents takes the posted message from the queue; GetMessagePos then packs the pointer
    // position into one DWORD, which CPoint splits into x and y.
    target.PostMessage(WM_USER + 9);
    QCoreApplication::processEvents();
    const DWORD pos = GetMessagePos();
    EXPECT_EQ(CPoint(pos).x, 120);
    EXPECT_EQ(CPoint(pos).y, 80);
}

} // namespace
