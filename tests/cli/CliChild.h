// One run of the program as a scheduler starts it: exactly the environment given, standard error
// on a pipe or on a pseudo-terminal, signals sent from the test, all output kept.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace clitest
{

enum class ErrorOutput
{
    Pipe,
    Terminal,
};

class CliChild final
{
public:
    CliChild() = default;
    ~CliChild(); // kills a child still running
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    // argv[0] is a path; env is the child's whole environment (NAME=VALUE).
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               ErrorOutput errorOutput = ErrorOutput::Pipe);
    // Reads standard error until it holds text, or the bound passes; true when it does.
    bool WaitForError(const std::string& text, std::chrono::milliseconds bound);
    void Signal(int signal);
    // Reads everything to the end and reaps the child: its exit status, or -1 when it did not
    // exit normally or was killed at the bound.
    int Wait(std::chrono::milliseconds bound = std::chrono::seconds(120));

    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }
    // Seconds from the start to the end of the child's output.
    double Seconds() const { return m_seconds; }

private:
    // One round of reading; false when both outputs have ended.
    bool ReadSome(int timeoutMs);

    int m_pid = 0;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
    std::chrono::steady_clock::time_point m_start;
    double m_seconds = 0;
};

// Runs to the end; the exit status and both outputs.
struct CliResult
{
    int status = -1;
    std::string out;
    std::string err;
};
CliResult RunCli(const std::vector<std::string>& argv, const std::vector<std::string>& env);

} // namespace clitest
