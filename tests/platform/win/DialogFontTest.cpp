// The dialog font: the faces templates name become an installed family whose base units are
// those the templates are laid out for, the configuration can name others, and a dialog still
// lays out when none of them is installed.
#include "platform/base/PlatformConfig.h"
#include "platform/win/Dialog.h"
#include "platform/win/DialogFace.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"
#include "tests/util/StderrCapture.h"
#include "tests/util/TempDir.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// The families that measure 6 x 13 at 8 points, in the order the layer prefers them.
const QString kCantarell = QStringLiteral("Cantarell");
const QString kCondensed = QStringLiteral("DejaVu Sans Condensed");
constexpr const char* kNotInstalled =
    "neither Cantarell nor DejaVu Sans Condensed is installed (Debian: fonts-cantarell, "
    "fonts-dejavu-extra)";

// The first of them that is installed; empty when none is.
QString Chosen()
{
    for (const QString& family : {kCantarell, kCondensed})
        if (QFontDatabase::hasFamily(family))
            return family;
    return {};
}
constexpr UINT IDD_FONT = 910;
constexpr int IDC_NAME = 911;

// The main window's proportions: 353 x 364 units, and a 529-pixel picture across the top.
const winplat::ResourceTable kResources{
    {winplat::DialogTemplate{
        IDD_FONT,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        0,
        0,
        0,
        353,
        364,
        u"Font",
        u"MS Shell Dlg",
        8,
        {
            {u"Edit", u"", IDC_NAME, 92, 106, 164, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
            {u"Button", u"OK", IDOK, 284, 345, 54, 15, WS_VISIBLE | BS_DEFPUSHBUTTON},
        },
    }},
    {},
    {},
    {},
    {},
    {},
};

// A configuration file of the test's own, named by WINPLAT_CONFIG while the object lives.
class ScopedConfig final
{
public:
    explicit ScopedConfig(const std::string& text) : m_dir("qm-font-")
    {
        m_path = m_dir.Path() + "/config.ini";
        std::ofstream(m_path) << text;
        setenv("WINPLAT_CONFIG", m_path.c_str(), 1);
    }
    ~ScopedConfig() { unsetenv("WINPLAT_CONFIG"); }
    ScopedConfig(const ScopedConfig&) = delete;
    ScopedConfig& operator=(const ScopedConfig&) = delete;

private:
    qmtest::TempDir m_dir;
    std::string m_path;
};

QSize UnitsOfGetDialogBaseUnits()
{
    const LONG units = GetDialogBaseUnits();
    return QSize(LOWORD(units), HIWORD(units));
}

// The dialog's own conversions, the size it was given and where its edit control stands.
struct Layout
{
    QSize unit;     // 4 x 8 dialog units
    QSize client;   // the client area
    QSize expected; // 353 x 364 dialog units
    RECT edit;      // in client coordinates
    RECT editExpected;
};

Layout LayOutDialog()
{
    Layout out{};
    const HWND dialog =
        winplat::CreateDialogFromTemplate(*winplat::FindDialogTemplate(IDD_FONT), nullptr, {}, 0);
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr)
        return out;
    RECT unit = {0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    out.unit = QSize(unit.right, unit.bottom);
    RECT client;
    GetClientRect(dialog, &client);
    out.client = QSize(client.right, client.bottom);
    RECT size = {0, 0, 353, 364};
    MapDialogRect(dialog, &size);
    out.expected = QSize(size.right, size.bottom);
    RECT edit;
    GetWindowRect(GetDlgItem(dialog, IDC_NAME), &edit);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&edit), 2);
    out.edit = edit;
    RECT editExpected = {92, 106, 92 + 164, 106 + 14};
    MapDialogRect(dialog, &editExpected);
    out.editExpected = editExpected;
    DestroyWindow(dialog);
    return out;
}

class DialogFontTest : public ::testing::Test
{
protected:
    void SetUp() override { winplat::RegisterResources(&kResources); }
    void TearDown() override { winplat::RegisterResources(nullptr); }
};

// Every face that stands for the system's dialog font is drawn with the chosen family.
class DialogFaceName : public ::testing::TestWithParam<const char16_t*>
{
};

TEST_P(DialogFaceName, MeasuresSixByThirteenAtEightPoints)
{
    const QString chosen = Chosen();
    if (chosen.isEmpty())
        GTEST_SKIP() << kNotInstalled;
    const QFont font = winplat::DialogFont(GetParam(), 8);
    EXPECT_EQ(QFontInfo(font).family(), chosen);
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(winplat::DialogBaseUnitsOf(font), QSize(6, 13));
    const LOGFONTW lf = winplat::LogFontFromFont(font);
    EXPECT_EQ(std::u16string_view(lf.lfFaceName), chosen.toStdU16String());
    // Drawn a little condensed, also when made again from its LOGFONT (as a link underlines it).
    EXPECT_LT(font.stretch(), 100);
    const QFont again = winplat::FontFromLogFont(lf);
    EXPECT_EQ(again.stretch(), font.stretch());
    EXPECT_EQ(QFontMetrics(again).horizontalAdvance(QStringLiteral("All rights reserved.")),
              QFontMetrics(font).horizontalAdvance(QStringLiteral("All rights reserved.")));
}

INSTANTIATE_TEST_SUITE_P(Faces, DialogFaceName,
                         ::testing::Values(u"MS Shell Dlg", u"MS Shell Dlg 2", u"Tahoma",
                                           u"MS Sans Serif", u"Microsoft Sans Serif", u""));

