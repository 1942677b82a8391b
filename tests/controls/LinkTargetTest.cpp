// Opening a target: the desktop's handler through the shell, the fallback through the program
// that opens web pages (its open command with a quoted, a bare or no "%1"), and the banner's
// image link, which reports nothing when nothing opens.
#include "controls/LinkTarget.h"
#include "controls/ImageHyperLink.h"
#include "platform/win/Automation.h"
#include "tests/controls/LinkTestSupport.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/util/GuiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace automation = winplat::automation;

namespace
{

using Args = std::vector<std::string>;

class LinkTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        automation::SetMessageBoxHandler(
            [this](const automation::MessageBoxRecord&)
            {
                ++boxes;
                return IDOK;
            });
    }
    void TearDown() override { automation::SetMessageBoxHandler({}); }

    qmfake::FakeDesktop desktop;
    int boxes = 0;
};

TEST_F(LinkTargetTest, TheDesktopsHandlerForTheSchemeOpensTheTarget)
{
    desktop.AddApplication("mail.desktop", "fake-open --compose %u", {"x-scheme-handler/mailto"});
    desktop.AddApplication("html.desktop", "fake-open --html %u", {"text/html"});
    const int code = OpenLinkTarget(_T("mailto:support@example.com"));
    EXPECT_GT(code, 32);
    ASSERT_TRUE(desktop.WaitForStarts(1));
    EXPECT_EQ(desktop.Starts()[0], (Args{"--compose", "mailto:support@example.com"}));
    EXPECT_FALSE(guitest::WaitUntil([&] { return desktop.Starts().size() > 1; },
                                    std::chrono::milliseconds(300)))
        << "the fallback does not run after the shell opened the target";
}

struct FallbackCase
{
    const char* name;
    const char* exec; // of the desktop's program for web pages
    const char16_t* registryCommand;
    Args started;
};

class FallbackTest : public LinkTargetTest, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(FallbackTest, TheWebPageProgramGetsTheTargetInPlaceOfItsPlaceholder)
{
    const FallbackCase& c = GetParam();
    desktop.AddApplication("browser.desktop", c.exec, {"text/html"});
    desktop.SetDefault("text/html", "browser.desktop");

    // What the fallback reads: the web page type's program and its open command.
    WCHAR value[520] = {};
    LONG size = sizeof(value);
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, _T(".htm"), value, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(value), u"browser.desktop");
    size = sizeof(value);
    ASSERT_EQ(
        RegQueryValue(HKEY_CLASSES_ROOT, _T("browser.desktop\\shell\\open\\command"), value, &size),
        ERROR_SUCCESS);
    const std::u16string program = u"\"" + winplat::FromUtf8(desktop.BinDir()) + u"/fake-open\"";
    EXPECT_EQ(std::u16string(value), program + c.registryCommand);

    // No program for "mailto:" on this desktop: the shell fails and the fallback runs.
    const int code = OpenLinkTarget(_T("mailto:sales@example.com"));
    EXPECT_GT(code, 32);
    ASSERT_TRUE(desktop.WaitForStarts(1));
    EXPECT_EQ(desktop.Starts()[0], c.started);
}

INSTANTIATE_TEST_SUITE_P(
    OpenCommands, FallbackTest,
    ::testing::Values(
        FallbackCase{"QuotedPlaceholder", "fake-open %u", u" \"%1\"", {"mailto:sales@example.com"}},
        FallbackCase{"QuotedPlaceholderWithMoreAfterIt",
                     "fake-open --new %u --private",
                     u" --new \"%1\" --private",
                     {"--new", "mailto:sales@example.com"}},
        FallbackCase{"BarePlaceholder",
                     "fake-open --url=%u",
                     u" --url=%1",
                     {"--url=", "mailto:sales@example.com"}},
        FallbackCase{"NoPlaceholder",
                     "fake-open --new-window",
                     u" --new-window",
                     {"--new-window", "mailto:sales@example.com"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTargetTest, WithNoProgramAtAllTheShellsCodeIsReturned)
{
    EXPECT_EQ(OpenLinkTarget(_T("mailto:sales@example.com")), SE_ERR_NOASSOC);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, _T(".htm"), 0, KEY_QUERY_VALUE, &key),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    // A web page program whose command cannot run: the fallback's code comes back.
    desktop.AddApplication("gone.desktop", "fake-open %u", {"text/html"});
    ::setenv("PATH", "/usr/bin:/bin", 1); // the program is no longer found: not launchable
    EXPECT_EQ(OpenLinkTarget(_T("mailto:sales@example.com")), SE_ERR_NOASSOC);
    EXPECT_TRUE(desktop.Starts().empty());
    EXPECT_EQ(boxes, 0);
}

class ProbeImageLink : public CImageHyperLink
{
public:
    using CImageHyperLink::m_hHandCursor;
    using CImageHyperLink::m_strTarget;
};

TEST_F(LinkTargetTest, BannerOpensWithTheDesktopAndStaysSilentWhenNothingOpens)
{
    linktest::Host host;
    ProbeImageLink banner;
    ASSERT_TRUE(banner.SubclassWindow(host.Add(u"", SS_BITMAP, {0, 0, 300, 50})));
    EXPECT_TRUE(banner.GetStyle() & SS_NOTIFY);
    EXPECT_NE(banner.m_hHandCursor, nullptr);
    banner.SetTargetUrl(_T("http://www.example.com/quillmere.html"));
    const unsigned beeps = automation::BeepCount();

    ASSERT_TRUE(automation::Click(banner));
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(automation::BeepCount(), beeps);

    desktop.AddApplication("browser.desktop", "fake-open %u", {"x-scheme-handler/http"});
    ASSERT_TRUE(automation::Click(banner));
    ASSERT_TRUE(desktop.WaitForStarts(1));
    EXPECT_EQ(desktop.Starts()[0], Args{"http://www.example.com/quillmere.html"});
    EXPECT_EQ(boxes, 0);
}

} // namespace
