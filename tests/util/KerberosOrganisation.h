#pragma once

#include "tests/util/KdcServer.h"
#include "tests/util/SlapdServer.h"
#include "tools/orggen/OrgGenerator.h"

#include <memory>
#include <string>
#include <vector>

namespace qmtest
{

// A generated organisation in a directory server that takes GSSAPI binds only, with a realm
// whose accounts all have the same password and a service key for both names the server is
// reached by (DC01 for the credential check, EXCH01 for the scan). The first account is the
// organisation's administrator. Everything lives in `dir`, which must exist.
class KerberosOrganisation final
{
public:
    KerberosOrganisation(std::string dir, int mailboxes, std::vector<std::string> accounts,
                         std::string password);
    KerberosOrganisation(const KerberosOrganisation&) = delete;
    KerberosOrganisation& operator=(const KerberosOrganisation&) = delete;

    // Empty when all is running, else why not.
    [[nodiscard]] std::string Start();

    [[nodiscard]] KdcServer& Kdc() { return *m_kdc; }
    [[nodiscard]] SlapdServer& Server() { return *m_server; }
    [[nodiscard]] const orggen::OrgGenerator& Generator() const { return *m_generator; }
    // The platform configuration that leads DC01 and EXCH01 there, the KDC by its address, and
    // messaging to the organisation's mail store with its profiles in `profiles`.
    [[nodiscard]] std::string Config(const std::string& profiles) const;

private:
    std::string m_dir;
    int m_mailboxes;
    std::vector<std::string> m_accounts;
    std::string m_password;
    std::unique_ptr<KdcServer> m_kdc;
    std::unique_ptr<orggen::OrgGenerator> m_generator;
    std::unique_ptr<SlapdServer> m_server;
};

} // namespace qmtest
