// The INI-style files the layer reads: "[group]" header lines, "key=value" lines, comments and
// blank lines. What they share is read here, in file order and with every repeat kept; each file
// type puts its own rules on top: the configuration's case-insensitive sections and first-wins
// keys, the desktop entries' locale keys and escapes, mimeapps.list's lists.
//
// Every line is read without the blanks around it (spaces, tabs, and the CR of a CR LF line
// end). A line starting with '#' is a comment; a line of "[" ... "]" is a header; any other line
// with a '=' is an entry, its key and value without the blanks around them (the key may be
// empty); the rest is skipped. Bytes are kept as they are, valid UTF-8 or not.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winplat
{

struct IniRules
{
    enum class Comments
    {
        Hash,            // '#' only: ';' may start a key
        HashOrSemicolon, // '#' and ';'
    };
    // A line that starts with '[' and does not end with ']'.
    enum class OpenHeader
    {
        EndsTheGroup, // a header naming no group: the entries after it belong to none
        IsALine,      // an ordinary line, an entry when it has a '='
    };
    Comments comments = Comments::Hash;
    OpenHeader openHeader = OpenHeader::EndsTheGroup;
};

struct IniEntry
{
    std::string key;
    std::string value;
};

struct IniGroup
{
    // What stands between the brackets, as written. None for the entries before the first
    // header, and for those after a header that names no group.
    std::optional<std::string> name;
    std::vector<IniEntry> entries;
};

class IniFile final
{
public:
    static IniFile Parse(std::string_view text, const IniRules& rules);
    // nullopt when the file cannot be opened.
    static std::optional<IniFile> Read(const std::string& path, const IniRules& rules);

    // In file order; a group named twice appears twice. Not of a temporary, which a range-for
    // over the groups would outlive.
    const std::vector<IniGroup>& Groups() const& noexcept { return m_groups; }
    const std::vector<IniGroup>& Groups() const&& = delete;

private:
    std::vector<IniGroup> m_groups;
};

// A value that holds a list separated by ';' (desktop entries, mimeapps.list): the items
// without the blanks around them, empty ones left out.
std::vector<std::string> SplitIniList(std::string_view value);

} // namespace winplat
