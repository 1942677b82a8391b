#include "platform/base/PlatformConfig.h"

#include "platform/base/Diagnostics.h"
#include "platform/base/HomeDirectory.h"
#include "platform/base/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace winplat
{

namespace
{

std::string_view TrimView(std::string_view s)
{
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// "[exchange  EXCH01]" and "[exchange EXCH01]" name the same section: the name in lower case,
// its runs of blanks made one space.
std::string SectionName(std::string_view header)
{
    std::string name;
    bool space = false;
    for (char c : TrimView(header))
    {
        if (c == ' ' || c == '\t')
        {
            space = true;
            continue;
        }
        if (space && !name.empty())
            name += ' ';
        space = false;
        name += c;
    }
    return ToLowerAscii(name);
}

struct CacheKey
{
    std::string path;
    long long mtimeNs = -1;
    long long ctimeNs = -1;
    long long size = -1;
    unsigned long long inode = 0;
    bool operator==(const CacheKey&) const = default;
};

long long Nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// File times move in clock ticks, and a copy can bring its own modification time: a file
// changed within a second of being read may have changed again since with the same times and
// size. Such a file is read again until it has been left alone that long.
constexpr long long kSettledNs = 1000000000LL;

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

std::string ToLowerAscii(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string PlatformConfig::Path()
{
    if (const char* p = std::getenv("WINPLAT_CONFIG"); p && *p)
        return p;
    const std::string base = ConfigHome();
    // Without any home there is no configuration: a name that no file has.
    return base.empty() ? std::string() : base + "/winplat/config.ini";
}

PlatformConfig PlatformConfig::Parse(std::string_view text)
{
    constexpr IniRules rules{IniRules::Comments::HashOrSemicolon, IniRules::OpenHeader::IsALine};
    const IniFile file = IniFile::Parse(text, rules);
    PlatformConfig cfg;
    for (const IniGroup& group : file.Groups())
    {
        // A repeated section goes on where the first left off; so do the lines before any
        // section header and those under "[]".
        std::vector<Entry>& entries = cfg.m_sections[group.name ? SectionName(*group.name) : ""];
        for (const IniEntry& entry : group.entries)
            entries.push_back({entry.key, entry.value});
    }
    return cfg;
}

std::shared_ptr<const PlatformConfig> PlatformConfig::Current()
{
    static std::mutex mutex;
    static CacheKey cachedKey;
    static std::shared_ptr<const PlatformConfig> cached;

    static long long cachedReadNs = 0;

    CacheKey key{Path()};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st
    {
    };
    if (::stat(key.path.c_str(), &st) == 0)
    {
        key.mtimeNs = Nanoseconds(st.st_mtim);
        key.ctimeNs = Nanoseconds(st.st_ctim);
        key.size = static_cast<long long>(st.st_size);
        key.inode = static_cast<unsigned long long>(st.st_ino);
    }
    std::lock_guard lock(mutex);
    if (cached && key == cachedKey && key.ctimeNs + kSettledNs < cachedReadNs)
        return cached;
    std::string text;
    if (key.size >= 0)
    {
        std::ifstream f(key.path, std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        text = ss.str();
    }
    cached = std::make_shared<const PlatformConfig>(Parse(text));
    cachedKey = key;
    cachedReadNs = Nanoseconds(now);
    return cached;
}

std::optional<std::string> PlatformConfig::Get(std::string_view section, std::string_view key) const
{
    auto it = m_sections.find(ToLowerAscii(section));
    if (it == m_sections.end())
        return std::nullopt;
    for (const Entry& e : it->second)
    {
        if (EqualsNoCase(e.key, key))
            return e.value;
    }
    return std::nullopt;
}

std::string PlatformConfig::GetOr(std::string_view section, std::string_view key,
                                  std::string_view def) const
{
    auto v = Get(section, key);
    return v ? *v : std::string(def);
}

int PlatformConfig::GetInt(std::string_view section, std::string_view key, int def, int min,
                           int max) const
{
    const std::optional<std::string> raw = Get(section, key);
    if (!raw)
        return def;
    const std::string_view text = TrimView(*raw);
    const std::string where =
        "[" + std::string(section) + "] " + std::string(key) + " = \"" + std::string(text) + "\"";
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
    {
        DiagnoseF("configuration", nullptr, "%s is not a number; using %d", where.c_str(), def);
        return def;
    }
    if (value < min || value > max)
    {
        const int bound = value < min ? min : max;
        DiagnoseF("configuration", nullptr, "%s is outside %d to %d; using %d", where.c_str(), min,
                  max, bound);
        return bound;
    }
    return static_cast<int>(value);
}

std::vector<std::string> PlatformConfig::GetAll(std::string_view section,
                                                std::string_view key) const
{
    std::vector<std::string> out;
    auto it = m_sections.find(ToLowerAscii(section));
    if (it == m_sections.end())
        return out;
    for (const Entry& e : it->second)
    {
        if (EqualsNoCase(e.key, key))
            out.push_back(e.value);
    }
    return out;
}

std::vector<std::string> PlatformConfig::GetList(std::string_view section,
                                                 std::string_view key) const
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : GetOr(section, key, ""))
    {
        if (c == ',' || c == ' ' || c == '\t')
        {
            if (!cur.empty())
                out.push_back(std::move(cur));
            cur.clear();
        }
        else
        {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}

std::vector<std::string> PlatformConfig::Keys(std::string_view section) const
{
    std::vector<std::string> out;
    auto it = m_sections.find(ToLowerAscii(section));
    if (it != m_sections.end())
    {
        for (const Entry& e : it->second)
            out.push_back(e.key);
    }
    return out;
}

} // namespace winplat
