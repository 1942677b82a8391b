#include "platform/ads/HostPort.h"

#include <algorithm>

namespace winplat::ads
{

namespace
{

std::optional<int> ParsePort(std::string_view text)
{
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int port = 0;
    for (char c : text)
        port = port * 10 + (c - '0');
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<HostPort> ParseHostPort(std::string_view text, EmptyPort emptyPort)
{
    HostPort out;
    std::string_view host = text;
    std::optional<std::string_view> portText; // set when there is a port colon
    if (!text.empty() && text.front() == '[')
    {
        const size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(1, close - 1);
        out.bracketed = true;
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty())
        {
            if (rest.front() != ':')
                return std::nullopt;
            portText = rest.substr(1);
        }
    }
    else if (std::count(text.begin(), text.end(), ':') == 1)
    {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    if (portText && (!portText->empty() || emptyPort == EmptyPort::Rejected))
    {
        out.port = ParsePort(*portText);
        if (!out.port)
            return std::nullopt;
    }
    out.host = std::string(host);
    return out;
}

std::string FormatHostPort(std::string_view host, int port)
{
    const bool v6 = host.find(':') != std::string_view::npos;
    return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

} // namespace winplat::ads
