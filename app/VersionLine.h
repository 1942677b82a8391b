// What "quillmere --version" prints: the product name and version of the version resource.
#pragma once

#include "platform/base/CString.h"

// "<ProductName> <ProductVersion>" of the running program's version resource; empty when the
// program has none.
CString GetVersionLine();

// Writes that line to standard output. 0 when it was written, 1 (with a message on standard
// error) when there is no version resource or the output could not be written.
int PrintVersion();
