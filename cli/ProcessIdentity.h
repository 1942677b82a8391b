// Whether the Kerberos credentials this process holds are those of the account the command
// line names: a run must never act as somebody else without saying so.
#pragma once

#include "platform/base/CString.h"

#include <string>

// Empty when they are strUser's (DOMAIN\account, DOMAIN its NetBIOS or DNS name or the realm),
// else the message that says whose they are, or that there are none.
std::string CheckProcessIdentity(const CString& strUser);
