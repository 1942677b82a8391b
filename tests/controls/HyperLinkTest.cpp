// The hyperlink control: attachment, fit to text, hover and leave, underline modes, the hand
// cursor, clicks that open (through a desktop of the test's own) or fail, and the failure texts.
#include "controls/HyperLink.h"
#include "controls/LinkTarget.h"
#include "platform/win/Automation.h"
#include "platform/win/Cursor.h"
#include "platform/win/Gdi.h"
#include "tests/controls/LinkTestSupport.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/util/GuiTest.h"
#include "tests/util/TempDir.h"

#include <QCursor>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace automation = winplat::automation;
using linktest::kHover;
using linktest::kNormal;
using linktest::kVisited;
using linktest::Shows;
using linktest::WidgetOf;

namespace
{

class ProbeLink : public CHyperLink
{
public:
    using CHyperLink::m_bHot;
    using CHyperLink::m_bOpened;
    using CHyperLink::m_fontPlain;
    using CHyperLink::m_fontUnderlined;
    using CHyperLink::m_hHandCursor;
    using CHyperLink::m_strTarget;
    int m_nSetFont = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETFONT)
            ++m_nSetFont;
        return CHyperLink::WindowProc(message, wParam, lParam);
    }
};

HFONT FontOf(const CWnd& wnd)
{
    return reinterpret_cast<HFONT>(wnd.SendMessage(WM_GETFONT));
}

POINT ScreenCentre(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A change that must not come: the event loop runs for `span` while the condition is watched.
bool StaysFalse(const std::function<bool()>& changed,
                std::chrono::milliseconds span = std::chrono::milliseconds(350))
{
    return !guitest::WaitUntil(changed, span);
}

class HyperLinkTest : public ::testing::Test
{
protected:
    linktest::Host host;
};

TEST_F(HyperLinkTest, AttachmentWithAnEmptyTextShowsThePresetTargetAndNamesItInTheTip)
{
    ProbeLink link;
    link.SetTargetUrl(_T("mailto:sales@example.com")); // no window yet: only stored
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"", SS_LEFT, {10, 10, 200, 30})));
    CString text;
    link.GetWindowText(text);
    EXPECT_EQ(text, _T("mailto:sales@example.com"));
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    EXPECT_EQ(WidgetOf(link)->toolTip(), QString("mailto:sales@example.com"));
    EXPECT_EQ(FontOf(link), nullptr) << "attachment leaves the control's own font alone";

    // A later target replaces the tip's text, not the visible text.
    link.SetTargetUrl(_T("http://www.example.com/"));
    EXPECT_EQ(WidgetOf(link)->toolTip(), QString("http://www.example.com/"));
    link.GetWindowText(text);
    EXPECT_EQ(text, _T("mailto:sales@example.com"));
    // The text becomes the target when none was set.
    ProbeLink plain;
    ASSERT_TRUE(plain.SubclassWindow(host.Add(u"www.example.com", SS_LEFT, {10, 40, 200, 60})));
    EXPECT_EQ(plain.m_strTarget, _T("www.example.com"));
    EXPECT_TRUE(Shows(plain, kNormal));
}

struct FitCase
{
    const char* name;
    DWORD style;
    char horizontal; // 'l' keeps the left edge, 'r' the right, 'c' the centre
    bool verticalCentre;
};

