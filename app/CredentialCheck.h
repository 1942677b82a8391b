// The credential check that Verify and Generate run, apart from the dialog so that another
// front end runs the same check on the same inputs.
#pragma once

#include "platform/base/CString.h"

// Finds a controller of the user name's domain and binds to it with the account and the
// password. Shows its own message on failure ("Invalid credentials.", "Invalid domain name.")
// and returns FALSE; TRUE when the bind was accepted.
BOOL CheckCredentials(const CString& strUserName, const CString& strPassword);
