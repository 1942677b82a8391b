// Where a report run takes its password from, and what it leaves of it.
#include "cli/ReportOptions.h"
#include "tests/util/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qmtest;

namespace
{

struct OwnerCase
{
    std::string name;
    bool bOtherAccount;  // the file belongs to an account other than this process's
    std::string refusal; // found in the message; empty: the password is read
};

std::ostream& operator<<(std::ostream& os, const OwnerCase& c)
{
    return os << c.name;
}

class PasswordFileOwner : public testing::TestWithParam<OwnerCase>
{
};

// Private is not enough: the file's owner can put any password in it, so it must be the
// account that runs the scan (or root).
TEST_P(PasswordFileOwner, OnlyTheRunningAccountsFileIsRead)
{
    const OwnerCase& c = GetParam();
    TempDir dir("password-file");
    ASSERT_TRUE(dir.Valid()) << dir.Error();
    const std::string file = dir.Path() + "/password";
    std::ofstream(file) << "Secret1!\n";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    if (c.bOtherAccount)
    {
        const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
        if (::chown(file.c_str(), other, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "this account cannot give a file away";
    }
    CString strPassword;
    const std::string error = ReadPasswordFile(file, strPassword);
    if (c.refusal.empty())
    {
        EXPECT_EQ(error, "");
        EXPECT_EQ(strPassword, CString(_T("Secret1!")));
    }
    else
    {
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        EXPECT_TRUE(strPassword.IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordFileOwner,
                         testing::Values(OwnerCase{"own", false, ""},
                                         OwnerCase{"another_accounts", true,
                                                   "belongs to another account"}),
                         [](const auto& info) { return info.param.name; });

// The environment's password leaves the environment, and the text it had there is overwritten.
TEST(PasswordFromEnvironment, IsTakenOutAndItsTextOverwritten)
{
    static char entry[] = "QUILLMERE_PASSWORD=Secret1!";
    ASSERT_EQ(::putenv(entry), 0);
    const char* args[] = {"quillmere", "--report",           "/tmp", "--server", "EXCH01",
                          "--user",    "CORP\\Administrator"};
    CReportOptions options;
    EXPECT_EQ(
        ParseReportOptions(static_cast<int>(std::size(args)), const_cast<char**>(args), options),
        "");
    EXPECT_EQ(options.strPassword, CString(_T("Secret1!")));
    EXPECT_EQ(std::getenv("QUILLMERE_PASSWORD"), nullptr);
    const char* value = std::strchr(entry, '=') + 1;
    EXPECT_EQ(std::string(value, std::strlen("Secret1!")).find_first_not_of('\0'),
              std::string::npos)
        << value;
}

} // namespace
