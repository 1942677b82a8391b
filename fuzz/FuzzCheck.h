// A property of a fuzz target: when it does not hold, say which and where, and abort, so that
// libFuzzer keeps the input and the replay test fails.
#pragma once

#define FUZZ_CHECK(cond) ::qmfuzz::Check((cond), #cond, __FILE__, __LINE__)

namespace qmfuzz
{

void Check(bool ok, const char* what, const char* file, int line);

} // namespace qmfuzz
