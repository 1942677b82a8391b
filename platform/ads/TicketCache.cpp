#include "platform/ads/TicketCache.h"

#include <memory>

namespace winplat::ads
{

namespace
{

struct InitCredsOptions
{
    explicit InitCredsOptions(krb5_context context) : ctx(context)
    {
        if (krb5_get_init_creds_opt_alloc(ctx, &opt) != 0)
            opt = nullptr;
    }
    ~InitCredsOptions()
    {
        if (opt)
            krb5_get_init_creds_opt_free(ctx, opt);
    }
    InitCredsOptions(const InitCredsOptions&) = delete;
    InitCredsOptions& operator=(const InitCredsOptions&) = delete;

    krb5_context ctx;
    krb5_get_init_creds_opt* opt = nullptr;
};

struct PrincipalFree
{
    krb5_context ctx;
    void operator()(krb5_principal p) const noexcept { krb5_free_principal(ctx, p); }
};
using PrincipalPtr = std::unique_ptr<krb5_principal_data, PrincipalFree>;

} // namespace

TicketCache::TicketCache(const KerberosContext& context) : m_context(context)
{
    krb5_context ctx = m_context.Get();
    if (krb5_cc_new_unique(ctx, "MEMORY", nullptr, &m_cache) != 0)
    {
        m_cache = nullptr;
        return;
    }
    char* name = nullptr;
    if (krb5_cc_get_full_name(ctx, m_cache, &name) == 0 && name)
        m_name = name;
    krb5_free_string(ctx, name);
}

TicketCache::~TicketCache()
{
    if (m_cache)
        krb5_cc_destroy(m_context.Get(), m_cache);
}

KerberosOutcome TicketCache::LogOn(const KerberosName& name, const std::string& password)
{
    if (!m_cache || m_name.empty())
        return KerberosRefusal("no memory for a ticket cache");
    krb5_context ctx = m_context.Get();
    krb5_principal raw = nullptr;
    krb5_error_code code = krb5_build_principal(ctx, &raw, static_cast<unsigned>(name.realm.size()),
                                                name.realm.c_str(), name.account.c_str(), nullptr);
    if (code != 0)
        return KerberosFailure(m_context, code, "the name " + name.Principal());
    PrincipalPtr client(raw, {ctx});
    InitCredsOptions options(ctx);
    if (!options.opt)
        return KerberosRefusal("no memory for Kerberos options");
    krb5_get_init_creds_opt_set_out_ccache(ctx, options.opt, m_cache);
    krb5_creds creds{};
    // No prompter: an expired password is a refusal here, never a dialogue.
    code = krb5_get_init_creds_password(ctx, &creds, client.get(), password.c_str(), nullptr,
                                        nullptr, 0, nullptr, options.opt);
    if (code != 0)
        return KerberosFailure(m_context, code, "a ticket for " + name.Principal());
    krb5_free_cred_contents(ctx, &creds);
    return {};
}

KerberosOutcome TicketCache::Adopt(const ProcessCredentials& credentials)
{
    if (!m_cache || m_name.empty())
        return KerberosRefusal("no memory for a ticket cache");
    krb5_context ctx = m_context.Get();
    krb5_principal raw = nullptr;
    krb5_error_code code = krb5_parse_name(ctx, credentials.principal.c_str(), &raw);
    if (code != 0)
        return KerberosFailure(m_context, code, "the name " + credentials.principal);
    PrincipalPtr client(raw, {ctx});

    if (credentials.source == ProcessCredentials::Source::Cache)
    {
        krb5_ccache source = nullptr;
        code = krb5_cc_resolve(ctx, credentials.where.c_str(), &source);
        if (code == 0)
        {
            code = krb5_cc_initialize(ctx, m_cache, client.get());
            if (code == 0)
                code = krb5_cc_copy_creds(ctx, source, m_cache);
            krb5_cc_close(ctx, source);
        }
        if (code != 0)
            return KerberosFailure(m_context, code, "the tickets in " + credentials.where);
        return {};
    }
    if (credentials.source != ProcessCredentials::Source::Keytab)
        return KerberosRefusal(credentials.problem);

    krb5_keytab keytab = nullptr;
    code = krb5_kt_resolve(ctx, credentials.where.c_str(), &keytab);
    if (code != 0)
        return KerberosFailure(m_context, code, "the keytab " + credentials.where);
    InitCredsOptions options(ctx);
    krb5_creds creds{};
    if (options.opt)
    {
        krb5_get_init_creds_opt_set_out_ccache(ctx, options.opt, m_cache);
        code =
            krb5_get_init_creds_keytab(ctx, &creds, client.get(), keytab, 0, nullptr, options.opt);
    }
    krb5_kt_close(ctx, keytab);
    if (!options.opt)
        return KerberosRefusal("no memory for Kerberos options");
    if (code != 0)
        return KerberosFailure(m_context, code,
                               "a ticket for " + credentials.principal + " from the keytab " +
                                   credentials.where);
    krb5_free_cred_contents(ctx, &creds);
    return {};
}

KerberosOutcome TicketCache::AddServiceTicket(const std::string& serviceHost)
{
    if (!m_cache)
        return KerberosRefusal("no memory for a ticket cache");
    krb5_context ctx = m_context.Get();
    krb5_principal raw = nullptr;
    krb5_error_code code = krb5_cc_get_principal(ctx, m_cache, &raw);
    if (code != 0)
        return KerberosFailure(m_context, code, "the ticket cache");
    PrincipalPtr client(raw, {ctx});
    raw = nullptr;
    code =
        krb5_build_principal_ext(ctx, &raw, client->realm.length, client->realm.data, 4, "ldap",
                                 static_cast<unsigned>(serviceHost.size()), serviceHost.c_str(), 0);
    if (code != 0)
        return KerberosFailure(m_context, code, "the service name ldap/" + serviceHost);
    PrincipalPtr server(raw, {ctx});

    krb5_creds request{};
    request.client = client.get();
    request.server = server.get();
    krb5_creds* ticket = nullptr;
    code = krb5_get_credentials(ctx, 0, m_cache, &request, &ticket);
    if (code != 0)
        return KerberosFailure(m_context, code,
                               "a ticket for the directory server " +
                                   m_context.Unparse(server.get()));

    raw = nullptr;
    if (krb5_build_principal_ext(ctx, &raw, 0, "", 4, "ldap",
                                 static_cast<unsigned>(serviceHost.size()), serviceHost.c_str(),
                                 0) == 0)
    {
        PrincipalPtr realmless(raw, {ctx});
        krb5_creds copy = *ticket;
        copy.server = realmless.get();
        // Only a shortcut for the GSS-API's first look: it finds the ticket without it too.
        (void)krb5_cc_store_cred(ctx, m_cache, &copy);
    }
    krb5_free_creds(ctx, ticket);
    return {};
}

} // namespace winplat::ads
