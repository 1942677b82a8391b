// What a Kerberos step came to, in the terms the bind reports, and the one place that turns
// the library's error codes into those terms and into a diagnostic line.
#pragma once

#include "platform/ads/KerberosContext.h"
#include "platform/base/WinTypes.h"

#include <string>

namespace winplat::ads
{

struct KerberosOutcome
{
    HRESULT hr = S_OK;
    // Kerberos is not to be had here: the server offers no GSSAPI bind, the name is no
    // principal, or no KDC can be found for the realm. The one kind of failure after which
    // negotiate may still bind with the password over TLS; never a refusal by a KDC.
    bool unavailable = false;
    std::string reason; // with `unavailable`: why, for the line that says what happens instead

    bool Succeeded() const { return SUCCEEDED(hr); }
};

// Names the failure of `what` ("a ticket for alice@CORP.TEST") on a diagnostic line, and what
// it means: a wrong password, an unknown, disabled or expired account, a clock skew, a KDC that
// refuses or cannot be reached.
KerberosOutcome KerberosFailure(const KerberosContext& context, krb5_error_code code,
                                const std::string& what);

// A failure before the library was asked: a diagnostic line and a refusal.
KerberosOutcome KerberosRefusal(const std::string& why);

// Kerberos is not to be had; the caller says so, with what it does instead.
KerberosOutcome KerberosUnavailable(const std::string& why);

} // namespace winplat::ads
