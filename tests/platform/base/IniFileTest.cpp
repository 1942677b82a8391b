// The one reader of INI-style files: groups, keys and values in file order, with each file
// type's choices about ';' comments and "[" lines that do not close.
#include "platform/base/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using winplat::IniFile;
using winplat::IniRules;

namespace
{

// One line per header ("[name]", "*" for no group) and per entry ("<key>=<value>").
std::string Dump(const IniFile& file)
{
    // Dump prints each group's header and then its entries in order, so a single string comparison
    // checks names, values, grouping and order together. Any extra or missing group makes the
    // strings differ.
    std::string out;
    for (const winplat::IniGroup& group : file.Groups())
    {
        // An absent name prints "*", while a present but empty name prints "[]". This keeps
        // entries before any header, or after an open header under kDesktop, apart from an "[]"
        // header (see EmptyHeader).
        out += group.name ? "[" + *group.name + "]\n" : "*\n";
        for (const winplat::IniEntry& entry : group.entries)
            out += "<" + entry.key + ">=<" + entry.value + ">\n";
    }
    return out;
}

// With kDesktop only '#' starts a comment, so ";k=v" is an entry with key ";k". A "[" line that
// does not close ends the current group and starts an unnamed one.
constexpr IniRules kDesktop{IniRules::Comments::Hash, IniRules::OpenHeader::EndsTheGroup};
// With kConfig, '#' or ';' starts a comment. An unclosed "[" line is read as an ordinary line, so
// "[broken=x" becomes key "[broken" with value "x", and a lone "[" has no '=' and is skipped.
constexpr IniRules kConfig{IniRules::Comments::HashOrSemicolon, IniRules::OpenHeader::IsALine};

struct IniCase
{
    const char* name;
    std::string text;
    IniRules rules;
    // Expected output in Dump's format. An empty string means Parse returned no groups at all.
    std::string groups; // as Dump writes them
};

class IniFileTest : public testing::TestWithParam<IniCase>
{
};

TEST_P(IniFileTest, Reads)
{
    const IniCase& c = GetParam();
    // Parse works on text already in memory; Read is checked separately to yield the same result
    // from a file.
    EXPECT_EQ(Dump(IniFile::Parse(c.text, c.rules)), c.groups);
}

// NulKept passes explicit lengths (10 and 14) because constructing from a plain literal would stop
// at the '\0'. CrInsideAValueKept shows only a '\r' right before the line end is dropped, and
// TextAfterHeaderEndsTheGroup shows "[g] x" counts as an open header under kDesktop.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniFileTest,
    testing::Values(
        IniCase{"GroupAndEntry", "[g]\nk=v\n", kDesktop, "[g]\n<k>=<v>\n"},
        IniCase{"Empty", "", kConfig, ""},
        IniCase{"NoFinalLineEnd", "[g]\nk=v", kDesktop, "[g]\n<k>=<v>\n"},
        IniCase{"BlanksAroundLinesKeysAndValues", "  [g] \t\n\t k \t=  a b  \n", kDesktop,
                "[g]\n<k>=<a b>\n"},
        IniCase{"CrLfLineEnds", "[g]\r\nk=v\r\n\r\n", kConfig, "[g]\n<k>=<v>\n"},
        IniCase{"CrInsideAValueKept", "[g]\nk=a\rb\r\n", kDesktop, "[g]\n<k>=<a\rb>\n"},
        IniCase{"BlankLines", "\n \t\n[g]\n\n\r\nk=v\n\n", kDesktop, "[g]\n<k>=<v>\n"},
        IniCase{"HashComments", "# top\n[g]\n  # k=v\nk=v # not a comment\n", kDesktop,
                "[g]\n<k>=<v # not a comment>\n"},
        IniCase{"SemicolonStartsAKey", "[g]\n;k=v\n", kDesktop, "[g]\n<;k>=<v>\n"},
        IniCase{"SemicolonComment", "[g]\n ;k=v\n", kConfig, "[g]\n"},
        IniCase{"LineWithoutEqualsSkipped", "[g]\njust words\nk=v\n", kConfig, "[g]\n<k>=<v>\n"},
        IniCase{"FirstEqualsSplits", "[g]\nk = a=b\n", kDesktop, "[g]\n<k>=<a=b>\n"},
        IniCase{"EmptyKeyAndValue", "[g]\n=\n k = \n", kDesktop, "[g]\n<>=<>\n<k>=<>\n"},
        IniCase{"LocaleKeyIsAKey", "[g]\nName[de] = Name\n", kDesktop, "[g]\n<Name[de]>=<Name>\n"},
        IniCase{"EntriesBeforeAnyGroup", "a=1\n[g]\nb=2\n", kConfig, "*\n<a>=<1>\n[g]\n<b>=<2>\n"},
        IniCase{"RepeatedKeysKept", "[g]\nk=1\nk=2\n", kDesktop, "[g]\n<k>=<1>\n<k>=<2>\n"},
        IniCase{"RepeatedGroupsKept", "[g]\nk=1\n[h]\n[g]\nk=2\n", kConfig,
                "[g]\n<k>=<1>\n[h]\n[g]\n<k>=<2>\n"},
        IniCase{"HeaderAsWritten", "[ exchange  EXCH01 ]\n", kConfig, "[ exchange  EXCH01 ]\n"},
        IniCase{"EmptyHeader", "[]\nk=v\n", kDesktop, "[]\n<k>=<v>\n"},
        IniCase{"OpenHeaderEndsTheGroup", "[g]\na=1\n[broken\nb=2\n", kDesktop,
                "[g]\n<a>=<1>\n*\n<b>=<2>\n"},
        IniCase{"TextAfterHeaderEndsTheGroup", "[g]\n[g] x\nb=2\n", kDesktop, "[g]\n*\n<b>=<2>\n"},
        IniCase{"OpenHeaderIsALine", "[g]\na=1\n[broken=x\nb=2\n", kConfig,
                "[g]\n<a>=<1>\n<[broken>=<x>\n<b>=<2>\n"},
        IniCase{"LoneBracketEndsTheGroup", "[g]\n[\nk=v\n", kDesktop, "[g]\n*\n<k>=<v>\n"},
        IniCase{"LoneBracketIsALine", "[g]\n[\nk=v\n", kConfig, "[g]\n<k>=<v>\n"},
        IniCase{"InvalidUtf8Kept", "[g\xff]\nk\xfe=\xc3(\n", kDesktop,
                "[g\xff]\n<k\xfe>=<\xc3(>\n"},
        IniCase{"NulKept", std::string("[g]\nk=a\0b\n", 10), kDesktop,
                std::string("[g]\n<k>=<a\0b>\n", 14)}),
    [](const testing::TestParamInfo<IniCase>& i) { return i.param.name; });

