/*
 * Reads the messaging settings out of the platform configuration: where the profile database
 * lives, and the settings of one Exchange server from its "exchange NAME" section. An empty value
 * takes the default without a word. A value that cannot be read is logged through LogProblem and
 * also takes the default, so a bad entry never fails a lookup. Paths that are not absolute are
 * taken from the folder of the configuration file.
 */
#include "platform/mapi/MessagingConfig.h"

#include "platform/base/HomeDirectory.h"
#include "platform/base/PlatformConfig.h"
#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/NotSupported.h"

#include <cstdlib>
#include <filesystem>

namespace winplat::mapi
{

namespace
{

// An empty path and one starting with '/' come back unchanged. Any other path is joined to the
// configuration file's folder and normalised: with /etc/winplat/winplat.conf, "data/../store.db"
// gives /etc/winplat/store.db.
std::string Resolve(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    std::filesystem::path base = std::filesystem::path(PlatformConfig::Path()).parent_path();
    return (base / path).lexically_normal().string();
}

bool ParseBool(std::string_view section, std::string_view key, const std::string& v, bool def)
{
    if (v.empty())
        return def;
    // Words are matched without regard to case, but "1" and "0" must be exact.
    if (EqualsNoCase(v, "yes") || EqualsNoCase(v, "true") || v == "1" || EqualsNoCase(v, "on"))
        return true;
    if (EqualsNoCase(v, "no") || EqualsNoCase(v, "false") || v == "0" || EqualsNoCase(v, "off"))
        return false;
    LogProblem("[%.*s] %.*s = %s is not yes or no; taking %s", static_cast<int>(section.size()),
               section.data(), static_cast<int>(key.size()), key.data(), v.c_str(),
               def ? "yes" : "no");
    return def;
}

std::optional<unsigned long long> ParseNumber(const std::string& v)
{
    if (v.empty())
        return std::nullopt;
    char* end = nullptr;
    // Base 0 lets strtoull read "0x1F" as hex and "017" as octal.
    unsigned long long n = std::strtoull(v.c_str(), &end, 0);
    // Trailing characters reject the value. A leading '-' is refused because strtoull would negate
    // it and wrap it to a huge positive number.
    if (end == nullptr || *end != '\0' || v.front() == '-')
        return std::nullopt;
    return n;
}

ULONG ParseLimit(std::string_view section, std::string_view key, const std::string& v, ULONG def)
{
    if (v.empty())
        return def;
    auto n = ParseNumber(v);
    // A value that overflows strtoull comes back as the largest unsigned long long, so it fails
    // the 32-bit check as well.
    if (!n || *n > 0xFFFFFFFFull)
    {
        LogProblem("[%.*s] %.*s = %s is not a number; taking %u", static_cast<int>(section.size()),
                   section.data(), static_cast<int>(key.size()), key.data(), v.c_str(), def);
        return def;
    }
    return static_cast<ULONG>(*n);
}

} // namespace

std::string MessagingConfig::ProfileStorePath()
{
    auto cfg = PlatformConfig::Current();
    if (auto p = cfg->Get("messaging", "profiles"); p && !p->empty())
        return Resolve(*p);
    // Never a shared folder such as /tmp: without a home the store cannot be opened.
    const std::string base = DataHome();
    // An empty result means there is no home to put the store in, and callers must treat it as
    // such.
    return base.empty() ? std::string() : base + "/winplat/profiles.db";
}

std::optional<ExchangeServerSettings> MessagingConfig::Server(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    auto cfg = PlatformConfig::Current();
    std::string section = "exchange " + std::string(name);
    auto store = cfg->Get(section, "store");
    if (!store)
        return std::nullopt;
    ExchangeServerSettings s;
    s.name = std::string(name);
    s.store = Resolve(*store);
    s.mdbOnlineUnknown = ParseBool(section, "mdb_online_unknown",
                                   cfg->GetOr(section, "mdb_online_unknown", ""), false);
    std::string refuse = cfg->GetOr(section, "refuse_logon", "");
    // "0" and "1" are not taken as results; they fall through to ParseBool as no and yes. Any
    // number above 1 is taken, through its low 32 bits, as the HRESULT to refuse with, so
    // "0x80040111" refuses with exactly that code.
    if (auto n = ParseNumber(refuse); n && *n > 1)
    {
        s.logonResult = static_cast<HRESULT>(static_cast<std::uint32_t>(*n));
        // A success code such as 0x00040000 would not refuse anything, so it is replaced by
        // MAPI_E_LOGON_FAILED.
        if (SUCCEEDED(s.logonResult))
            s.logonResult = MAPI_E_LOGON_FAILED;
    }
    else if (ParseBool(section, "refuse_logon", refuse, false))
    {
        s.logonResult = MAPI_E_LOGON_FAILED;
    }
    s.maxRowBinary =
        ParseLimit(section, "max_row_binary", cfg->GetOr(section, "max_row_binary", ""), 510);
    s.maxOpenStores =
        ParseLimit(section, "max_open_stores", cfg->GetOr(section, "max_open_stores", ""), 255);
    s.latencyMs = ParseLimit(section, "latency_ms", cfg->GetOr(section, "latency_ms", ""), 0);
    s.maxConnections =
        ParseLimit(section, "max_connections", cfg->GetOr(section, "max_connections", ""), 0);
    s.busyEvery = ParseLimit(section, "busy_every", cfg->GetOr(section, "busy_every", ""), 0);
    return s;
}

} // namespace winplat::mapi
