#include "platform/win/WebBrowser.h"

#include "platform/win/DesktopEntry.h"

#include <algorithm>
#include <cstdlib>

namespace winplat
{

namespace
{

enum class Screen
{
    Graphical,
    Text, // a program for a terminal
};

struct KnownBrowser
{
    const char* program;
    Screen screen;
};

// The browsers xdg-open tries when BROWSER is not set and there is a display, in its order (as
// its runs show it; its manual page names none): x-www-browser, firefox, mozilla, epiphany,
// konqueror, chromium-browser, google-chrome, then the text browsers links2, links, lynx, w3m.
constexpr KnownBrowser kKnownBrowsers[] = {
    {"x-www-browser", Screen::Graphical},
    {"firefox", Screen::Graphical},
    {"mozilla", Screen::Graphical},
    {"epiphany", Screen::Graphical},
    {"konqueror", Screen::Graphical},
    {"chromium-browser", Screen::Graphical},
    {"google-chrome", Screen::Graphical},
    {"links2", Screen::Text},
    {"links", Screen::Text},
    {"lynx", Screen::Text},
    {"w3m", Screen::Text},
};

// One word of a BROWSER command with "%s" and "%%" replaced.
std::string ExpandBrowserWord(std::string_view word, const std::string& url, bool& namedUrl)
{
    std::string out;
    for (size_t i = 0; i < word.size(); ++i)
    {
        if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == 's')
        {
            out += url;
            namedUrl = true;
            ++i;
        }
        else if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%')
        {
            out += '%';
            ++i;
        }
        else
            out += word[i];
    }
    return out;
}

} // namespace

std::vector<std::vector<std::string>> BrowserVariableCommands(std::string_view value,
                                                              const std::string& url)
{
    std::vector<std::vector<std::string>> commands;
    size_t from = 0;
    while (from <= value.size())
    {
        const size_t colon = std::min(value.find(':', from), value.size());
        const std::string_view part = value.substr(from, colon - from);
        from = colon + 1;
        std::vector<std::string> command;
        bool namedUrl = false;
        size_t at = 0;
        while (at < part.size())
        {
            const size_t start = part.find_first_not_of(" \t", at);
            if (start == std::string_view::npos)
                break;
            const size_t end = std::min(part.find_first_of(" \t", start), part.size());
            command.push_back(ExpandBrowserWord(part.substr(start, end - start), url, namedUrl));
            at = end;
        }
        if (command.empty())
            continue;
        if (!namedUrl)
            command.push_back(url);
        commands.push_back(std::move(command));
    }
    return commands;
}

std::optional<std::vector<std::string>> WebBrowserCommand(const std::string& url)
{
    // The user's own list replaces the built-in one, as in xdg-open: when none of its programs
    // is installed there is no browser. An empty BROWSER counts as unset.
    if (const char* browser = std::getenv("BROWSER"); browser != nullptr && *browser != 0)
    {
        for (auto& command : BrowserVariableCommands(browser, url))
        {
            std::string program = FindProgram(command.front());
            if (program.empty())
                continue;
            command.front() = std::move(program);
            return command;
        }
        return std::nullopt;
    }
    for (const KnownBrowser& known : kKnownBrowsers)
    {
        std::string program = FindProgram(known.program);
        if (program.empty())
            continue;
        std::vector<std::string> command{std::move(program), url};
        if (known.screen == Screen::Graphical)
            return command;
        if (auto inTerminal = InTerminal(std::move(command)))
            return inTerminal;
    }
    return std::nullopt;
}

} // namespace winplat
