// Scans with several mailboxes in flight against a generated organisation with every kind of
// mailbox and fault, and against a server that is slow, busy or keeps few connections: the
// three lists must be those of a scan one mailbox after another, line for line.
#include "platform/mapi/MapiFaults.h"
#include "scan/MailboxScanner.h"
#include "scan/StopFlag.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/MessageBoxLog.h"
#include "tests/util/StringLists.h"
#include "tests/util/TempDir.h"
#include "tools/orggen/OrgGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace qmtest;
using winplat::mapi::MapiFaults;
using winplat::mapi::MapiObject;

namespace
{

struct ScanLists
{
    std::vector<std::string> ost, nonOst, errors;
    bool operator==(const ScanLists&) const = default;
};

void PrintTo(const ScanLists& l, std::ostream* os)
{
    *os << l.ost.size() << " OST, " << l.nonOst.size() << " non-OST, " << l.errors.size()
        << " errors";
}

int ThreadsOfProcess()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

class ParallelScan : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("WINPLAT_QUIET", "1", 1);
        s_dir = new TempDir("parallel-scan");
        orggen::OrgShape shape;
        shape.mailboxes = 400;
        shape.contacts = 2;
        shape.cannotOpen = 3;
        shape.noRoot = 2;
        shape.noHierarchy = 2;
        shape.noTop = 2;
        shape.nearCase = 1;
        shape.nearSpace = 1;
        s_generator = new orggen::OrgGenerator(shape);
        const std::string ldif = s_dir->Path() + "/org.ldif";
        s_store = new std::string(s_dir->Path() + "/org.sqlite");
        ASSERT_EQ(s_generator->Write(ldif, *s_store, s_dir->Path() + "/expected.txt"), "");
        s_server = new SlapdServer;
        ASSERT_TRUE(s_server->Start({ReadWholeFile(ldif)})) << s_server->LastError();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_store;
        delete s_generator;
        delete s_dir;
        unsetenv("WINPLAT_QUIET");
    }

    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        g_nStopScan = 0;
        MapiFaults::Clear();
        Serve("");
    }
    void TearDown() override
    {
        MapiFaults::Clear();
        g_nStopScan = 0;
    }

    // The Exchange server with the extra settings given, one per line.
    void Serve(const std::string& settings)
    {
        const std::string text =
            ConfigFor(*s_server, "[messaging]\nprofiles = " + s_dir->Path() +
                                     "/profiles.db\n[exchange EXCH01]\nstore = " + *s_store + "\n" +
                                     settings + "\n");
        if (m_config)
            m_config->Write(text);
        else
            m_config = std::make_unique<ConfigFile>(text);
    }

    static ScanLists Expected()
    {
        const orggen::ExpectedLists& e = s_generator->Expected();
        return {e.ost, e.nonOst, e.errors};
    }

    ScanLists Scan(int nParallel, DWORD dwGiveUpMs = CBusyPolicy::DEFAULT_GIVE_UP_MS)
    {
        CMailboxScanner scanner;
        scanner.SetCredentials(_T("EXCH01"), _T("CORP\\Administrator"), _T("Secret1!"));
        scanner.m_nParallel = nParallel;
        scanner.m_dwBusyGiveUpMs = dwGiveUpMs;
        scanner.Run();
        m_mailboxes = Utf8(scanner.m_arrMailboxes);
        m_probed = InterlockedCompareExchange(&scanner.m_nProbed, 0, 0);
        return {Utf8(scanner.m_arrOst), Utf8(scanner.m_arrNonOst), Utf8(scanner.m_arrErrors)};
    }

    static TempDir* s_dir;
    static orggen::OrgGenerator* s_generator;
    static std::string* s_store;
    static SlapdServer* s_server;

    std::unique_ptr<ConfigFile> m_config;
    std::vector<std::string> m_mailboxes;
    LONG m_probed = 0;
};

TempDir* ParallelScan::s_dir = nullptr;
orggen::OrgGenerator* ParallelScan::s_generator = nullptr;
std::string* ParallelScan::s_store = nullptr;
SlapdServer* ParallelScan::s_server = nullptr;

struct ServerCase
{
    const char* name;
    int nParallel;
    const char* settings;
    long cap; // max_connections, 0 for none
    bool busy;
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

class SameLists : public ParallelScan, public testing::WithParamInterface<ServerCase>
{
};

} // namespace

