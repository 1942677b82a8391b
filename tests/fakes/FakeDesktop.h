// A desktop of the test's own: private XDG data and configuration folders with desktop entries
// and mimeapps.list, and a handler script on PATH that records every start (its arguments)
// instead of opening anything. Replaces the environment for its lifetime: PATH holds only the
// fake's own programs, so no browser or terminal of the machine is ever found, and BROWSER is
// unset.
#pragma once

#include "tests/util/TempDir.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qmfake
{

class FakeDesktop final
{
public:
    FakeDesktop();
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    enum class Runs
    {
        OnItsOwn,
        InTerminal, // Terminal=true
    };

    // Installs applications/<id> whose Exec line is `exec` ("fake-open" is the recording
    // script) and that declares the MIME types given.
    void AddApplication(const std::string& id, const std::string& exec,
                        const std::vector<std::string>& mimeTypes = {}, Runs runs = Runs::OnItsOwn);
    // Puts a program of this name on PATH ("vim", "x-www-browser", "x-terminal-emulator") that
    // records its start as its name followed by its arguments, and does nothing else.
    void AddProgram(const std::string& name);
    // Sets BROWSER for the desktop's lifetime.
    void SetBrowserVariable(const std::string& value);
    // The user's default for a MIME type, in $XDG_CONFIG_HOME/mimeapps.list.
    void SetDefault(const std::string& mimeType, const std::string& id);
    void ClearDefaults();

    // The argument lists of the starts recorded so far, oldest first (a program added with
    // AddProgram first names itself).
    std::vector<std::vector<std::string>> Starts() const;
    // Waits (serving the event loop, bounded) until `count` starts are recorded.
    bool WaitForStarts(size_t count) const;

    const std::string& Root() const { return m_dir.Path(); }
    const std::string& BinDir() const { return m_bin; }

private:
    void WriteMimeApps() const;
    // A script at `path` that appends its arguments, after `name` when there is one, to the log.
    void WriteRecorder(const std::string& path, const std::string& name) const;

    qmtest::TempDir m_dir;
    std::string m_bin;
    std::string m_log;
    std::map<std::string, std::string> m_defaults;
    std::map<std::string, std::optional<std::string>> m_savedEnv;
};

} // namespace qmfake