class FitToText : public HyperLinkTest, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(FitToText, KeepsTheEdgeOrCentreItsStyleNames)
{
    const FitCase& c = GetParam();
    const RECT before = {20, 20, 220, 61}; // 200 x 41: odd room left over on both axes
    ProbeLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"www.example.com", c.style, before)));
    CClientDC dc(&link);
    CFont* old = dc.SelectObject(&link.m_fontUnderlined);
    const CSize text = dc.GetTextExtent(CString(_T("www.example.com")));
    dc.SelectObject(old);
    ASSERT_GT(text.cx, 20);

    const RECT r = linktest::RectInParent(link);
    EXPECT_EQ(r.right - r.left, text.cx);
    EXPECT_EQ(r.bottom - r.top, text.cy);
    const int dx = (200 - text.cx) / 2;
    const int dy = (41 - text.cy) / 2;
    switch (c.horizontal)
    {
    case 'l':
        EXPECT_EQ(r.left, before.left);
        break;
    case 'r':
        EXPECT_EQ(r.right, before.right);
        break;
    default:
        EXPECT_EQ(r.left, before.left + dx);
        EXPECT_EQ(r.right, before.right - dx);
        break;
    }
    if (c.verticalCentre)
    {
        EXPECT_EQ(r.top, before.top + dy);
        EXPECT_EQ(r.bottom, before.bottom - dy);
    }
    else
        EXPECT_EQ(r.top, before.top);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FitToText,
    ::testing::Values(FitCase{"Left", SS_LEFT, 'l', false},
                      FitCase{"LeftNoWordWrap", SS_LEFTNOWORDWRAP, 'l', false},
                      FitCase{"Right", SS_RIGHT, 'r', false},
                      FitCase{"Centre", SS_CENTER, 'c', false},
                      FitCase{"CentreImage", SS_LEFT | SS_CENTERIMAGE, 'l', true},
                      FitCase{"RightCentreImage", SS_RIGHT | SS_CENTERIMAGE, 'r', true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HyperLinkTest, UnderlinedOnlyFromTheFirstMoveToTheFirstTickOutside)
{
    ProbeLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"www.example.com", SS_LEFT, {10, 10, 200, 30})));
    EXPECT_FALSE(WidgetOf(link)->font().underline());

    const POINT inside = ScreenCentre(link);
    SetCursorPos(inside.x, inside.y);
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(link.m_bHot);
    EXPECT_EQ(FontOf(link), static_cast<HFONT>(link.m_fontUnderlined));
    EXPECT_TRUE(WidgetOf(link)->font().underline());
    EXPECT_TRUE(Shows(link, kHover));
    const int setFonts = link.m_nSetFont;

    // Further moves and ticks while the pointer stays inside change nothing.
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
    EXPECT_TRUE(StaysFalse([&] { return !link.m_bHot || link.m_nSetFont != setFonts; }));

    SetCursorPos(inside.x, inside.y + 200);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !link.m_bHot; }));
    EXPECT_EQ(FontOf(link), static_cast<HFONT>(link.m_fontPlain));
    EXPECT_FALSE(WidgetOf(link)->font().underline());
    EXPECT_TRUE(Shows(link, kNormal));
    EXPECT_FALSE(Shows(link, kHover));
    // The timer is gone: nothing happens any more.
    const int afterLeave = link.m_nSetFont;
    EXPECT_TRUE(StaysFalse([&] { return link.m_nSetFont != afterLeave; }));
}

TEST_F(HyperLinkTest, AlwaysUnderlinedLinkOnlyChangesColourOnHover)
{
    ProbeLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"www.example.com", SS_LEFT, {10, 10, 200, 30})));
    link.SetUnderlineMode(1);
    EXPECT_TRUE(WidgetOf(link)->font().underline());
    const int setFonts = link.m_nSetFont;
    link.SetUnderlineMode(1); // the same mode again: nothing
    EXPECT_EQ(link.m_nSetFont, setFonts);

    const POINT inside = ScreenCentre(link);
    SetCursorPos(inside.x, inside.y);
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(Shows(link, kHover));
    SetCursorPos(inside.x + 400, inside.y);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !link.m_bHot; }));
    EXPECT_TRUE(Shows(link, kNormal));
    EXPECT_EQ(link.m_nSetFont, setFonts) << "mode 1 never sets a font on enter or leave";
    EXPECT_TRUE(WidgetOf(link)->font().underline());
}

TEST_F(HyperLinkTest, HandCursorComesFromTheHelpProgramsModule)
{
    ProbeLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"www.example.com", SS_LEFT, {10, 10, 200, 30})));
    ASSERT_NE(link.m_hHandCursor, nullptr);
    // The copy outlives the module, which attachment freed again.
    auto cursor = winplat::IconObjectOf(link.m_hHandCursor);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->hotSpot, QPoint(5, 0));

    winplat::ApplySetCursor(link, WM_MOUSEMOVE);
    const QCursor shown = WidgetOf(link)->cursor();
    EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown.hotSpot(), QPoint(5, 0));
    EXPECT_EQ(shown.pixmap().size(), QSize(32, 32));
}

TEST_F(HyperLinkTest, WithoutTheHelpProgramsModuleTheLinkSetsNoCursor)
{
    qmtest::TempDir empty("no-windows");
    const char* before = std::getenv("WINPLAT_WINDIR");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("WINPLAT_WINDIR", empty.Path().c_str(), 1);
    ProbeLink link;
    const bool attached =
        link.SubclassWindow(host.Add(u"www.example.com", SS_LEFT, {10, 10, 200, 30}));
    if (before != nullptr)
        ::setenv("WINPLAT_WINDIR", saved.c_str(), 1);
    else
        ::unsetenv("WINPLAT_WINDIR");
    ASSERT_TRUE(attached);
    EXPECT_EQ(link.m_hHandCursor, nullptr);
    EXPECT_EQ(link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              FALSE);
    winplat::ApplySetCursor(link, WM_MOUSEMOVE);
    EXPECT_FALSE(WidgetOf(link)->testAttribute(Qt::WA_SetCursor));
}

