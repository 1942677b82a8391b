#include "tests/util/Dnsmasq.h"

#include "platform/ads/DnsSrvQuery.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qmtest
{

using namespace winplat::ads;
using Clock = std::chrono::steady_clock;

namespace
{

// What the start-up probe asks for: an answer means dnsmasq is the one on the port.
const char kReadyName[] = "_ldap._tcp.dc._msdcs.ready.example.test";

} // namespace

std::string FindProgram(const std::string& name)
{
    // Ordinary users often have no sbin directories in PATH.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
    {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::uint16_t FreePort()
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bool ok = ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = ok && ::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(tcp);
        ::close(udp);
        if (ok)
            return ntohs(a.sin_port);
    }
    return 0;
}

Dnsmasq::Dnsmasq(std::vector<std::string> records, std::vector<std::string> hosts)
    : m_records(std::move(records)), m_hosts(std::move(hosts))
{
    if (!m_dir.Valid())
    {
        m_error = m_dir.Error();
        return;
    }
    std::string program = FindProgram("dnsmasq");
    if (program.empty())
    {
        m_error = "dnsmasq is not installed (Debian package dnsmasq-base)";
        return;
    }
    // Another process may take the port between our look and dnsmasq's bind.
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt)
        StartOn(program, FreePort());
}

Dnsmasq::~Dnsmasq()
{
    Stop();
}

std::string Dnsmasq::Describe() const
{
    std::ifstream in(LogPath());
    std::ostringstream text;
    text << in.rdbuf();
    return m_error + "\n" + text.str();
}

void Dnsmasq::StartOn(const std::string& program, std::uint16_t port)
{
    if (port == 0)
    {
        m_error = "no free port";
        return;
    }
    std::vector<std::string> args = {"timeout", "--kill-after=5", "600", program, "--no-daemon",
                                     "--port=" + std::to_string(port), "--listen-address=127.0.0.1",
                                     "--bind-interfaces", "--no-resolv", "--no-hosts", "--no-poll",
                                     "--conf-file=/dev/null", "--log-facility=-",
                                     // Names under example.test that it does not hold
                                     // do not exist, rather than go unanswered.
                                     "--local=/example.test/"};
    args.push_back(std::string("--srv-host=") + kReadyName + ",ready.example.test,389");
    for (const std::string& r : m_records)
        args.push_back("--srv-host=" + r);
    for (const std::string& h : m_hosts)
        args.push_back("--host-record=" + h);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        m_error = std::string("cannot start dnsmasq: ") + std::strerror(rc);
        return;
    }
    m_pid = pid;

    // Ready when it answers; gone when the port was taken after all.
    DnsSrvQuery probe(DnsServer{"127.0.0.1", port}, std::chrono::seconds(1));
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline)
    {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            m_error = "dnsmasq ended at start";
            return;
        }
        if (probe.Query(kReadyName).outcome == SrvAnswer::Outcome::Records)
        {
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "dnsmasq did not answer within 15 s";
    Stop();
}

void Dnsmasq::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline)
    {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace qmtest
