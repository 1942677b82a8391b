// Profiles seen from other processes: they outlive the program that made them, and two
// programs changing them at once corrupt nothing.
#include "tests/util/MapiTestEnv.h"
#include "tests/util/ProcessRunner.h"

#include "platform/base/ComPtr.h"

#include <sqlite3.h>

#include <set>
#include <sstream>
#include <thread>

using namespace mapitest;

namespace
{

// Runs the profile tool as a separate process against the same configuration, so profiles are
// checked across process boundaries rather than within this one.
class ProfileProcessTest : public MapiTest
{
protected:
    // Prepends the tool path to the arguments. The child gets this test's configuration through
    // WINPLAT_CONFIG, so both processes use one profile store. A hung child is stopped after 120
    // seconds.
    qmtest::ProcessResult Tool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{PROFILE_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        qmtest::ProcessOptions options;
        options.environment = {"WINPLAT_CONFIG=" + m_env->ConfigPath()};
        options.timeout = std::chrono::seconds(120);
        return qmtest::RunProcess(argv, options);
    }

    // Splits on newlines. A final newline yields no empty last element, so "EXCH01\n" gives one
    // line.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    std::vector<std::string> OurNames()
    {
        CComPtr<IProfAdmin> admin;
        EXPECT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
        return ProfileNames(admin);
    }
};

TEST_F(ProfileProcessTest, AnotherProcessSeesAProfileWithItsConfiguration)
{
    // The name holds an apostrophe, a slash and non-ASCII letters; it must come back from the
    // other process byte for byte.
    CreateExchangeProfile("Zoë's scan/2", "EXCH01", "Administrator");
    auto list = Tool({"list"});
    ASSERT_TRUE(list.Succeeded()) << list.Describe();
    EXPECT_EQ(Lines(list.out), std::vector<std::string>{"Zoë's scan/2"});
    auto server = Tool({"server", "Zoë's scan/2"});
    ASSERT_TRUE(server.Succeeded()) << server.Describe();
    EXPECT_EQ(server.out, "EXCH01\n");
}

TEST_F(ProfileProcessTest, AProfileLeftByAProgramThatDiedIsThereForTheNextRun)
{
    // The tool's crash command is expected to exit with code 3 after leaving the profile behind.
    // The profile must survive the process that made it.
    auto crash = Tool({"crash", "TempAdmin1"});
    EXPECT_EQ(crash.exitCode, 3) << crash.Describe();
    EXPECT_EQ(OurNames(), std::vector<std::string>{"TempAdmin1"});
    CComPtr<IProfAdmin> admin;
    ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    char name[] = "TempAdmin1";
    // The leftover profile still holds its name, so creating it again is refused as taken.
    EXPECT_EQ(admin->CreateProfile(name, nullptr, 0, 0), MAPI_E_NO_ACCESS);
    auto server = Tool({"server", "TempAdmin1"});
    EXPECT_EQ(server.out, "EXCH01\n") << server.Describe();
}

TEST_F(ProfileProcessTest, TwoProgramsChangingProfilesAtOnceCorruptNothing)
{
    constexpr int kCount = 60;
    qmtest::ProcessResult a;
    qmtest::ProcessResult b;
    // Each thread starts one churn process, so the two processes change the profile store at the
    // same time.
    std::thread ta([&] { a = Tool({"churn", "A", std::to_string(kCount)}); });
    std::thread tb([&] { b = Tool({"churn", "B", std::to_string(kCount)}); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a.Succeeded()) << a.Describe();
    ASSERT_TRUE(b.Succeeded()) << b.Describe();
    // Each shared name was created by exactly one of the two.
    EXPECT_EQ(std::stoi(a.out) + std::stoi(b.out), kCount);
    std::multiset<std::string> names;
    for (const std::string& n : OurNames())
        names.insert(n);
    std::multiset<std::string> expected;
    // Expected end state for kCount = 60: all 60 Shared names, plus A-i and B-i for each odd i, 30
    // of each, 120 names in all. The multiset also catches duplicates.
    for (int i = 0; i < kCount; ++i)
    {
        expected.insert("Shared-" + std::to_string(i));
        if (i % 2 == 1)
        {
            expected.insert("A-" + std::to_string(i));
            expected.insert("B-" + std::to_string(i));
        }
    }
    EXPECT_EQ(names, expected);
    // Every profile that is left still has its one configured service.
    for (int i = 1; i < kCount; i += 2)
    {
        auto server = Tool({"server", "A-" + std::to_string(i)});
        EXPECT_EQ(server.out, "EXCH01\n") << server.Describe();
    }
    // Opened read-only and checked with SQLite's own integrity check, whose single row must read
    // "ok".
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(m_env->ProfileStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace
