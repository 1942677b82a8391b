#include "platform/ads/ProcessCredentials.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace winplat::ads
{

namespace
{

// Seconds a ticket must still be good for: enough for a bind to use it.
constexpr krb5_timestamp kMinimumLife = 60;

std::string TimeText(krb5_timestamp when)
{
    std::time_t t = static_cast<std::time_t>(static_cast<std::uint32_t>(when));
    std::tm tm{};
    char text[64] = "?";
    if (gmtime_r(&t, &tm))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

void Fill(const KerberosContext& context, krb5_const_principal principal, ProcessCredentials& out)
{
    out.principal = context.Unparse(principal);
    out.realm.assign(principal->realm.data, principal->realm.length);
    if (principal->length > 0)
        out.account.assign(principal->data[0].data, principal->data[0].length);
}

// A usable ticket-granting ticket in the default cache, or why not.
bool FromCache(const KerberosContext& context, ProcessCredentials& out, std::string& problem)
{
    krb5_context ctx = context.Get();
    krb5_ccache cache = nullptr;
    krb5_error_code code = krb5_cc_default(ctx, &cache);
    if (code != 0)
    {
        problem = "the credential cache cannot be opened (" + context.Message(code) + ")";
        return false;
    }
    char* name = nullptr;
    std::string where = krb5_cc_get_full_name(ctx, cache, &name) == 0 && name ? name : "?";
    krb5_free_string(ctx, name);

    bool usable = false;
    krb5_principal client = nullptr;
    code = krb5_cc_get_principal(ctx, cache, &client);
    if (code != 0)
    {
        problem = "the credential cache " + where + " holds no tickets";
    }
    else
    {
        krb5_principal tgs = nullptr;
        krb5_creds match{};
        krb5_creds found{};
        code = krb5_build_principal_ext(ctx, &tgs, client->realm.length, client->realm.data,
                                        KRB5_TGS_NAME_SIZE, KRB5_TGS_NAME, client->realm.length,
                                        client->realm.data, 0);
        if (code == 0)
        {
            match.client = client;
            match.server = tgs;
            code = krb5_cc_retrieve_cred(ctx, cache, 0, &match, &found);
        }
        krb5_timestamp now = 0;
        krb5_timeofday(ctx, &now);
        if (code != 0)
        {
            problem = "the credential cache " + where + " holds no ticket-granting ticket for " +
                      context.Unparse(client);
        }
        else if (found.times.endtime - now < kMinimumLife)
        {
            problem = "the ticket of " + context.Unparse(client) + " in " + where + " expired at " +
                      TimeText(found.times.endtime) + "; renew it with kinit";
        }
        else
        {
            Fill(context, client, out);
            out.source = ProcessCredentials::Source::Cache;
            out.where = where;
            usable = true;
        }
        if (code == 0)
            krb5_free_cred_contents(ctx, &found);
        krb5_free_principal(ctx, tgs);
        krb5_free_principal(ctx, client);
    }
    krb5_cc_close(ctx, cache);
    return usable;
}

// The first principal of the client keytab, or why there is none.
bool FromKeytab(const KerberosContext& context, ProcessCredentials& out, std::string& problem)
{
    krb5_context ctx = context.Get();
    krb5_keytab keytab = nullptr;
    krb5_error_code code = krb5_kt_client_default(ctx, &keytab);
    if (code != 0)
    {
        problem = "the client keytab cannot be opened (" + context.Message(code) + ")";
        return false;
    }
    char name[1024] = "?";
    krb5_kt_get_name(ctx, keytab, name, sizeof name);
    const std::string where = name;

    bool usable = false;
    krb5_kt_cursor cursor{};
    code = krb5_kt_start_seq_get(ctx, keytab, &cursor);
    if (code == ENOENT)
    {
        problem = "there is no client keytab " + where;
    }
    else if (code != 0)
    {
        problem = "the client keytab " + where + " cannot be read (" + context.Message(code) + ")";
    }
    else
    {
        krb5_keytab_entry entry{};
        code = krb5_kt_next_entry(ctx, keytab, &entry, &cursor);
        if (code == 0)
        {
            Fill(context, entry.principal, out);
            out.source = ProcessCredentials::Source::Keytab;
            out.where = where;
            usable = true;
            krb5_free_keytab_entry_contents(ctx, &entry);
        }
        else if (code == KRB5_KT_END)
        {
            problem = "the client keytab " + where + " holds no keys";
        }
        else
        {
            problem =
                "the client keytab " + where + " cannot be read (" + context.Message(code) + ")";
        }
        krb5_kt_end_seq_get(ctx, keytab, &cursor);
    }
    krb5_kt_close(ctx, keytab);
    return usable;
}

} // namespace

ProcessCredentials FindProcessCredentials(const KerberosContext& context)
{
    ProcessCredentials out;
    std::string cacheProblem;
    std::string keytabProblem;
    if (FromCache(context, out, cacheProblem) || FromKeytab(context, out, keytabProblem))
        return out;
    out = {};
    out.problem = "no usable Kerberos credentials: " + cacheProblem + "; " + keytabProblem;
    return out;
}

} // namespace winplat::ads
