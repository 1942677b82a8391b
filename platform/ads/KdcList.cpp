#include "platform/ads/KdcList.h"

#include "platform/ads/DnsSrvQuery.h"
#include "platform/ads/DnsSrvRecord.h"
#include "platform/ads/HostConnect.h"
#include "platform/ads/HostPort.h"
#include "platform/base/Diagnostics.h"

#include <algorithm>
#include <optional>
#include <random>

namespace winplat::ads
{

namespace
{

constexpr int kKerberosPort = 88;

// A kdc line: host[:port] with blanks around it; "host:" takes the default port.
std::optional<HostPort> ParseKdc(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return ParseHostPort(text, EmptyPort::MeansNone);
}

std::string KdcAddress(const SocketAddress& address, int port)
{
    return FormatHostPort(address.Text(), port);
}

// Adds the addresses of host:port; false, with the reason, when it has none.
bool AddAddresses(const std::string& host, int port, const std::string& dnsServer,
                  std::chrono::milliseconds timeLimit, std::vector<std::string>& out,
                  std::string& problem)
{
    HostAddresses found = FindHostAddresses(host, port, dnsServer, timeLimit);
    if (found.addresses.empty())
    {
        problem = host + ": " + found.problem;
        return false;
    }
    for (const SocketAddress& address : found.addresses)
    {
        std::string text = KdcAddress(address, port);
        if (std::find(out.begin(), out.end(), text) == out.end())
            out.push_back(std::move(text));
    }
    return true;
}

} // namespace

KdcList FindKdcs(const PlatformConfig& config, const std::string& dnsDomain,
                 std::chrono::milliseconds timeLimit)
{
    KdcList list;
    const std::string dnsServer = config.GetOr("machine", "dns_server", "");
    list.privateDns = !dnsServer.empty();

    const std::vector<std::string> lines = config.GetAll("kerberos", "kdc");
    if (!lines.empty())
    {
        list.source = KdcList::Source::Configured;
        for (const std::string& line : lines)
        {
            const std::optional<HostPort> kdc = ParseKdc(line);
            std::string problem;
            if (!kdc)
                problem = "kdc = \"" + line + "\" is not host or host:port";
            else if (AddAddresses(kdc->host, kdc->PortOr(kKerberosPort), dnsServer, timeLimit,
                                  list.addresses, problem))
                continue;
            Diagnose("directory", "Kerberos", problem);
            list.problem = problem;
        }
        if (!list.addresses.empty())
            list.problem.clear();
        return list;
    }

    if (dnsDomain.empty() || !IsDnsName(dnsDomain))
        return list;
    std::optional<DnsServer> server;
    if (list.privateDns)
    {
        server = ParseDnsServer(dnsServer);
        // The system's resolver is somebody the user did not name.
        if (!server)
        {
            list.problem = "dns_server \"" + dnsServer + "\" is not host or host:port";
            return list;
        }
    }
    const std::string name = "_kerberos._tcp." + CanonicalDnsName(dnsDomain);
    SrvAnswer answer = DnsSrvQuery(server, timeLimit).Query(name);
    if (answer.outcome != SrvAnswer::Outcome::Records)
        return list;
    thread_local std::mt19937 random{std::random_device{}()};
    std::string problem;
    bool offered = false;
    for (const SrvRecord& record : OrderSrvRecords(std::move(answer.records), random))
    {
        if (!IsDnsName(record.target) || record.port == 0)
            continue;
        offered = true;
        AddAddresses(CanonicalDnsName(record.target), record.port, dnsServer, timeLimit,
                     list.addresses, problem);
    }
    if (offered)
    {
        list.source = KdcList::Source::Dns;
        if (list.addresses.empty())
            list.problem = "the KDCs that " + name + " names have no address: " + problem;
    }
    return list;
}

} // namespace winplat::ads
