// The About box: opened from the main dialog's About button and system menu, its links and
// labels over the tiled picture, and links that start unvisited at every opening.
#include "controls/AboutDlg.h"
#include "app/KorvathDlg.h"
#include "platform/win/Automation.h"
#include "res/resource.h"
#include "tests/controls/LinkTestSupport.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/util/DialogLabels.h"
#include "tests/util/GuiTest.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace automation = winplat::automation;
using linktest::kHover;
using linktest::kNormal;
using linktest::kVisited;
using linktest::Shows;
using linktest::WidgetOf;

namespace
{

// Runs the About box; body drives it once it is on the screen, then OK ends it.
void RunAbout(const std::function<void(HWND)>& body)
{
    automation::SetDialogHandler(
        [&](HWND h, unsigned id)
        {
            if (id != IDD_ABOUT)
                return;
            body(h);
            if (IsWindow(h))
                automation::Click(GetDlgItem(h, IDOK));
        });
    CAboutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    automation::SetDialogHandler({});
}

// The dialog as it paints itself alone, and with its children.
struct Renders
{
    QImage own;
    QImage all;
};
Renders Render(HWND dialog)
{
    QWidget* w = WidgetOf(dialog);
    Renders r{QImage(w->size(), QImage::Format_RGB32), QImage(w->size(), QImage::Format_RGB32)};
    r.own.fill(Qt::black);
    r.all.fill(Qt::black);
    w->render(&r.own, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    w->render(&r.all, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return r;
}

QRect RectIn(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(dialog, &tl);
    const QPoint origin = winplat::WindowOf(dialog)->ClientOriginInWidget();
    return QRect(tl.x + origin.x(), tl.y + origin.y(), r.right - r.left, r.bottom - r.top);
}

// Share of the control's pixels that show the dialog's own background unchanged.
double BackgroundShare(const Renders& r, const QRect& rect)
{
    int same = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            same += r.own.pixel(x, y) == r.all.pixel(x, y);
    return static_cast<double>(same) / (rect.width() * rect.height());
}

TEST(AboutDlg, LinksAndLabelsShowThePictureBetweenTheirLetters)
{
    RunAbout(
        [](HWND h)
        {
            const Renders r = Render(h);
            // The picture is a pattern, not one colour.
            std::set<QRgb> colours;
            for (int x = 0; x < r.own.width(); x += 3)
                colours.insert(r.own.pixel(x, r.own.height() / 2));
            EXPECT_GT(colours.size(), 2u);
            for (int id : {IDC_LINK_WEBSITE, IDC_LINK_SUPPORT, IDC_LINK_SALES, IDC_VERSION_TEXT,
                           IDC_NOTICE_TEXT})
            {
                const double share = BackgroundShare(r, RectIn(h, GetDlgItem(h, id)));
                EXPECT_GT(share, 0.5) << "control " << id;
                EXPECT_LT(share, 1.0) << "control " << id << " shows its text";
            }
            // The OK button keeps the system's colours: it covers the picture.
            EXPECT_LT(BackgroundShare(r, RectIn(h, GetDlgItem(h, IDOK))), 0.2);
        });
}

TEST(AboutDlg, LinksShowTheTemplateTextsUnderlinedAndNameTheirTargetsInTheirTips)
{
    RunAbout(
        [](HWND h)
        {
            struct Link
            {
                int id;
                const char16_t* text;
                const char* target;
            };
            for (const Link& l :
                 {Link{IDC_LINK_WEBSITE, u"www.example.com", "http://www.example.com/"},
                  Link{IDC_LINK_SUPPORT, u"support@example.com", "mailto:support@example.com"},
                  Link{IDC_LINK_SALES, u"sales@example.com", "mailto:sales@example.com"}})
            {
                const HWND link = GetDlgItem(h, l.id);
                EXPECT_EQ(automation::GetText(link), l.text);
                EXPECT_TRUE(WidgetOf(link)->font().underline()) << l.target;
                EXPECT_EQ(WidgetOf(link)->toolTip(), QString(l.target));
                EXPECT_TRUE(Shows(link, kNormal)) << l.target;
            }
            EXPECT_EQ(automation::GetText(GetDlgItem(h, IDC_VERSION_TEXT)),
                      u"Quillmere\tversion 10.12.01");
        });
}

TEST(AboutDlg, ASecondOpeningShowsTheLinksUnvisited)
{
    qmfake::FakeDesktop desktop;
    desktop.AddApplication("mail.desktop", "fake-open %u", {"x-scheme-handler/mailto"});
    RunAbout(
        [&](HWND h)
        {
            const HWND support = GetDlgItem(h, IDC_LINK_SUPPORT);
            ASSERT_TRUE(automation::Click(support));
            ASSERT_TRUE(desktop.WaitForStarts(1));
            EXPECT_EQ(desktop.Starts()[0], std::vector<std::string>{"mailto:support@example.com"});
            EXPECT_TRUE(Shows(support, kVisited));
        });
    RunAbout(
        [](HWND h)
        {
            const HWND support = GetDlgItem(h, IDC_LINK_SUPPORT);
            EXPECT_TRUE(Shows(support, kNormal));
            EXPECT_FALSE(Shows(support, kVisited));
        });
}

TEST(AboutDlg, AShorterLabelTextLeavesNothingOfTheLongerOne)
{
    RunAbout(
        [](HWND h)
        {
            const HWND notice = GetDlgItem(h, IDC_NOTICE_TEXT);
            const QRect rect = RectIn(h, notice);
            SetWindowText(notice, u"A much longer notice line than the one it replaces here");
            // The right half of the label, where only the longer text reaches.
            const QRect rightHalf(rect.center().x(), rect.top(), rect.width() / 2, rect.height());
            EXPECT_LT(BackgroundShare(Render(h), rightHalf), 1.0);
            SetWindowText(notice, u"Short");
            EXPECT_EQ(BackgroundShare(Render(h), rightHalf), 1.0);
        });
}

// The main dialog's two ways to the About box.
void RunMainDialog(const std::function<void(HWND)>& body, int& aboutOpenings)
{
    automation::SetDialogHandler(
        [&](HWND h, unsigned id)
        {
            if (id == IDD_ABOUT)
            {
                ++aboutOpenings;
                automation::Click(GetDlgItem(h, IDOK));
                return;
            }
            if (id != IDD_MAIN)
                return;
            body(h);
            automation::Click(GetDlgItem(h, IDCANCEL));
        });
    CKorvathDlg dlg;
    dlg.DoModal();
    automation::SetDialogHandler({});
}

TEST(AboutDlg, OpensFromTheAboutButtonAndTheSystemMenu)
{
    int openings = 0;
    RunMainDialog(
        [&](HWND h)
        {
            ASSERT_TRUE(automation::Click(GetDlgItem(h, IDC_ABOUT)));
            EXPECT_EQ(openings, 1);
            SendMessage(h, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            EXPECT_EQ(openings, 2);
            SendMessage(h, WM_SYSCOMMAND, IDM_ABOUTBOX | 0x000F, 0); // low bits are ignored
            EXPECT_EQ(openings, 3);
            EXPECT_TRUE(IsWindowVisible(h));
        },
        openings);
    EXPECT_EQ(openings, 3);
}

} // namespace

TEST(AboutDlg, LabelsFitOnTheirLine)
{
    // The copyright line is sized snugly for the system's dialog font: a wider face would wrap
    // its last word onto a second line that the label's one-line height hides.
    RunAbout([](HWND h) { EXPECT_GE(guitest::ExpectLabelsFitOnTheirLine(h), 2); });
}
