// Which front end a command line starts: the report's own options select it, anything else
// is the dialog's (the toolkit takes its own options from there).
#include "cli/ReportRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct ChoiceCase
{
    std::string name;
    std::vector<std::string> args; // after the program
    bool bReport;
};

std::ostream& operator<<(std::ostream& os, const ChoiceCase& c)
{
    return os << c.name;
}

class CommandLineChoice : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(CommandLineChoice, OwnOptionsOnly)
{
    std::vector<std::string> args = {"quillmere"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(IsReportCommandLine(static_cast<int>(args.size()), argv.data()), GetParam().bReport);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineChoice,
    testing::Values(ChoiceCase{"none", {}, false},
                    ChoiceCase{"platform", {"-platform", "offscreen"}, false},
                    ChoiceCase{"style", {"-style", "fusion"}, false},
                    ChoiceCase{"reverse", {"-reverse"}, false},
                    ChoiceCase{"option_prefix", {"--reports", "/srv/r"}, false},
                    ChoiceCase{"report", {"--report", "/srv/r", "--server", "EXCH01"}, true},
                    ChoiceCase{"report_with_equals", {"--report=/srv/r"}, true},
                    ChoiceCase{"server_first", {"--server", "EXCH01"}, true},
                    ChoiceCase{"kerberos_first", {"--kerberos"}, true},
                    ChoiceCase{"parallel_first", {"--parallel=4"}, true},
                    ChoiceCase{"password_refused", {"--password=x"}, true},
                    ChoiceCase{"help", {"--help"}, true}, ChoiceCase{"h", {"-h"}, true},
                    ChoiceCase{"version", {"--version"}, true}),
    [](const auto& info) { return info.param.name; });

} // namespace
