// The report writer on any list texts: what it writes is what it promises. Each character is
// one byte (U+0001 to U+00FF as itself, any other as "?", a surrogate pair being one
// character), each line ends in CR LF, the count of "?" it reports is the count written, and
// the three reports of a run hold their lists in order.
#include "cli/ReportFiles.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "res/ProductInfo.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

struct Expected
{
    std::string bytes;
    unsigned long long unrepresentable = 0;
};

void AddLine(Expected& e, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == u'\n')
            e.bytes += "\r\n";
        else if (c <= 0xFF)
            e.bytes += static_cast<char>(c);
        else
        {
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                ++i;
            e.bytes += '?';
            ++e.unrepresentable;
        }
    }
    e.bytes += "\r\n";
}

Expected ExpectedReport(std::u16string_view heading, const std::vector<std::u16string>& items)
{
    Expected e;
    AddLine(e, heading);
    for (const std::u16string& item : items)
        AddLine(e, item);
    return e;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two header lines, then the rest, which must be the expected lines.
void CheckReport(const std::string& bytes, const Expected& expected)
{
    const std::string maker = "SOFTWARE    :" + winplat::ToUtf8(QM_COMPANY_NAME) + "\r\n";
    FUZZ_CHECK(bytes.compare(0, maker.size(), maker) == 0);
    const std::string stamp = "Creation Date\\Time   :";
    const size_t second = maker.size();
    FUZZ_CHECK(bytes.compare(second, stamp.size(), stamp) == 0);
    // dd/mm/yyyy hh:mm:ss
    const std::string shape = "00/00/0000 00:00:00\r\n";
    const size_t date = second + stamp.size();
    FUZZ_CHECK(bytes.size() >= date + shape.size());
    for (size_t k = 0; k < shape.size(); ++k)
    {
        const char c = bytes[date + k];
        FUZZ_CHECK(shape[k] == '0' ? (c >= '0' && c <= '9') : c == shape[k]);
    }
    FUZZ_CHECK(bytes.substr(date + shape.size()) == expected.bytes);
}

std::vector<std::u16string> Items(const std::u16string& text)
{
    std::vector<std::u16string> items(1);
    for (char16_t c : text)
    {
        if (c == 0)
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

CStringArray ToArray(const std::vector<std::u16string>& items)
{
    CStringArray a;
    for (const std::u16string& item : items)
        a.Add(CString(item));
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.Byte();
    std::vector<std::u16string> items = Items(in.Utf16Rest());
    const std::string dir = qmfuzz::FuzzScratch::Dir();

    if ((mode & 1) == 0)
    {
        // One list, its heading the first text.
        const std::u16string heading = items.front();
        items.erase(items.begin());
        const std::string path = dir + "/list.csv";
        CString error;
        ULONGLONG unrepresentable = 0;
        FUZZ_CHECK(WriteListFile(CString(winplat::FromUtf8(path)), heading.c_str(), ToArray(items),
                                 error, &unrepresentable));
        const Expected expected = ExpectedReport(heading, items);
        CheckReport(ReadFile(path), expected);
        FUZZ_CHECK(unrepresentable == expected.unrepresentable);
        return 0;
    }

    // The three reports of a run, the texts dealt out by the input's byte.
    std::vector<std::u16string> lists[3];
    for (size_t i = 0; i < items.size(); ++i)
        lists[(mode >> 1) % 3 == 0 ? i % 3 : (i * (mode >> 1)) % 3].push_back(items[i]);
    const std::string reports = dir + "/reports";
    std::filesystem::create_directories(reports);
    CReportFiles files(reports);
    std::string error;
    FUZZ_CHECK(files.Write(ToArray(lists[0]), ToArray(lists[1]), ToArray(lists[2]), error));
    FUZZ_CHECK(files.Commit(error));
    const char* names[3] = {"/ost.csv", "/non-ost.csv", "/errors.csv"};
    const std::u16string headings[3] = {u"ExchangeDN", u"ExchangeDN", u"ExchangeDN -Error"};
    size_t warned = 0;
    for (int k = 0; k < 3; ++k)
    {
        const Expected expected = ExpectedReport(headings[k], lists[k]);
        CheckReport(ReadFile(reports + names[k]), expected);
        warned += expected.unrepresentable > 0 ? 1 : 0;
    }
    FUZZ_CHECK(files.Warnings().size() == warned);
    // Nothing but the three reports is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(reports))
        ++entries;
    FUZZ_CHECK(entries == 3);
    return 0;
}
