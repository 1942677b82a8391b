#pragma once

#include "tests/util/TempDir.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qmtest
{

// dnsmasq in the foreground on a free loopback port, answering only from its command line:
// names under example.test that it does not hold do not exist. Started under `timeout`, so
// that it ends even if this process dies without stopping it.
class Dnsmasq final
{
public:
    // SRV records as --srv-host takes them; host records (name,address) as --host-record.
    explicit Dnsmasq(std::vector<std::string> records, std::vector<std::string> hosts = {});
    ~Dnsmasq();
    Dnsmasq(const Dnsmasq&) = delete;
    Dnsmasq& operator=(const Dnsmasq&) = delete;

    [[nodiscard]] bool Running() const { return m_port != 0; }
    [[nodiscard]] std::uint16_t Port() const { return m_port; }
    [[nodiscard]] std::string Describe() const;

private:
    std::string LogPath() const { return m_dir.Path() + "/dnsmasq.log"; }
    void StartOn(const std::string& program, std::uint16_t port);
    void Stop();

    std::vector<std::string> m_records;
    std::vector<std::string> m_hosts;
    TempDir m_dir{"qm-dnsmasq-"};
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
    std::string m_error;
};

// A program in PATH, or in the sbin directories ordinary users often lack there; empty if none.
[[nodiscard]] std::string FindProgram(const std::string& name);

// A loopback port that is free for both UDP and TCP right now; 0 if none was found.
[[nodiscard]] std::uint16_t FreePort();

} // namespace qmtest