TEST(Modules, CursorsGoWithTheirModuleAndCopiesStay)
{
    WCHAR dir[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectory(dir, MAX_PATH), 0u);
    const std::u16string path = std::u16string(dir) + u"\\winhlp32.exe";
    const HMODULE module = LoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadLibrary(path.c_str()), module) << "loaded twice: the same module, counted";
    const HCURSOR hand = LoadCursor(module, MAKEINTRESOURCE(106));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(106)), hand);
    EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(107)), nullptr);
    const HCURSOR copy = CopyIcon(hand);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(winplat::IconObjectOf(hand)) << "one reference left";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(winplat::IconObjectOf(hand));
    EXPECT_TRUE(winplat::IconObjectOf(copy));
    EXPECT_FALSE(FreeLibrary(module));
    DestroyCursor(copy);

    EXPECT_EQ(LoadLibrary(u"/nonexistent\\winhlp32.exe"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    qmtest::TempDir scratch("modules");
    const std::string notAModule = scratch.Path() + "/plain.exe";
    FILE* f = std::fopen(notAModule.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a module", f);
    std::fclose(f);
    EXPECT_EQ(LoadLibrary(winplat::FromUtf8(notAModule).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 193u);
}

class ClickTest : public HyperLinkTest
{
protected:
    void SetUp() override
    {
        desktop.AddApplication("browser.desktop", "fake-open %u", {"x-scheme-handler/http"});
        desktop.SetDefault("x-scheme-handler/http", "browser.desktop");
        automation::SetMessageBoxHandler(
            [this](const automation::MessageBoxRecord& box)
            {
                boxes.push_back(box);
                return IDOK;
            });
    }
    void TearDown() override { automation::SetMessageBoxHandler({}); }

    qmfake::FakeDesktop desktop;
    std::vector<automation::MessageBoxRecord> boxes;
};

TEST_F(ClickTest, VisitedAfterASuccessfulOpenAndBackAfterAFailedOne)
{
    ProbeLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Add(u"www.example.com", SS_LEFT, {10, 10, 200, 30})));
    link.SetTargetUrl(_T("http://www.example.com/"));
    const unsigned beeps = automation::BeepCount();

    ASSERT_TRUE(automation::Click(link));
    ASSERT_TRUE(desktop.WaitForStarts(1));
    EXPECT_EQ(desktop.Starts()[0], std::vector<std::string>{"http://www.example.com/"});
    EXPECT_TRUE(link.m_bOpened);
    EXPECT_FALSE(link.m_bHot);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(automation::BeepCount(), beeps);
    EXPECT_TRUE(Shows(link, kVisited));

    // Nothing on this desktop opens this kind of target, nor web pages.
    link.SetTargetUrl(_T("gopher://example.com/"));
    ASSERT_TRUE(automation::Click(link));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Unable to open hyperlink:\n\nThere is no application associated\n"
                             u"with the given filename extension.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(automation::BeepCount(), beeps + 1);
    EXPECT_FALSE(link.m_bOpened);
    EXPECT_TRUE(Shows(link, kNormal));
    EXPECT_FALSE(Shows(link, kVisited));
    EXPECT_EQ(desktop.Starts().size(), 1u);
}

struct FailureText
{
    const char* name;
    int code;
    const char16_t* text;
};

class ReportOpenFailureTest : public ::testing::TestWithParam<FailureText>
{
};

TEST_P(ReportOpenFailureTest, ShowsThePrefixAndTheCodesText)
{
    std::vector<automation::MessageBoxRecord> boxes;
    automation::SetMessageBoxHandler(
        [&](const automation::MessageBoxRecord& box)
        {
            boxes.push_back(box);
            return IDOK;
        });
    ReportOpenFailure(GetParam().code);
    automation::SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::u16string(u"Unable to open hyperlink:\n\n") + GetParam().text);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReportOpenFailureTest,
    ::testing::Values(
        FailureText{"OutOfResources", 0, u"The operating system is out\nof memory or resources."},
        FailureText{"FileNotFound", 2, u"The specified file was not found."},
        FailureText{"BadFormat", 11,
                    u"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        FailureText{"SharingViolationKeepsItsBlank", 26, u"A sharing violation occurred. "},
        FailureText{"NoAssociation", 31,
                    u"There is no application associated\nwith the given filename extension."},
        FailureText{"DllNotFound", 32, u"The specified dynamic-link library was not found."},
        FailureText{"UnknownOne", 1, u"Unknown Error (1) occurred."},
        FailureText{"UnknownBetween", 17, u"Unknown Error (17) occurred."},
        FailureText{"UnknownNegative", -7, u"Unknown Error (-7) occurred."},
        FailureText{"UnknownSuccessCode", 42, u"Unknown Error (42) occurred."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
