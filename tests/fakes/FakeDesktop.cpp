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
    WriteRecorder(m_bin + "/fake-open", "");

    // The scripts need only the shell's built-ins, and the machine's own programs (a browser, a
    // terminal, an editor) must stay out of reach.
    const std::map<std::string, std::string> env = {
        {"XDG_DATA_HOME", root + "/data"},
        {"XDG_DATA_DIRS", root + "/system-data"},
        {"XDG_CONFIG_HOME", root + "/config"},
        {"XDG_CONFIG_DIRS", root + "/system-config"},
        {"PATH", m_bin},
    };
    for (const auto& [name, value] : env)
    {
        const char* old = std::getenv(name.c_str());
        m_savedEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    for (const char* name : {"XDG_CURRENT_DESKTOP", "BROWSER"})
    {
        const char* old = std::getenv(name);
        m_savedEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::unsetenv(name);
    }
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
                                 const std::vector<std::string>& mimeTypes, Runs runs)
{
    std::string types;
    for (const auto& t : mimeTypes)
        types += t + ";";
    Write(m_dir.Path() + "/data/applications/" + id,
          "[Desktop Entry]\nType=Application\nName=Fake " + id + "\nExec=" + exec + "\nMimeType=" +
              types + "\nTerminal=" + (runs == Runs::InTerminal ? "true" : "false") + "\n");
}

void FakeDesktop::AddProgram(const std::string& name)
{
    WriteRecorder(m_bin + "/" + name, name);
}

void FakeDesktop::SetBrowserVariable(const std::string& value)
{
    ::setenv("BROWSER", value.c_str(), 1);
}

void FakeDesktop::WriteRecorder(const std::string& path, const std::string& name) const
{
    // One line per argument, then a line "--end--" per start; written in one go at the end.
    const std::string first = name.empty() ? "" : name + "\n";
    Write(path, "#!/bin/sh\n"
                "out=\"" +
                    first +
                    "\"\n"
                    "for a in \"$@\"; do out=\"$out$a\n\"; done\n"
                    "printf '%s--end--\\n' \"$out\" >> '" +
                    m_log + "'\n");
    ::chmod(path.c_str(), 0755);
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
