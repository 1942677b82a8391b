#include "platform/win/DesktopApps.h"

#include "platform/base/IniFile.h"
#include "platform/base/XdgFolders.h"
#include "platform/win/WebBrowser.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace winplat
{

namespace
{

std::string Env(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::string(value) : fallback;
}

// The desktops named by XDG_CURRENT_DESKTOP, lower case, for "$desktop-mimeapps.list".
std::vector<std::string> CurrentDesktops()
{
    std::vector<std::string> names;
    std::istringstream in(Env("XDG_CURRENT_DESKTOP", ""));
    std::string name;
    while (std::getline(in, name, ':'))
    {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// The mimeapps.list files in precedence order.
std::vector<std::string> MimeAppsLists()
{
    std::vector<std::string> files;
    auto add = [&](const std::string& dir)
    {
        for (const auto& desktop : CurrentDesktops())
            files.push_back(dir + "/" + desktop + "-mimeapps.list");
        files.push_back(dir + "/mimeapps.list");
    };
    const XdgFolders xdg = XdgFolders::Current();
    for (const auto& dir : xdg.ConfigSearchPath())
        add(dir);
    for (const auto& dir : xdg.DataSearchPath())
    {
        add(dir + "/applications");
        files.push_back(dir + "/applications/defaults.list"); // the older name
    }
    return files;
}

// The lists of each group by key; a repeated key or group overrides what came before.
using Groups = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

Groups ReadMimeApps(const std::string& file)
{
    // ';' may start a key (a MIME type), and a line starting with '[' is always a header.
    constexpr IniRules rules{IniRules::Comments::Hash, IniRules::OpenHeader::EndsTheGroup};
    Groups groups;
    const std::optional<IniFile> ini = IniFile::Read(file, rules);
    if (!ini)
        return groups;
    for (const IniGroup& group : ini->Groups())
    {
        if (!group.name)
            continue;
        for (const auto& [key, value] : group.entries)
            groups[*group.name][key] = SplitIniList(value);
    }
    return groups;
}

const std::vector<std::string>& Lookup(const Groups& groups, const char* group,
                                       const std::string& mimeType)
{
    static const std::vector<std::string> none;
    auto g = groups.find(group);
    if (g == groups.end())
        return none;
    auto it = g->second.find(mimeType);
    return it == g->second.end() ? none : it->second;
}

// Every installed entry that declares the type, by data directory, then by id.
std::vector<DesktopEntry> EntriesDeclaring(const std::string& mimeType)
{
    std::vector<DesktopEntry> found;
    std::set<std::string> seen; // an id in an earlier directory hides later ones
    for (const auto& dir : XdgFolders::Current().DataSearchPath())
    {
        const std::filesystem::path apps = std::filesystem::path(dir) / "applications";
        std::error_code ec;
        if (!std::filesystem::is_directory(apps, ec))
            continue;
        std::vector<std::pair<std::string, std::string>> files;
        for (auto it = std::filesystem::recursive_directory_iterator(apps, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        {
            if (it->path().extension() != ".desktop")
                continue;
            std::string id = std::filesystem::relative(it->path(), apps, ec).string();
            std::replace(id.begin(), id.end(), '/', '-');
            files.emplace_back(id, it->path().string());
        }
        std::sort(files.begin(), files.end());
        for (const auto& [id, path] : files)
        {
            if (!seen.insert(id).second)
                continue;
            auto entry = ReadDesktopEntry(path, id);
            if (entry && std::find(entry->mimeTypes.begin(), entry->mimeTypes.end(), mimeType) !=
                             entry->mimeTypes.end())
                found.push_back(*entry);
        }
    }
    return found;
}

} // namespace

std::optional<DesktopEntry> AssociatedApplication(const std::string& mimeType)
{
    std::set<std::string> removed;
    std::vector<std::string> added;
    for (const auto& file : MimeAppsLists())
    {
        const Groups groups = ReadMimeApps(file);
        for (const auto& id : Lookup(groups, "Default Applications", mimeType))
        {
            if (removed.count(id) != 0)
                continue;
            if (auto entry = FindDesktopEntry(id); entry && IsLaunchable(*entry))
                return entry;
        }
        for (const auto& id : Lookup(groups, "Added Associations", mimeType))
            if (removed.count(id) == 0)
                added.push_back(id);
        for (const auto& id : Lookup(groups, "Removed Associations", mimeType))
            removed.insert(id);
    }
    for (const auto& id : added)
        if (auto entry = FindDesktopEntry(id); entry && IsLaunchable(*entry))
            return entry;
    for (auto& entry : EntriesDeclaring(mimeType))
        if (removed.count(entry.id) == 0 && IsLaunchable(entry))
            return entry;
    return std::nullopt;
}

std::optional<DesktopEntry> FindDesktopEntry(const std::string& id)
{
    if (id.empty() || id.find('/') != std::string::npos)
        return std::nullopt;
    for (const auto& dir : XdgFolders::Current().DataSearchPath())
    {
        const std::string path = dir + "/applications/" + id;
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            return ReadDesktopEntry(path, id);
        // "vendor-app.desktop" may live in applications/vendor/app.desktop.
        for (auto dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1))
        {
            std::string nested = id;
            nested[dash] = '/';
            const std::string nestedPath = dir + "/applications/" + nested;
            if (std::filesystem::is_regular_file(nestedPath, ec))
                return ReadDesktopEntry(nestedPath, id);
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DefaultApplicationFor(const std::string& mimeType)
{
    if (auto entry = AssociatedApplication(mimeType))
        return entry;
    if (mimeType.rfind("x-scheme-handler/", 0) == 0)
        return std::nullopt;
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(QString::fromStdString(mimeType));
    if (!type.isValid())
        return std::nullopt;
    for (const QString& parent : type.allAncestors())
        if (auto entry = AssociatedApplication(parent.toStdString()))
            return entry;
    return std::nullopt;
}

std::optional<std::vector<std::string>> CommandForUrl(const std::string& url,
                                                      const std::string& scheme)
{
    if (auto app = AssociatedApplication("x-scheme-handler/" + scheme))
        return CommandFor(*app, url, "");
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    if (auto app = AssociatedApplication("text/html"))
        return CommandFor(*app, url, "");
    return WebBrowserCommand(url);
}

} // namespace winplat
