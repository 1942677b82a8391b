#include "platform/ads/KdcList.h"

#include "platform/ads/DnsSrvQuery.h"
#include "platform/ads/DnsSrvRecord.h"
#include "platform/ads/HostConnect.h"
#include "platform/base/Diagnostics.h"

#include <algorithm>
#include <optional>
#include <random>

namespace winplat::ads
{

namespace
{

constexpr int kKerberosPort = 88;

struct HostPort
{
    std::string host;
    int port = kKerberosPort;
};

std::optional<HostPort> ParseHostPort(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    text.erase(0, std::min(text.size(), text.find_first_not_of(" \t")));
    HostPort out;
    std::string portText;
    if (!text.empty() && text.front() == '[')
    {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        if (close + 1 < text.size())
        {
            if (text[close + 1] != ':')
                return std::nullopt;
            portText = text.substr(close + 2);
        }
        out.host = text.substr(1, close - 1);
    }
    else if (std::count(text.begin(), text.end(), ':') == 1)
    {
        const size_t colon = text.find(':');
        out.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    else
    {
        out.host = text;
    }
    if (!portText.empty())
    {
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(),
                                                [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        out.port = std::stoi(portText);
    }
    if (out.host.empty() || out.port < 1 || out.port > 65535)
        return std::nullopt;
    return out;
}

std::string KdcAddress(const SocketAddress& address, int port)
{
    const std::string text = address.Text();
    const bool v6 = text.find(':') != std::string::npos;
    return (v6 ? "[" + text + "]" : text) + ":" + std::to_string(port);
}

// Adds the addresses of host:port; false, with the reason, when it has none.
bool AddAddresses(const HostPort& kdc, const std::string& dnsServer,
                  std::chrono::milliseconds timeLimit, std::vector<std::string>& out,
                  std::string& problem)
{
    HostAddresses found = FindHostAddresses(kdc.host, kdc.port, dnsServer, timeLimit);
    if (found.addresses.empty())
    {
        problem = kdc.host + ": " + found.problem;
        return false;
    }
    for (const SocketAddress& address : found.addresses)
    {
        std::string text = KdcAddress(address, kdc.port);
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
            std::optional<HostPort> kdc = ParseHostPort(line);
            std::string problem;
            if (!kdc)
                problem = "kdc = \"" + line + "\" is not host or host:port";
            else if (AddAddresses(*kdc, dnsServer, timeLimit, list.addresses, problem))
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
        AddAddresses({CanonicalDnsName(record.target), record.port}, dnsServer, timeLimit,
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
