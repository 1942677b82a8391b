#include "platform/base/IniFile.h"

#include <fstream>
#include <sstream>

namespace winplat
{

namespace
{

std::string_view Trim(std::string_view s)
{
    constexpr std::string_view blanks = " \t\r";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool IsComment(std::string_view line, IniRules::Comments comments)
{
    return line.front() == '#' ||
           (comments == IniRules::Comments::HashOrSemicolon && line.front() == ';');
}

} // namespace

IniFile IniFile::Parse(std::string_view text, const IniRules& rules)
{
    IniFile file;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || IsComment(line, rules.comments))
            continue;
        if (line.front() == '[')
        {
            if (line.size() >= 2 && line.back() == ']')
            {
                file.m_groups.push_back({std::string(line.substr(1, line.size() - 2)), {}});
                continue;
            }
            if (rules.openHeader == IniRules::OpenHeader::EndsTheGroup)
            {
                file.m_groups.push_back({std::nullopt, {}});
                continue;
            }
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (file.m_groups.empty())
            file.m_groups.push_back({std::nullopt, {}});
        file.m_groups.back().entries.push_back(
            {std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
    return file;
}

std::optional<IniFile> IniFile::Read(const std::string& path, const IniRules& rules)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), rules);
}

std::vector<std::string> SplitIniList(std::string_view value)
{
    std::vector<std::string> items;
    while (!value.empty())
    {
        const size_t end = value.find(';');
        const std::string_view item = Trim(value.substr(0, end));
        if (!item.empty())
            items.emplace_back(item);
        value = end == std::string_view::npos ? std::string_view{} : value.substr(end + 1);
    }
    return items;
}

} // namespace winplat
