#include "platform/ads/BindMethod.h"

#include "platform/base/Diagnostics.h"

namespace winplat::ads
{

BindMethod ConfiguredBindMethod(const PlatformConfig& config)
{
    std::string value = config.GetOr("directory", "authentication", "");
    const size_t first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    if (value.empty() || EqualsNoCase(value, "negotiate"))
        return BindMethod::Negotiate;
    if (EqualsNoCase(value, "kerberos"))
        return BindMethod::Kerberos;
    if (EqualsNoCase(value, "simple"))
        return BindMethod::Simple;
    DiagnoseF("directory", "configuration",
              "authentication = \"%s\" is none of negotiate, kerberos, simple; using kerberos",
              value.c_str());
    return BindMethod::Kerberos;
}

} // namespace winplat::ads
