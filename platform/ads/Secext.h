// The name of the account the process acts as, in the forms the security subsystem gives.
// Here that account is the one whose Kerberos credentials the process holds: a ticket in its
// credential cache (KRB5CCNAME), else a key in its client keytab (KRB5_CLIENT_KTNAME).
#pragma once

#include "platform/base/LastError.h"
#include "platform/base/WinTypes.h"

enum EXTENDED_NAME_FORMAT
{
    NameUnknown = 0,
    NameFullyQualifiedDN = 1,
    NameSamCompatible = 2, // NETBIOS\account
    NameDisplay = 3,
    NameUniqueId = 6,
    NameCanonical = 7,
    NameUserPrincipal = 8, // account@REALM
};

constexpr DWORD ERROR_NONE_MAPPED = 1332;
constexpr DWORD ERROR_NO_SUCH_LOGON_SESSION = 1312;

// TRUE with the name and *nSize set to its length (without the terminating zero). FALSE with
// the last error set: ERROR_MORE_DATA and *nSize the length needed (with the zero) when the
// buffer is too small; ERROR_NONE_MAPPED when the name has no such form here;
// ERROR_NO_SUCH_LOGON_SESSION, with a diagnostic line saying why, when the process holds no
// usable credentials; ERROR_INVALID_PARAMETER for a null size.
BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) noexcept;
#define GetUserNameEx GetUserNameExW
