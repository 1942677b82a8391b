#include "tests/cli/ReportCheck.h"

#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <regex>

namespace clitest
{

const char* const kReportNames[3] = {"ost.csv", "non-ost.csv", "errors.csv"};

namespace
{

// UTF-8 to the report's one byte per character: a character above U+00FF becomes "?".
std::string Latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if ((c & 0xE0) == 0xC0 && c < 0xC4) // U+0080 to U+00FF
        {
            out += static_cast<char>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            ++i;
        }
        else
        {
            out += '?';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

std::string ExpectedReport(const std::string& dateLine, const char* heading,
                           const std::vector<std::string>& items)
{
    std::string text =
        "SOFTWARE    :Vandrel Software Pvt. Ltd.\r\n" + dateLine + "\r\n" + heading + "\r\n";
    for (const std::string& item : items)
        text += Latin1(item) + "\r\n";
    return text;
}

} // namespace

std::vector<std::string> FilesIn(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str()))
    {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ExpectReports(const std::string& dir, const orggen::ExpectedLists& expected)
{
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"errors.csv", "non-ost.csv", "ost.csv"}));
    const std::vector<std::string>* lists[] = {&expected.ost, &expected.nonOst, &expected.errors};
    const char* headings[] = {"ExchangeDN", "ExchangeDN", "ExchangeDN -Error"};
    const std::regex dateLine(R"(Creation Date\\Time   :\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    for (int i = 0; i < 3; ++i)
    {
        const std::string text = qmtest::ReadWholeFile(dir + "/" + kReportNames[i]);
        const size_t first = text.find("\r\n");
        const size_t second = text.find("\r\n", first + 2);
        ASSERT_NE(second, std::string::npos) << kReportNames[i];
        const std::string date = text.substr(first + 2, second - first - 2);
        EXPECT_TRUE(std::regex_match(date, dateLine)) << date;
        EXPECT_EQ(text, ExpectedReport(date, headings[i], *lists[i])) << kReportNames[i];
    }
}

} // namespace clitest