struct ListCase
{
    const char* name;
    std::string value;
    std::vector<std::string> items;
};

class IniListTest : public testing::TestWithParam<ListCase>
{
};

TEST_P(IniListTest, Splits)
{
    // SplitIniList splits on ';', trims blanks including tab and '\r', and drops empty items. For
    // example, " a ;; \t;b\r;" gives "a" and "b", and ";;" or "" give an empty list.
    EXPECT_EQ(winplat::SplitIniList(GetParam().value), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniListTest,
    testing::Values(ListCase{"Two", "text/html;text/plain", {"text/html", "text/plain"}},
                    ListCase{"FinalSemicolon", "a.desktop;", {"a.desktop"}},
                    ListCase{"BlanksAndEmptyItems", " a ;; \t;b\r;", {"a", "b"}},
                    ListCase{"OnlySemicolons", ";;", {}}, ListCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<ListCase>& i) { return i.param.name; });

TEST(IniFile, ReadsAFileAsItsTextAndNothingForAMissingOne)
{
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char dir[] = "/tmp/winplat-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/file.ini";
    const std::string text = "[g]\r\nk = v\r\n[h\n;x=1\n";
    // Binary mode writes the CRLF pairs unchanged, so the file holds exactly the text that Parse
    // is given.
    std::ofstream(path, std::ios::binary) << text;

    const auto file = IniFile::Read(path, kDesktop);
    ASSERT_TRUE(file.has_value());
    // Read must agree with Parse on the same text. The next check pins the result: "[h" ends the
    // group under kDesktop and ";x=1" is an entry with key ";x".
    EXPECT_EQ(Dump(*file), Dump(IniFile::Parse(text, kDesktop)));
    EXPECT_EQ(Dump(*file), "[g]\n<k>=<v>\n*\n<;x>=<1>\n");
    // A file that does not exist gives an empty optional, not an empty IniFile.
    EXPECT_FALSE(IniFile::Read(std::string(dir) + "/missing.ini", kDesktop).has_value());

    // The file is removed first because rmdir only removes an empty directory.
    std::remove(path.c_str());
    ::rmdir(dir);
}

} // namespace
