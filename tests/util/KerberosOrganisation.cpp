#include "tests/util/KerberosOrganisation.h"

#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/TempDir.h"

namespace qmtest
{

KerberosOrganisation::KerberosOrganisation(std::string dir, int mailboxes,
                                           std::vector<std::string> accounts, std::string password)
    : m_dir(std::move(dir)), m_mailboxes(mailboxes), m_accounts(std::move(accounts)),
      m_password(std::move(password))
{
}

std::string KerberosOrganisation::Start()
{
    m_kdc = std::make_unique<KdcServer>();
    if (!m_kdc->Start())
        return m_kdc->LastError();
    for (const std::string& name : m_accounts)
        if (!m_kdc->AddPrincipal(name, m_password))
            return m_kdc->LastError();
    const std::vector<std::string> services = {"ldap/exch01.corp.example.test",
                                               "ldap/dc01.corp.example.test"};
    for (const std::string& service : services)
        if (!m_kdc->Kadmin("addprinc -randkey " + service))
            return m_kdc->LastError();
    const std::string keytab = m_dir + "/ldap.keytab";
    if (!m_kdc->ExportKeytab(services, keytab))
        return m_kdc->LastError();

    orggen::OrgShape shape;
    shape.mailboxes = m_mailboxes;
    shape.contacts = 2;
    shape.admin = m_accounts.empty() ? std::string() : m_accounts.front();
    m_generator = std::make_unique<orggen::OrgGenerator>(shape);
    const std::string ldif = m_dir + "/org.ldif";
    if (std::string err = m_generator->Write(ldif, m_dir + "/org.sqlite", m_dir + "/expected.txt");
        !err.empty())
        return err;

    SlapdOptions options;
    options.gssapiKeytab = keytab;
    options.saslHost = "exch01.corp.example.test";
    options.saslRealm = m_kdc->Realm();
    options.saslAnyHost = true;
    options.noSimpleBinds = true;
    options.logBinds = true;
    m_server = std::make_unique<SlapdServer>(options);
    if (!m_server->Start({ReadWholeFile(ldif)}))
        return m_server->LastError();
    return {};
}

std::string KerberosOrganisation::Config(const std::string& profiles) const
{
    return "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\n"
           "domain_controllers = DC01\ndns_server = 127.0.0.1:1\n" +
           ConfigFor(*m_server) + "[kerberos]\nkdc = 127.0.0.1:" + std::to_string(m_kdc->Port()) +
           "\n[messaging]\nprofiles = " + profiles + "\n[exchange EXCH01]\nstore = " + m_dir +
           "/org.sqlite\n";
}

} // namespace qmtest