// Whatever the order the probes finish in, and however often the server says busy, the lists
// are those of a scan one mailbox after another.
TEST_P(SameLists, AsOneMailboxAfterAnother)
{
    const ServerCase& c = GetParam();
    ASSERT_GT(Expected().ost.size(), 50u);
    ASSERT_GT(Expected().errors.size(), 20u);
    Serve(c.settings);
    MessageBoxLog boxes;
    const ScanLists lists = Scan(c.nParallel);
    EXPECT_EQ(lists, Expected());
    EXPECT_EQ(m_probed, static_cast<LONG>(m_mailboxes.size()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(MapiFaults::LiveObjects(), 0);
    EXPECT_EQ(MapiFaults::InitCount(), 0);
    if (c.cap > 0)
    {
        EXPECT_LE(MapiFaults::PeakOpenStores(), c.cap);
    }
    if (c.busy)
    {
        EXPECT_GT(MapiFaults::BusyAnswers(), 0u); // the retries were really exercised
    }
    else
    {
        EXPECT_EQ(MapiFaults::BusyAnswers(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SameLists,
    testing::Values(ServerCase{"OneByOne", 1, "", 0, false},
                    ServerCase{"Sixteen", 16, "", 0, false},
                    ServerCase{"SixtyFour", 64, "", 0, false},
                    ServerCase{"BusyEverySeventhCall", 16, "busy_every = 7", 0, true},
                    ServerCase{"OneByOneBusy", 1, "busy_every = 13", 0, true},
                    ServerCase{"FourConnections", 16, "max_connections = 4\nlatency_ms = 1", 4,
                               true},
                    ServerCase{"SlowBusyAndCapped", 32,
                               "max_connections = 6\nbusy_every = 11\nlatency_ms = 1", 6, true}),
    [](const testing::TestParamInfo<ServerCase>& i) { return i.param.name; });

// A busy answer at any step of a probe is retried: the same lists, and never "-Login failed."
// or another error for busy answers alone.
class BusyStep : public ParallelScan, public testing::WithParamInterface<const char*>
{
};

TEST_P(BusyStep, IsRetried)
{
    // Well inside the probes, three answers in a row.
    MapiFaults::Fail(GetParam(), MAPI_E_BUSY, 40, 3);
    MessageBoxLog boxes;
    EXPECT_EQ(Scan(4), Expected());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(MapiFaults::LiveObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, BusyStep,
                         testing::Values("IMAPISession::OpenMsgStore", "IMsgStore::OpenEntry",
                                         "IMAPIFolder::GetHierarchyTable", "IMAPITable::QueryRows"),
                         [](const testing::TestParamInfo<const char*>& i)
                         {
                             std::string name = i.param;
                             return name.substr(name.find("::") + 2);
                         });

// A server that stays busy gets its time, then each mailbox it would not serve is an error
// that says so, never "-Login failed.".
TEST_F(ParallelScan, ServerBusyForGoodIsReportedAsBusy)
{
    // Every store open after the administrator's own.
    MapiFaults::Fail("IMAPISession::OpenMsgStore", MAPI_E_BUSY, 2, 0);
    MessageBoxLog boxes;
    const ScanLists lists = Scan(8, 300);
    ScanLists expected;
    for (const std::string& dn : m_mailboxes)
        expected.errors.push_back(dn + "  -Server busy.");
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(m_probed, static_cast<LONG>(m_mailboxes.size()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(MapiFaults::LiveObjects(), 0);
}

// The logon too waits out a busy server, and says so when it stays busy.
TEST_F(ParallelScan, BusyLogonIsRetriedThenReported)
{
    {
        MapiFaults::Fail("MAPILogonEx", MAPI_E_BUSY, 1, 2);
        MessageBoxLog boxes;
        EXPECT_EQ(Scan(8), Expected());
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    MapiFaults::Clear();
    {
        MapiFaults::Fail("MAPILogonEx", MAPI_E_BUSY, 1, 0);
        MessageBoxLog boxes;
        EXPECT_EQ(Scan(8, 200), ScanLists{});
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Exchange login failed: the server stayed busy.");
    }
    EXPECT_EQ(MapiFaults::LiveObjects(), 0);
}

// Stop in the middle: every probe ends at its next look at the flag, and the teardown runs
// once, after the last probe has let go of its objects.
TEST_F(ParallelScan, StopTearsDownOnceAfterTheLastProbe)
{
    Serve("latency_ms = 1");
    MapiFaults::Record(true);
    MapiFaults::OnCall(
        "IMAPISession::OpenMsgStore", [] { InterlockedExchange(&g_nStopScan, 1); }, 60);
    long storesAtLogoff = -1, foldersAtLogoff = -1, tablesAtLogoff = -1;
    MapiFaults::OnCall("IMAPISession::Logoff",
                       [&]
                       {
                           storesAtLogoff = MapiFaults::LiveObjects(MapiObject::MsgStore);
                           foldersAtLogoff = MapiFaults::LiveObjects(MapiObject::Folder);
                           tablesAtLogoff = MapiFaults::LiveObjects(MapiObject::Table);
                       });
    const int threadsBefore = ThreadsOfProcess();
    MessageBoxLog boxes;
    Scan(16);
    EXPECT_GT(m_probed, 0);
    EXPECT_LT(m_probed, static_cast<LONG>(m_mailboxes.size()));
    EXPECT_EQ(MapiFaults::CallCount("IMAPISession::Logoff"), 1u);
    EXPECT_EQ(MapiFaults::CallCount("IProfAdmin::DeleteProfile"), 1u);
    EXPECT_EQ(storesAtLogoff, 0); // the administrator's own was released just before
    EXPECT_EQ(foldersAtLogoff, 0);
    EXPECT_EQ(tablesAtLogoff, 0);
    EXPECT_EQ(MapiFaults::LiveObjects(), 0);
    EXPECT_EQ(MapiFaults::InitCount(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    // The probe threads are gone (a thread may take a moment to leave after it signalled).
    for (int i = 0; i < 200 && ThreadsOfProcess() > threadsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(ThreadsOfProcess(), threadsBefore);
}
