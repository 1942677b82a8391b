#include "bench/ScanFloor.h"

#include "tests/util/ProcessRunner.h"

#include <cstdio>

namespace qmbench
{

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    qmtest::ProcessOptions options;
    options.environment = env;
    options.timeout = std::chrono::minutes(10);
    qmtest::ProcessResult r = qmtest::RunProcess(argv, options);
    if (!r.Succeeded())
        std::fprintf(stderr, "%s\n", r.Describe().c_str());
    return r.Succeeded();
}

std::vector<std::string> LdapsearchMailboxes(const std::string& uri, const std::string& bindDn,
                                             const std::string& suffix)
{
    return {"ldapsearch",
            "-LLL",
            "-x",
            "-ZZ",
            "-H",
            uri,
            "-D",
            bindDn,
            "-w",
            "Secret1!",
            "-b",
            suffix,
            "-E",
            "pr=1000/noprompt",
            "(&(mailnickname=*)(objectCategory=person))",
            "cn",
            "legacyExchangeDN",
            "msExchHideFromAddressLists"};
}

std::vector<std::string> SqliteTopFolders(const std::string& store)
{
    return {"sqlite3", store,
            "SELECT m.dn, f.ost_id IS NOT NULL FROM mailbox m JOIN root_folder f "
            "ON f.mailbox = m.id WHERE f.display_name = 'Top of Information Store'"};
}

double MeasureFloor(const qmtest::SlapdServer& server, const std::string& bindDn,
                    const std::string& store)
{
    const auto ldapsearch = LdapsearchMailboxes(server.LdapUri(), bindDn, server.Suffix());
    const auto sqlite = SqliteTopFolders(store);
    Run(ldapsearch, server.ClientEnvironment());
    Run(sqlite);
    const auto f0 = Clock::now();
    if (!Run(ldapsearch, server.ClientEnvironment()) || !Run(sqlite))
        return -1;
    return Seconds(f0);
}

} // namespace qmbench
