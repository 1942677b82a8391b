#include "tests/fakes/FakeDesktop.h"

#include "tests/util/GuiTest.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qmfake
{

namespace
{

void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

} // namespace

FakeDesktop::FakeDesktop() : m_dir("fake-desktop")
{
    const std::string root = m_dir.Path();
    m_bin = root + "/bin";
    m_log = root + "/starts.log";
    for (const char* dir : {"/data/applications", "/system-data", "/config", "/system-config"})
        std::filesystem::create_directories(root + dir);
    // The system's MIME database without the system's applications.
    std::error_code ec;
    std::filesystem::create_directory_symlink("/usr/share/mime", root + "/system-data/mime", ec);
    // One line per argument, then a line "--end--" per start; written in one go at the end.
    const std::string script = m_bin + "/fake-open";
    Write(script, "#!/bin/sh\n"
                  "out=\"\"\n"
                  "for a in \"$@\"; do out=\"$out$a\n\"; done\n"
                  "printf '%s--end--\\n' \"$out\" >> '" +
                      m_log + "'\n");
    ::chmod(script.c_str(), 0755);

    const std::map<std::string, std::string> env = {
        {"XDG_DATA_HOME", root + "/data"},     {"XDG_DATA_DIRS", root + "/system-data"},
        {"XDG_CONFIG_HOME", root + "/config"}, {"XDG_CONFIG_DIRS", root + "/system-config"},
        {"PATH", m_bin + ":/usr/bin:/bin"},
    };
    for (const auto& [name, value] : env)
    {
        const char* old = std::getenv(name.c_str());
        m_savedEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    m_savedEnv["XDG_CURRENT_DESKTOP"] =
        desktop ? std::optional<std::string>(desktop) : std::nullopt;
    ::unsetenv("XDG_CURRENT_DESKTOP");
}

FakeDesktop::~FakeDesktop()
{
    for (const auto& [name, value] : m_savedEnv)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void FakeDesktop::AddApplication(const std::string& id, const std::string& exec,
                                 const std::vector<std::string>& mimeTypes)
{
    std::string types;
    for (const auto& t : mimeTypes)
        types += t + ";";
    Write(m_dir.Path() + "/data/applications/" + id,
          "[Desktop Entry]\nType=Application\nName=Fake " + id + "\nExec=" + exec +
              "\nMimeType=" + types + "\n");
}

void FakeDesktop::SetDefault(const std::string& mimeType, const std::string& id)
{
    m_defaults[mimeType] = id;
    WriteMimeApps();
}

void FakeDesktop::ClearDefaults()
{
    m_defaults.clear();
    WriteMimeApps();
}

void FakeDesktop::WriteMimeApps() const
{
    std::string text = "[Default Applications]\n";
    for (const auto& [type, id] : m_defaults)
        text += type + "=" + id + ";\n";
    Write(m_dir.Path() + "/config/mimeapps.list", text);
}

std::vector<std::vector<std::string>> FakeDesktop::Starts() const
{
    std::vector<std::vector<std::string>> starts;
    std::ifstream in(m_log);
    std::vector<std::string> args;
    std::string line;
    while (std::getline(in, line))
    {
        if (line == "--end--")
        {
            starts.push_back(args);
            args.clear();
        }
        else
            args.push_back(line);
    }
    return starts;
}

bool FakeDesktop::WaitForStarts(size_t count) const
{
    return guitest::WaitUntil([&] { return Starts().size() >= count; });
}

} // namespace qmfake
