// The user name of a bind as the directory client turns it into a simple bind, against what
// the server's root DSE and the machine's configuration say. A planned name is final: planned
// again it stays as it is.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/ads/BindName.h"
#include "platform/ads/DnsSrvRecord.h"

#include <string>

using namespace winplat::ads;

namespace
{

bool LooksLikeDn(const std::string& user)
{
    const size_t eq = user.find('=');
    return eq != std::string::npos && eq > 0 && user.find('\\') > eq && user.find('@') > eq;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t flags = in.Byte();
    RootDse rootDse;
    if ((flags & 1) != 0)
        rootDse.supportedCapabilities.push_back("1.2.840.113556.1.4.800");
    rootDse.defaultNamingContext = in.Line();
    if ((flags & 2) != 0)
        rootDse.namingContexts.push_back(in.Line());
    MachineDomain machine;
    // A NetBIOS domain name has neither '\\' nor '@' (the configuration's own business).
    machine.netbios = in.Line();
    std::erase_if(machine.netbios, [](char c) { return c == '\\' || c == '@'; });
    machine.dns = in.Line();
    const std::string user = in.Rest();

    // The server's DNS domain is used as typed: whatever the base holds, it never throws.
    const std::string domain = rootDse.DnsDomain();
    const BindPlan plan = PlanBind(user, rootDse, machine);
    if (user.empty())
    {
        FUZZ_CHECK(plan.kind == BindPlan::Kind::Refuse);
        return 0;
    }
    if (plan.kind == BindPlan::Kind::Refuse)
        return 0;
    FUZZ_CHECK(!plan.name.empty());
    if (LooksLikeDn(user))
        FUZZ_CHECK(plan.kind == BindPlan::Kind::Direct && plan.name == user);
    if (!rootDse.IsActiveDirectory())
    {
        // A plain server knows DNs only: anything else is an account to look up.
        FUZZ_CHECK((plan.kind == BindPlan::Kind::Direct) == LooksLikeDn(user));
        if (plan.kind == BindPlan::Kind::LookupAccount)
            FUZZ_CHECK(user.find(plan.name) != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(plan.kind == BindPlan::Kind::Direct);
    // Active Directory never gets a bare account.
    FUZZ_CHECK(plan.name.find_first_of("\\@=") != std::string::npos);
    // An account name never holds '\\' or '@'; with one, the text is no account form at all.
    const size_t bs = user.find('\\');
    if (bs != std::string::npos && user.find_first_of("\\@", bs + 1) != std::string::npos)
        return 0;
    const BindPlan again = PlanBind(plan.name, rootDse, machine);
    FUZZ_CHECK(again.kind == BindPlan::Kind::Direct && again.name == plan.name);
    return 0;
}
