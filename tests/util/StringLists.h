// A list of the program's strings as UTF-8, for comparing with what a generator wrote.
#pragma once

#include "platform/base/Base.h"

#include <string>
#include <vector>

namespace qmtest
{

inline std::vector<std::string> Utf8(const CStringArray& a)
{
    std::vector<std::string> out;
    for (const CString& s : a)
        out.push_back(winplat::ToUtf8(s));
    return out;
}

} // namespace qmtest
