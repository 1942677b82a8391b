#include "platform/ads/KerberosContext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <profile.h>
#include <sys/mman.h>
#include <unistd.h>

namespace winplat::ads
{

namespace
{

std::string ProfileText(const std::string& realm, const KdcList& kdcs)
{
    std::string text = "[libdefaults]\n"
                       // The KDCs were looked up already, the way the user configured it.
                       " dns_lookup_kdc = false\n"
                       " dns_lookup_realm = false\n"
                       // The service name is the server's name as the user gave it.
                       " dns_canonicalize_hostname = false\n"
                       " rdns = false\n"
                       // A KDC's unauthenticated idea of the time must not move ours.
                       " kdc_timesync = 0\n"
                       // SRV records name TCP ports; every KDC of note takes TCP.
                       " udp_preference_limit = 1\n";
    if (!realm.empty() && !kdcs.addresses.empty())
    {
        text += "[realms]\n " + realm + " = {\n";
        for (const std::string& address : kdcs.addresses)
            text += "  kdc = " + address + "\n";
        text += " }\n";
    }
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::unique_ptr<KerberosContext> KerberosContext::Create(const std::string& realm,
                                                         const KdcList& kdcs, std::string& problem)
{
    // A realm name goes into the configuration text: only what a realm may hold.
    for (char c : realm)
    {
        if (c <= ' ' || c == '{' || c == '}' || c == '=' || c == '[' || c == ']' || c == '#' ||
            c == ';' || c == 0x7f)
        {
            problem = "\"" + realm + "\" is not a realm name";
            return nullptr;
        }
    }
    std::unique_ptr<KerberosContext> context(new KerberosContext);
    context->m_profileFd = memfd_create("kerberos-configuration", MFD_CLOEXEC);
    if (context->m_profileFd < 0 || !WriteAll(context->m_profileFd, ProfileText(realm, kdcs)))
    {
        problem = std::string("cannot hold the Kerberos configuration: ") + std::strerror(errno);
        return nullptr;
    }
    // The system's configuration follows ours, as the library itself would find it.
    const char* system = std::getenv("KRB5_CONFIG");
    std::string path = "/proc/self/fd/" + std::to_string(context->m_profileFd) + ":" +
                       (system && *system ? system : "/etc/krb5.conf");
    profile_t profile = nullptr;
    long rc = profile_init_path(path.c_str(), &profile);
    if (rc != 0)
    {
        problem =
            "cannot read the Kerberos configuration " + path + " (" + std::to_string(rc) + ")";
        return nullptr;
    }
    krb5_error_code code = krb5_init_context_profile(profile, 0, &context->m_context);
    profile_release(profile);
    if (code != 0)
    {
        const char* text = krb5_get_error_message(nullptr, code);
        problem = std::string("the Kerberos library did not start: ") + (text ? text : "?");
        krb5_free_error_message(nullptr, text);
        context->m_context = nullptr;
        return nullptr;
    }
    return context;
}

KerberosContext::~KerberosContext()
{
    if (m_context)
        krb5_free_context(m_context);
    if (m_profileFd >= 0)
        close(m_profileFd);
}

std::string KerberosContext::Message(krb5_error_code code) const
{
    const char* text = krb5_get_error_message(m_context, code);
    std::string out = text ? text : "error " + std::to_string(code);
    krb5_free_error_message(m_context, text);
    return out;
}

std::string KerberosContext::Unparse(krb5_const_principal principal) const
{
    char* text = nullptr;
    if (!principal || krb5_unparse_name(m_context, principal, &text) != 0 || !text)
        return "?";
    std::string out = text;
    krb5_free_unparsed_name(m_context, text);
    return out;
}

} // namespace winplat::ads
