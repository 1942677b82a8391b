#include "platform/mapi/SessionContext.h"

#include "platform/base/PlatformConfig.h"
#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/NotSupported.h"
#include "platform/mapi/StoreEntryId.h"

#include <chrono>
#include <thread>

namespace winplat::mapi
{

HRESULT SessionContext::Server(std::string_view name,
                               std::shared_ptr<const ExchangeServer>* out) noexcept
{
    return Guarded(
        "SessionContext::Server",
        [&]() -> HRESULT
        {
            out->reset();
            std::string key = ToLowerAscii(name);
            std::lock_guard lock(m_mutex);
            if (auto it = m_servers.find(key); it != m_servers.end())
            {
                *out = it->second;
                return S_OK;
            }
            std::optional<ExchangeServerSettings> settings = MessagingConfig::Server(name);
            if (!settings)
            {
                LogProblem("Exchange server \"%.*s\" is not in the configuration",
                           static_cast<int>(name.size()), name.data());
                return MAPI_E_NETWORK_ERROR;
            }
            auto server = std::make_shared<ExchangeServer>();
            server->settings = std::move(*settings);
            if (FAILED(MailStoreDb::Open(server->settings.store, &server->db)))
            {
                LogProblem("Exchange server \"%.*s\": its mail store cannot be read",
                           static_cast<int>(name.size()), name.data());
                return MAPI_E_NETWORK_ERROR;
            }
            m_servers.emplace(key, server);
            *out = std::move(server);
            return S_OK;
        },
        kMapiGuard);
}

HRESULT SessionContext::ServerOfDn(const std::string& serverDn,
                                   std::shared_ptr<const ExchangeServer>* out) noexcept
{
    return Guarded(
        "SessionContext::ServerOfDn",
        [&]() -> HRESULT
        {
            {
                std::lock_guard lock(m_mutex);
                if (auto it = m_serversByDn.find(serverDn); it != m_serversByDn.end())
                {
                    *out = it->second;
                    return S_OK;
                }
            }
            std::string name = StoreEntryId::ServerNameOf(serverDn);
            if (name.empty())
                return MAPI_E_INVALID_ENTRYID;
            if (HRESULT hr = Server(name, out); FAILED(hr))
                return hr;
            std::lock_guard lock(m_mutex);
            m_serversByDn.emplace(serverDn, *out);
            return S_OK;
        },
        kMapiGuard);
}

HRESULT SessionContext::RoundTrip(const ExchangeServerSettings& server) noexcept
{
    if (server.latencyMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(server.latencyMs));
    const unsigned long long n = m_remoteCalls.fetch_add(1) + 1;
    const bool busy = server.busyEvery != 0 && n % server.busyEvery == 0;
    MapiFaults::RemoteCallAnswered(busy);
    return busy ? MAPI_E_BUSY : S_OK;
}

HRESULT SessionContext::ReserveStore(const ExchangeServerSettings& server) noexcept
{
    long open = m_openStores.load();
    for (;;)
    {
        if (open >= static_cast<long>(server.maxOpenStores))
            return MAPI_E_SESSION_LIMIT;
        if (server.maxConnections != 0 && open >= static_cast<long>(server.maxConnections))
        {
            MapiFaults::BusyAnswered();
            return MAPI_E_BUSY;
        }
        if (m_openStores.compare_exchange_weak(open, open + 1))
            break;
    }
    MapiFaults::StoresHeldOpen(open + 1);
    return S_OK;
}

void SessionContext::AddOwnMailbox(const std::string& serverName, const std::string& dn)
{
    std::lock_guard lock(m_mutex);
    m_own.emplace(ToLowerAscii(serverName), ToLowerAscii(dn));
}

bool SessionContext::IsOwnMailbox(const std::string& serverName, const std::string& dn) const
{
    std::lock_guard lock(m_mutex);
    return m_own.count({ToLowerAscii(serverName), ToLowerAscii(dn)}) != 0;
}

} // namespace winplat::mapi
