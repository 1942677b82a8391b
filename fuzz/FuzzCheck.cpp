#include "fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace qmfuzz
{

void Check(bool ok, const char* what, const char* file, int line)
{
    if (ok)
        return;
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    std::abort();
}

} // namespace qmfuzz
