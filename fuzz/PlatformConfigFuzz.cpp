// The platform configuration (an INI file). Reading it must not depend on the line ends, on
// indentation, on comment and blank lines between entries, or on the letter case of section
// names; and the configuration read from the file is the one its current text gives, even
// when a new text of the same size comes with the same modification time.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "platform/base/PlatformConfig.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using winplat::PlatformConfig;

namespace
{

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Section names to ask about: what stands between brackets on any line, and the unnamed one.
std::set<std::string> Candidates(const std::string& text)
{
    std::set<std::string> names = {"", "machine", "hosts", "directory", "messaging"};
    for (const std::string& line : Lines(text))
    {
        const size_t open = line.find('[');
        const size_t close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            names.insert(line.substr(open + 1, close - open - 1));
    }
    return names;
}

// Both configurations answer the same for every section and key there is to ask about.
bool SameAnswers(const PlatformConfig& a, const PlatformConfig& b,
                 const std::set<std::string>& sections)
{
    for (const std::string& section : sections)
    {
        const std::vector<std::string> keys = a.Keys(section);
        if (keys != b.Keys(section))
            return false;
        for (const std::string& key : keys)
        {
            if (a.Get(section, key) != b.Get(section, key) ||
                a.GetList(section, key) != b.GetList(section, key))
                return false;
        }
    }
    return true;
}

void CheckAnswers(const PlatformConfig& config, const std::set<std::string>& sections)
{
    for (const std::string& section : sections)
    {
        for (const std::string& key : config.Keys(section))
        {
            FUZZ_CHECK(config.Get(section, key).has_value());
            FUZZ_CHECK(key.empty() || (key.front() != ' ' && key.back() != ' '));
            for (const std::string& item : config.GetList(section, key))
                FUZZ_CHECK(!item.empty() && item.find_first_of(", \t") == std::string::npos);
        }
    }
}

std::string Rewrite(const std::string& text, int how)
{
    std::string out;
    for (std::string line : Lines(text))
    {
        const size_t first = line.find_first_not_of(" \t\r");
        const size_t last = line.find_last_not_of(" \t\r");
        const bool header = first != std::string::npos && line[first] == '[' && line[last] == ']';
        switch (how)
        {
        case 0:
            out += line + "\r\n";
            break;
        case 1:
            out += "\n# a comment\n \t\n" + line + "\n";
            break;
        case 2:
            out += " \t" + line + "\n";
            break;
        default:
            if (header)
                std::transform(line.begin(), line.end(), line.begin(),
                               [](char c)
                               { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
            out += line + "\n";
            break;
        }
    }
    return out;
}

// The file's text replaced by one of the same size and modification time.
void CheckFile(const std::string& text)
{
    static const std::string path = []
    {
        const std::string p = qmfuzz::FuzzScratch::Dir() + "/config.ini";
        ::setenv("WINPLAT_CONFIG", p.c_str(), 1);
        return p;
    }();
    const std::string other = [&]
    {
        std::string s = text;
        std::reverse(s.begin(), s.end());
        return s;
    }();
    for (const std::string* version : {&text, &other})
    {
        qmfuzz::FuzzScratch::Write("config.ini", *version);
        const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
        const auto current = PlatformConfig::Current();
        FUZZ_CHECK(SameAnswers(*current, PlatformConfig::Parse(*version), Candidates(*version)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::string text = in.Rest();
    const PlatformConfig config = PlatformConfig::Parse(text);
    const std::set<std::string> sections = Candidates(text);
    CheckAnswers(config, sections);
    const std::string rewritten = Rewrite(text, mode % 4);
    FUZZ_CHECK(SameAnswers(config, PlatformConfig::Parse(rewritten), Candidates(rewritten)));
    FUZZ_CHECK(SameAnswers(PlatformConfig::Parse(rewritten), config, sections));
    if ((mode & 0x80) != 0)
        CheckFile(text);
    return 0;
}
