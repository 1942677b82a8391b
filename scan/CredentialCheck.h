// The credential check that Verify and Generate run, apart from the dialog so that another
// front end runs the same check on the same inputs.
#pragma once

#include "platform/base/CString.h"

// Finds a controller of the user name's domain and binds to it with the account and the
// password. Shows its own message on failure ("Invalid credentials.", "Invalid domain name.")
// and returns FALSE; TRUE when the bind was accepted.
BOOL CheckCredentials(const CString& strUserName, const CString& strPassword);

// The same check with the credentials the process already holds (a Kerberos ticket or keytab)
// instead of a password: binds to a controller of the user name's domain with no name and no
// password. Whose credentials they are is not checked here.
BOOL CheckProcessCredentials(const CString& strUserName);