// Each family the layer may choose measures as the dialog faces do.
class BuiltInFamily : public ::testing::TestWithParam<QString>
{
};

TEST_P(BuiltInFamily, MeasuresSixByThirteenAtElevenPixels)
{
    if (!QFontDatabase::hasFamily(GetParam()))
        GTEST_SKIP() << GetParam().toStdString() << " is not installed";
    QFont font(GetParam());
    font.setPixelSize(11);
    EXPECT_EQ(QFontInfo(font).family(), GetParam());
    EXPECT_EQ(winplat::DialogBaseUnitsOf(font), QSize(6, 13));
}

INSTANTIATE_TEST_SUITE_P(Families, BuiltInFamily, ::testing::Values(kCantarell, kCondensed),
                         [](const auto& info)
                         { return info.param.split(u' ').join(QString()).toStdString(); });

TEST_F(DialogFontTest, TemplatesLayOutInSixByThirteenPixelUnits)
{
    if (Chosen().isEmpty())
        GTEST_SKIP() << kNotInstalled;
    EXPECT_EQ(UnitsOfGetDialogBaseUnits(), QSize(6, 13));
    const Layout layout = LayOutDialog();
    EXPECT_EQ(layout.unit, QSize(6, 13));
    EXPECT_EQ(layout.client, layout.expected);
    // 353 units hold the 529-pixel picture with at most a pixel to spare.
    EXPECT_GE(layout.client.width(), 529);
    EXPECT_LE(layout.client.width(), 530);
    EXPECT_EQ(layout.edit.left, layout.editExpected.left);
    EXPECT_EQ(layout.edit.top, layout.editExpected.top);
    EXPECT_EQ(layout.edit.right, layout.editExpected.right);
    EXPECT_EQ(layout.edit.bottom, layout.editExpected.bottom);
}

TEST_F(DialogFontTest, WithoutTheConfiguredFamilyDialogsStillLayOutWithTheDesktopFont)
{
    const ScopedConfig config("[fonts]\ndialog_face = Quillmere No Such Face\n");
    qmtest::StderrCapture err;
    const QFont font = winplat::DialogFont(u"MS Shell Dlg", 8);
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(font.family(), general);
    const QSize units = winplat::DialogBaseUnitsOf(font);
    // Sane units for an 11-pixel sans-serif, whatever the desktop's face is.
    EXPECT_GE(units.width(), 4);
    EXPECT_LE(units.width(), 9);
    EXPECT_GE(units.height(), 10);
    EXPECT_LE(units.height(), 18);
    EXPECT_EQ(UnitsOfGetDialogBaseUnits(), units);

    const Layout layout = LayOutDialog();
    EXPECT_EQ(layout.unit, units);
    EXPECT_EQ(layout.client, layout.expected);
    EXPECT_GT(layout.client.width(), 0);
    EXPECT_GT(layout.client.height(), 0);
    EXPECT_EQ(layout.edit.left, layout.editExpected.left);
    EXPECT_EQ(layout.edit.bottom, layout.editExpected.bottom);
    const std::string said = err.Text();
    EXPECT_NE(said.find("fonts: dialog_face: \"Quillmere No Such Face\" is not installed"),
              std::string::npos)
        << said;
}

TEST_F(DialogFontTest, TheFirstInstalledConfiguredFamilyWins)
{
    if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "DejaVu Sans is not installed (Debian: fonts-dejavu-core)";
    const ScopedConfig config(
        "[fonts]\ndialog_face = Quillmere No Such Face\ndialog_face = DejaVu Sans\n");
    qmtest::StderrCapture err;
    const QFont font = winplat::DialogFont(u"MS Shell Dlg", 8);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    // DejaVu Sans is the wider face: the dialog follows the font it is given.
    EXPECT_EQ(winplat::DialogBaseUnitsOf(font), QSize(7, 13));
    EXPECT_EQ(LayOutDialog().unit, QSize(7, 13));
    EXPECT_EQ(err.Text(), "");
}

TEST(DialogFace, OtherFacesKeepTheirNames)
{
    // Only the dialog faces are mapped; a face a program names on purpose is asked for as is.
    for (const char16_t* face : {u"DejaVu Serif", u"Courier New", u"MS Shell Dlg Extra"})
    {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        std::u16string_view name(face);
        std::copy(name.begin(), name.end(), lf.lfFaceName);
        EXPECT_EQ(winplat::FontFromLogFont(lf).family(),
                  QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
        EXPECT_FALSE(winplat::DialogFace::IsDialogFace(name));
    }
}

struct ConfigCase
{
    const char* name;
    const char* text;
    std::vector<QString> candidates;
};

void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class DialogFaceConfig : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(DialogFaceConfig, CandidatesComeFromTheConfigurationElseTheBuiltInList)
{
    const ConfigCase& c = GetParam();
    const winplat::DialogFace face =
        winplat::DialogFace::FromConfig(winplat::PlatformConfig::Parse(c.text));
    EXPECT_EQ(face.Candidates(), c.candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFaceConfig,
    ::testing::Values(
        ConfigCase{"Empty", "", {kCantarell, kCondensed}},
        ConfigCase{"OtherSection", "[machine]\ndialog_face = Arimo\n", {kCantarell, kCondensed}},
        ConfigCase{"BlankValue", "[fonts]\ndialog_face =\n", {kCantarell, kCondensed}},
        ConfigCase{"InFileOrder",
                   "[FONTS]\nDialog_Face = Liberation Sans\n; a comment\n"
                   "dialog_face =   DejaVu Sans  \n",
                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
