#pragma once

#include <string>
#include <vector>

namespace qmtest
{

// One bind as slapd's statistics log (slapd -d stats) recorded it. The several
// round trips of one SASL bind make one record.
struct SlapdBind
{
    int connection = 0;      // slapd's conn= number; counts afresh after each start
    bool simple = false;     // method=128; otherwise SASL (method=163)
    std::string requestedDn; // the DN a simple bind named; empty: anonymous (and for SASL)
    std::string dn;        // the DN bound as, in slapd's normalised form; empty unless it succeeded
    std::string mechanism; // SIMPLE, GSSAPI, EXTERNAL, ...; empty unless it succeeded
    std::string authcid;   // SASL authentication identity, e.g. alice@CORP.EXAMPLE.TEST
    int bindSsf = 0;       // strength of the bind's own security layer
    int ssf = 0;           // strength of the connection after the bind (TLS or SASL)
    int result = -1;       // final LDAP result code; -1 while slapd has not logged it
    std::string text;      // the result's diagnostic text

    [[nodiscard]] bool Succeeded() const { return result == 0; }
};

// The binds in the text of slapd.log, in order. Lines of "--- start" separate
// runs of the server (connection numbers start again).
[[nodiscard]] std::vector<SlapdBind> ParseSlapdBinds(const std::string& logText);

} // namespace qmtest
