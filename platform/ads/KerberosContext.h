// One Kerberos library context whose configuration is ours first and the system's after:
// the realm's KDCs as found here, no DNS lookups of its own, no host name rewriting, and no
// silent correction of a clock the KDC finds wrong. The configuration lives in an anonymous
// memory file, so nothing is written to disk.
#pragma once

#include "platform/ads/KdcList.h"

#include <krb5.h>
#include <memory>
#include <string>

namespace winplat::ads
{

class KerberosContext final
{
public:
    // Null, with the reason in `problem`, when the library cannot start.
    static std::unique_ptr<KerberosContext> Create(const std::string& realm, const KdcList& kdcs,
                                                   std::string& problem);
    ~KerberosContext();
    KerberosContext(const KerberosContext&) = delete;
    KerberosContext& operator=(const KerberosContext&) = delete;

    krb5_context Get() const noexcept { return m_context; }
    // The library's words for an error code.
    std::string Message(krb5_error_code code) const;
    std::string Unparse(krb5_const_principal principal) const;

private:
    KerberosContext() = default;

    krb5_context m_context = nullptr;
    int m_profileFd = -1; // the memory file the context's configuration reads
};

} // namespace winplat::ads
