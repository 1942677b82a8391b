#pragma once

#include <string>

namespace qmtest
{

// How a private slapd is set up; see tools/slapd/slapd-instance.
struct SlapdOptions
{
    std::string suffix = "dc=corp,dc=example,dc=test";
    int sizeLimit = 500; // for everyone but the root DN; 0 or less: unlimited
    std::string limits = "size.pr=1000 size.prtotal=unlimited"; // after "limits *"; empty: none
    std::string adNetbios; // non-empty: AD-style root DSE naming this domain controller
    bool referral = false; // cn=Configuration,<suffix> answers subtree searches with a reference
    bool tlsBindsOnly = false; // simple binds need StartTLS or ldaps, as AD's default
    std::string certNames;     // non-empty: the certificate's only names ("DNS:a.test,IP:10.0.0.1")
    bool tls = true;           // false: no TLS at all (StartTLS refused, no ldaps listener)

    // SASL GSSAPI binds. The keytab holds the server's service keys (read at each bind);
    // slapd takes tickets for ldap/<saslHost> only, or for every ldap/ principal in the
    // keytab with saslAnyHost. An account's identity maps to the entry whose sAMAccountName
    // is the principal's first part.
    std::string gssapiKeytab; // non-empty: GSSAPI binds; saslHost and saslRealm are then needed
    std::string saslHost;
    std::string saslRealm;
    bool saslAnyHost = false;
    bool noSimpleBinds = false; // every simple bind refused, anonymous ones too; StartTLS stays
    // slapd.log records every bind (SlapdServer::Binds). The two above imply it. Such an
    // instance is administered over an ldapi socket with SASL EXTERNAL, so the fixture's own
    // binds never show up as simple binds.
    bool logBinds = false;
    bool noSasl = false; // no SASL mechanism offered (the root DSE lists none)
};

} // namespace qmtest
