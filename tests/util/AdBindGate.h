#pragma once

#include "tests/util/LoopbackRelay.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qmtest
{

// A plain-LDAP relay in front of a slapd that takes simple binds the way Active Directory
// does: NETBIOS\account and account@dnsdomain (either in any letter case) become the
// account's DN (cn=account,ou=Users,<suffix>), a DN passes as it is, and every other name is
// refused with AD's own answer (49, "AcceptSecurityContext error, data 52e"). Everything else
// passes through unchanged. Cleartext only: it reads the binds.
class AdBindGate final
{
public:
    AdBindGate(int slapdPort, std::string netbios, std::string dnsDomain, std::string suffix);
    AdBindGate(const AdBindGate&) = delete;
    AdBindGate& operator=(const AdBindGate&) = delete;

    [[nodiscard]] int Port() const { return m_relay.Port(); } // 0 when it could not listen
    // The names of the simple binds it received, as sent, in order.
    [[nodiscard]] std::vector<std::string> BindNames() const;
    void ClearBindNames();

private:
    // Passes on the client's whole LDAP messages, a simple bind's name mapped or refused.
    bool FromClient(LoopbackRelay::Link& link, std::string_view data);
    // The name the server is to see, or empty when AD would refuse it.
    std::string Map(const std::string& name) const;

    std::string m_netbios;
    std::string m_dnsDomain;
    std::string m_suffix;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_bindNames;
    // Last: its threads end before what they use goes.
    LoopbackRelay m_relay;
};

} // namespace qmtest
