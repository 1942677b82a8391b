// What the Exchange stand-in costs: the round trip of each call that goes to the server, the
// connections a session may hold, a server that is busy now and then, and many threads using
// one session at once.
#include "tests/util/MapiTestEnv.h"

#include "platform/base/ComPtr.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <thread>

using namespace mapitest;
using winplat::mapi::MapiFaults;
using winplat::mapi::MapiObject;

namespace
{

// Flags every probe opens a mailbox with, as a scan does.
constexpr ULONG kProbeOpenFlags = MDB_NO_DIALOG | MAPI_BEST_ACCESS | MDB_TEMPORARY | MDB_NO_MAIL;
// Server DN handed to CreateStoreEntryID with each mailbox DN.
const std::string kServerDn = "/cn=Configuration/cn=Servers/cn=EXCH01/cn=Microsoft Private MDB";

// What a probe of one mailbox found: the result of each step, then the folder rows.
struct ProbeResult
{
    // Each step's result starts as S_OK, so a step never reached compares equal to a step that
    // succeeded. operator== compares the folder list too.
    HRESULT open = S_OK;
    HRESULT root = S_OK;
    HRESULT hierarchy = S_OK;
    std::vector<std::string> folders; // name and PR_OST_OSTID size or error

    bool operator==(const ProbeResult&) const = default;
};

class ServerCostTest : public MapiTest
{
protected:
    // An administrator, users with a few folders each, and mailboxes whose steps fail.
    void Org(const std::string& settings, int users = 6)
    {
        std::vector<MailboxLayout> boxes{Mailbox("Administrator")};
        for (int i = 0; i < users; ++i)
        {
            MailboxLayout m = Mailbox(User(i), std::vector<unsigned char>(8 + i, 0x5A));
            if (i % 4 == 1)
                m.folders.push_back(FolderLayout{"Extra " + std::to_string(i), std::nullopt});
            boxes.push_back(std::move(m));
        }
        MailboxLayout locked = Mailbox("locked");
        locked.openResult = MAPI_E_LOGON_FAILED;
        MailboxLayout noRoot = Mailbox("noroot");
        noRoot.rootResult = MAPI_E_NO_ACCESS;
        MailboxLayout noTable = Mailbox("notable");
        noTable.hierarchyResult = MAPI_E_CALL_FAILED;
        boxes.insert(boxes.end(), {locked, noRoot, noTable});
        ConfigureServer(boxes, settings);
        CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    }

    static std::string User(int i) { return "user" + std::to_string(i); }

    void LogonAndOpenDefault()
    {
        ASSERT_EQ(Logon("TempAdmin1", &m_session), S_OK);
        ASSERT_NO_FATAL_FAILURE(OpenDefaultStore(m_session, MAPI_BEST_ACCESS, &m_adminStore));
    }

    // Builds an admin entry ID for the mailbox through the admin store's IExchangeManageStore and
    // opens it with the probe flags. The entry ID is freed whatever the open returned.
    HRESULT OpenMailbox(const std::string& alias, LPMDB* store)
    {
        CComPtr<IExchangeManageStore> manage;
        HRESULT hr = m_adminStore->QueryInterface(IID_IExchangeManageStore,
                                                  reinterpret_cast<void**>(&manage));
        if (FAILED(hr))
            return hr;
        std::string server = kServerDn;
        std::string mailbox = DnOf(alias);
        ULONG cb = 0;
        LPENTRYID eid = nullptr;
        hr = manage->CreateStoreEntryID(server.data(), mailbox.data(),
                                        OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_TAKE_OWNERSHIP,
                                        &cb, &eid);
        if (FAILED(hr))
            return hr;
        hr = m_session->OpenMsgStore(0, cb, eid, nullptr, kProbeOpenFlags, store);
        MAPIFreeBuffer(eid);
        return hr;
    }

    // A null entry ID opens the store's root. The IUnknown is released on return, and the folder
    // is handed out through QueryInterface.
    static HRESULT OpenRoot(IMsgStore* store, LPMAPIFOLDER* folder)
    {
        ULONG type = 0;
        CComPtr<IUnknown> unk;
        HRESULT hr = store->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unk);
        if (FAILED(hr))
            return hr;
        return unk->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(folder));
    }

    // The probe a scan makes of one mailbox, every step as one call.
    ProbeResult Probe(const std::string& alias)
    {
        ProbeResult r;
        CComPtr<IMsgStore> store;
        if (FAILED(r.open = OpenMailbox(alias, &store)))
            return r;
        CComPtr<IMAPIFolder> folder;
        if (FAILED(r.root = OpenRoot(store, &folder)))
            return r;
        CComPtr<IMAPITable> table;
        if (FAILED(r.hierarchy = folder->GetHierarchyTable(MAPI_UNICODE, &table)))
            return r;
        SizedSPropTagArray(2, cols) = {2, {PR_DISPLAY_NAME_W, PR_OST_OSTID}};
        // TBL_BATCH defers the column change, so it costs no round trip of its own.
        EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), TBL_BATCH), S_OK);
        for (;;)
        {
            RowsHolder rows;
            // One row per call, so each folder is its own round trip. A failure is recorded as a
            // folder entry and ends the walk.
            HRESULT hr = table->QueryRows(1, 0, &rows.rows);
            if (FAILED(hr))
            {
                r.folders.push_back("QueryRows failed: " + std::to_string(hr));
                break;
            }
            if (rows.rows->cRows == 0)
                break;
            const SPropValue* v = rows.rows->aRow[0].lpProps;
            // When a folder has no PR_OST_OSTID, that column comes back with a different tag and
            // an error code, recorded as "error <code>".
            r.folders.push_back(Narrow(v[0].Value.lpszW) + " " +
                                (v[1].ulPropTag == PR_OST_OSTID
                                     ? std::to_string(v[1].Value.bin.cb)
                                     : "error " + std::to_string(v[1].Value.err)));
        }
        return r;
    }

    // The admin store is released before Logoff, and Logoff is checked only when a session was
    // made.
    void TearDown() override
    {
        m_adminStore.Release();
        if (m_session)
        {
            EXPECT_EQ(m_session->Logoff(0, 0, 0), S_OK);
        }
        m_session.Release();
        MapiTest::TearDown();
    }

    CComPtr<IMAPISession> m_session;
    CComPtr<IMsgStore> m_adminStore;
};

// The objects a call of the table below works on, made without counting.
struct Objects
{
    IMAPISession* session = nullptr;
    IMsgStore* store = nullptr;
    IMAPIFolder* folder = nullptr;
    IMAPITable* table = nullptr;
    IMAPITable* stores = nullptr; // the session's own table of stores
};

// remote is the expected rise in MapiFaults::RemoteCalls() across one call.
struct CallCase
{
    const char* label;
    unsigned remote; // round trips the call makes
    std::function<HRESULT(Objects&)> call;
};

class RemoteCallTest : public ServerCostTest, public ::testing::WithParamInterface<CallCase>
{
};

// Built once on first use and kept static, so FindRow and Restrict get a pointer that stays valid.
SRestriction* AnyName()
{
    static SRestriction res = []
    {
        SRestriction r{};
        r.rt = RES_EXIST;
        r.res.resExist.ulPropTag = PR_DISPLAY_NAME_W;
        return r;
    }();
    return &res;
}

LPSPropTagArray NameColumn()
{
    static SizedSPropTagArray(1, cols) = {1, {PR_DISPLAY_NAME_W}};
    return reinterpret_cast<LPSPropTagArray>(&cols);
}

LPSSortOrderSet ByName()
{
    // One sort key: display name, descending.
    static SSortOrderSet sort{1, 0, 0, {{PR_DISPLAY_NAME_W, TABLE_SORT_DESCEND}}};
    return &sort;
}

// Every object is made before the count is taken, so only the round trips of the case's own call
// are measured.
TEST_P(RemoteCallTest, OnlyCallsToTheServerMakeARoundTrip)
{
    const CallCase& c = GetParam();
    Org("");
    LogonAndOpenDefault();
    CComPtr<IMAPIFolder> folder;
    ASSERT_EQ(OpenRoot(m_adminStore, &folder), S_OK);
    CComPtr<IMAPITable> table;
    ASSERT_EQ(folder->GetHierarchyTable(MAPI_UNICODE, &table), S_OK);
    CComPtr<IMAPITable> stores;
    ASSERT_EQ(m_session->GetMsgStoresTable(0, &stores), S_OK);
    Objects o{m_session, m_adminStore, folder, table, stores};
    const unsigned long long before = MapiFaults::RemoteCalls();
    EXPECT_TRUE(SUCCEEDED(c.call(o)));
    EXPECT_EQ(MapiFaults::RemoteCalls() - before, c.remote);
}

HRESULT Props(IMAPIProp* prop)
{
    ULONG count = 0;
    BufferHolder values;
    return prop->GetProps(NameColumn(), 0, &count, reinterpret_cast<LPSPropValue*>(&values.p));
}

HRESULT PropList(IMAPIProp* prop)
{
    BufferHolder tags;
    return prop->GetPropList(0, reinterpret_cast<LPSPropTagArray*>(&tags.p));
}

HRESULT Rows(IMAPITable* table)
{
    RowsHolder rows;
    return table->QueryRows(5, 0, &rows.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RemoteCallTest,
    ::testing::Values(
        CallCase{"Logon", 1,
                 [](Objects&)
                 {
                     CComPtr<IMAPISession> s;
                     std::u16string name = u"TempAdmin1";
                     // A second session on the same profile. The one round trip expected covers
                     // the logon and the log-off together.
                     HRESULT hr = MAPILogonEx(0, name.data(), nullptr,
                                              MAPI_UNICODE | MAPI_EXTENDED | MAPI_EXPLICIT_PROFILE |
                                                  MAPI_NEW_SESSION,
                                              &s);
                     if (s)
                         s->Logoff(0, 0, 0);
                     return hr;
                 }},
        CallCase{"OpenMsgStore", 1,
                 [](Objects& o)
                 {
                     CComPtr<IMsgStore> s;
                     std::vector<unsigned char> eid;
                     // Reads the session's table of stores, which the GetMsgStoresTable and
                     // StoresTableCalls cases show costs no round trip, so the one expected
                     // belongs to the open.
                     DefaultStoreEntryId(o.session, &eid);
                     return OpenStore(o.session, eid, MAPI_BEST_ACCESS, &s);
                 }},
        CallCase{"StoreOpenEntry", 1,
                 [](Objects& o)
                 {
                     CComPtr<IUnknown> root;
                     ULONG type = 0;
                     // A null entry ID opens the root folder.
                     return o.store->OpenEntry(0, nullptr, nullptr, 0, &type, &root);
                 }},
        CallCase{"StoreGetProps", 1, [](Objects& o) { return Props(o.store); }},
        CallCase{"StoreGetPropList", 1, [](Objects& o) { return PropList(o.store); }},
        CallCase{"FolderGetProps", 1, [](Objects& o) { return Props(o.folder); }},
        CallCase{"FolderGetPropList", 1, [](Objects& o) { return PropList(o.folder); }},
        CallCase{"GetHierarchyTable", 1,
                 [](Objects& o)
                 {
                     CComPtr<IMAPITable> t;
                     return o.folder->GetHierarchyTable(0, &t);
                 }},
        CallCase{"GetContentsTable", 1,
                 [](Objects& o)
                 {
                     CComPtr<IMAPITable> t;
                     return o.folder->GetContentsTable(0, &t);
                 }},
        CallCase{"QueryRows", 1, [](Objects& o) { return Rows(o.table); }},
        CallCase{"FindRow", 1,
                 [](Objects& o) { return o.table->FindRow(AnyName(), BOOKMARK_BEGINNING, 0); }},
        CallCase{"GetRowCount", 1,
                 [](Objects& o)
                 {
                     ULONG n = 0;
                     return o.table->GetRowCount(0, &n);
                 }},
        CallCase{"SeekRowForward", 1,
                 [](Objects& o) { return o.table->SeekRow(BOOKMARK_BEGINNING, 1, nullptr); }},
        CallCase{"SeekRowFromCurrent", 1,
                 [](Objects& o) { return o.table->SeekRow(BOOKMARK_CURRENT, 0, nullptr); }},
        CallCase{"SetColumns", 1, [](Objects& o) { return o.table->SetColumns(NameColumn(), 0); }},
        CallCase{"Restrict", 1, [](Objects& o) { return o.table->Restrict(AnyName(), 0); }},
        CallCase{"SortTable", 1, [](Objects& o) { return o.table->SortTable(ByName(), 0); }},
        CallCase{"SeekRowToTheBeginning", 0,
                 [](Objects& o) { return o.table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr); }},
        CallCase{"SetColumnsBatched", 0,
                 [](Objects& o) { return o.table->SetColumns(NameColumn(), TBL_BATCH); }},
        CallCase{"RestrictBatched", 0,
                 [](Objects& o) { return o.table->Restrict(AnyName(), TBL_BATCH); }},
        CallCase{"SortTableBatched", 0,
                 [](Objects& o) { return o.table->SortTable(ByName(), TBL_BATCH); }},
        CallCase{"CreateStoreEntryID", 0,
                 [](Objects& o)
                 {
                     CComPtr<IExchangeManageStore> manage;
                     HRESULT hr = o.store->QueryInterface(IID_IExchangeManageStore,
                                                          reinterpret_cast<void**>(&manage));
                     if (FAILED(hr))
                         return hr;
                     std::string server = kServerDn;
                     std::string dn = DnOf("user1");
                     ULONG cb = 0;
                     BufferHolder eid;
                     return manage->CreateStoreEntryID(server.data(), dn.data(),
                                                       OPENSTORE_USE_ADMIN_PRIVILEGE, &cb,
                                                       reinterpret_cast<LPENTRYID*>(&eid.p));
                 }},
        CallCase{"StoreLogoff", 0,
                 [](Objects& o)
                 {
                     // StoreLogoff on the admin store reaches no server.
                     ULONG flags = LOGOFF_NO_WAIT;
                     return o.store->StoreLogoff(&flags);
                 }},
        CallCase{"GetMsgStoresTable", 0,
                 [](Objects& o)
                 {
                     CComPtr<IMAPITable> t;
                     return o.session->GetMsgStoresTable(0, &t);
                 }},
        CallCase{"StoresTableCalls", 0,
                 [](Objects& o)
                 {
                     ULONG n = 0;
                     HRESULT hr = o.stores->SetColumns(NameColumn(), 0);
                     if (SUCCEEDED(hr))
                         hr = o.stores->GetRowCount(0, &n);
                     // Each step runs only if the one before succeeded. The session's own stores
                     // table answers all three without the server.
                     return SUCCEEDED(hr) ? Rows(o.stores) : hr;
                 }},
        CallCase{"ProfileAdministration", 0,
                 [](Objects&)
                 {
                     CComPtr<IProfAdmin> admin;
                     // Profile administration works on the local profile store only, so none of it
                     // is a round trip.
                     HRESULT hr = MAPIAdminProfiles(0, &admin);
                     if (FAILED(hr))
                         return hr;
                     CComPtr<IMAPITable> profiles;
                     hr = admin->GetProfileTable(0, &profiles);
                     return SUCCEEDED(hr) ? Rows(profiles) : hr;
                 }}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.label; });

TEST_F(ServerCostTest, ARoundTripTakesAtLeastTheLatency)
{
    using Clock = std::chrono::steady_clock;
    // With 60 ms of latency, both the logon and a single QueryRows must take at least that long,
    // since each makes one round trip.
    Org("latency_ms = 60");
    auto start = Clock::now();
    ASSERT_EQ(Logon("TempAdmin1", &m_session), S_OK);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
    ASSERT_NO_FATAL_FAILURE(OpenDefaultStore(m_session, MAPI_BEST_ACCESS, &m_adminStore));
    CComPtr<IMAPIFolder> folder;
    ASSERT_EQ(OpenRoot(m_adminStore, &folder), S_OK);
    CComPtr<IMAPITable> table;
    ASSERT_EQ(folder->GetHierarchyTable(MAPI_UNICODE, &table), S_OK);
    start = Clock::now();
    EXPECT_EQ(Rows(table), S_OK);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
}

// A fault set on a call still answers before the server is reached.
TEST_F(ServerCostTest, AFaultIsAnsweredWithoutARoundTrip)
{
    // Busy answers are on but rare enough not to hit here; the test checks that the fault is not
    // counted as one.
    Org("busy_every = 1000");
    LogonAndOpenDefault();
    CComPtr<IMAPIFolder> folder;
    ASSERT_EQ(OpenRoot(m_adminStore, &folder), S_OK);
    CComPtr<IMAPITable> table;
    ASSERT_EQ(folder->GetHierarchyTable(MAPI_UNICODE, &table), S_OK);
    const unsigned long long calls = MapiFaults::RemoteCalls();
    MapiFaults::Fail("IMAPITable::QueryRows", MAPI_E_BUSY);
    RowsHolder rows;
    // The faulted call answers without reaching the server: RemoteCalls is unchanged. The same
    // call succeeds with the next one counted.
    EXPECT_EQ(table->QueryRows(1, 0, &rows.rows), MAPI_E_BUSY);
    EXPECT_EQ(rows.rows, nullptr);
    EXPECT_EQ(MapiFaults::RemoteCalls(), calls);
    EXPECT_EQ(MapiFaults::BusyAnswers(), 0u);
    EXPECT_EQ(table->QueryRows(1, 0, &rows.rows), S_OK);
    EXPECT_EQ(MapiFaults::RemoteCalls(), calls + 1);
}

// Server settings, how many extra mailboxes fit, and the answer to one more.
struct LimitCase
{
    const char* label;
    std::string settings;
    int opened;      // mailboxes that open besides the default store
    HRESULT refusal; // the answer to one more
};

class ConnectionLimitTest : public ServerCostTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(ConnectionLimitTest, OneStoreMoreIsRefusedUntilOneIsReleased)
{
    const LimitCase& c = GetParam();
    Org(c.settings);
    LogonAndOpenDefault();
    // The default store is already open, so opened mailboxes plus one is the number of stores
    // held.
    std::vector<CComPtr<IMsgStore>> open(c.opened);
    for (int i = 0; i < c.opened; ++i)
        ASSERT_EQ(OpenMailbox(User(i), &open[i]), S_OK) << i;
    const long live = MapiFaults::LiveObjects();
    CComPtr<IMsgStore> refused;
    EXPECT_EQ(OpenMailbox(User(c.opened), &refused), c.refusal);
    EXPECT_FALSE(refused);
    // A refused open creates no object, and only a MAPI_E_BUSY refusal counts as a busy answer.
    EXPECT_EQ(MapiFaults::LiveObjects(), live);
    EXPECT_EQ(MapiFaults::BusyAnswers(), c.refusal == MAPI_E_BUSY ? 1u : 0u);
    EXPECT_EQ(MapiFaults::PeakOpenStores(), c.opened + 1);
    // Freeing one store makes room for the refused mailbox. The peak stays the same because the
    // total is back at the limit, not over it.
    open.back().Release();
    EXPECT_EQ(OpenMailbox(User(c.opened), &refused), S_OK);
    EXPECT_EQ(MapiFaults::PeakOpenStores(), c.opened + 1);
}

// max_connections = 3 gives the default store plus 2, then busy. max_connections = 2 gives default
// plus 1, then busy, below a store limit of 4. With max_open_stores = 3 below 4 connections,
// default plus 2, then MAPI_E_SESSION_LIMIT, which is not a busy answer.
INSTANTIATE_TEST_SUITE_P(
    Limits, ConnectionLimitTest,
    ::testing::Values(LimitCase{"Connections", "max_connections = 3", 2, MAPI_E_BUSY},
                      LimitCase{"ConnectionsBelowStoreLimit",
                                "max_connections = 2\nmax_open_stores = 4", 1, MAPI_E_BUSY},
                      LimitCase{"StoreLimitBelowConnections",
                                "max_connections = 4\nmax_open_stores = 3", 2,
                                MAPI_E_SESSION_LIMIT}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.label; });

// Threads that all open a store at the same moment: exactly as many as there are connections
// left get one, the others are told the server is busy.
TEST_F(ServerCostTest, RacingOpensNeverPassTheConnectionLimit)
{
    // Each round, 12 threads race for the 3 connections the default store leaves free: 8 × 3 = 24
    // opens and 8 × (12 − 4 + 1) = 72 busy answers.
    constexpr int kThreads = 12;
    constexpr int kRounds = 8;
    constexpr long kConnections = 4;
    Org("max_connections = 4", kThreads);
    LogonAndOpenDefault();
    std::barrier sync(kThreads);
    std::atomic<int> opened{0};
    std::atomic<int> busy{0};
    std::atomic<int> other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    CComPtr<IMsgStore> store;
                    HRESULT hr = OpenMailbox(User(t), &store);
                    (hr == S_OK ? opened : hr == MAPI_E_BUSY ? busy : other)++;
                    // Waits until every thread has tried while the winners still hold their
                    // stores. The second wait keeps the next round from starting before all stores
                    // are released.
                    sync.arrive_and_wait(); // every thread has tried while the others hold
                    store.Release();
                    sync.arrive_and_wait();
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(opened.load(), kRounds * (kConnections - 1));
    EXPECT_EQ(busy.load(), kRounds * (kThreads - kConnections + 1));
    EXPECT_EQ(MapiFaults::BusyAnswers(), static_cast<unsigned long long>(busy.load()));
    EXPECT_EQ(MapiFaults::PeakOpenStores(), kConnections);
    // Afterwards only the admin's default store is left open.
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::MsgStore), 1);
}

// With every second call busy, each step of a probe is refused once and then done; a refused
// step leaves nothing behind and moves nothing.
TEST_F(ServerCostTest, EveryNthCallIsBusyOnceAndTheRetrySucceeds)
{
    // Every second round trip is busy. Logon is round trip 1. The store open is 2 (busy) and 3,
    // the root 4 (busy) and 5, the hierarchy table 6 (busy) and 7, the two rows 8 (busy), 9, 10
    // (busy) and 11: 11 round trips, 5 of them busy.
    Org("busy_every = 2");
    ASSERT_EQ(Logon("TempAdmin1", &m_session), S_OK); // the first call
    std::vector<unsigned char> eid;
    ASSERT_NO_FATAL_FAILURE(DefaultStoreEntryId(m_session, &eid));
    EXPECT_EQ(OpenStore(m_session, eid, MAPI_BEST_ACCESS, &m_adminStore), MAPI_E_BUSY);
    EXPECT_FALSE(m_adminStore);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::MsgStore), 0);
    EXPECT_EQ(MapiFaults::PeakOpenStores(), 0);
    ASSERT_EQ(OpenStore(m_session, eid, MAPI_BEST_ACCESS, &m_adminStore), S_OK);

    CComPtr<IMAPIFolder> folder;
    EXPECT_EQ(OpenRoot(m_adminStore, &folder), MAPI_E_BUSY);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Folder), 0);
    ASSERT_EQ(OpenRoot(m_adminStore, &folder), S_OK);

    CComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetHierarchyTable(MAPI_UNICODE, &table), MAPI_E_BUSY);
    EXPECT_FALSE(table);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Table), 0);
    ASSERT_EQ(folder->GetHierarchyTable(MAPI_UNICODE, &table), S_OK);

    ASSERT_EQ(table->SetColumns(NameColumn(), TBL_BATCH), S_OK); // no round trip
    for (int step = 0; step < 2; ++step)
    {
        const long allocations = MapiFaults::LiveAllocations();
        RowsHolder rows;
        // Preset to a non-null value, so the test shows the busy answer clears the out pointer.
        rows.rows = reinterpret_cast<LPSRowSet>(1);
        EXPECT_EQ(table->QueryRows(1, 0, &rows.rows), MAPI_E_BUSY);
        EXPECT_EQ(rows.rows, nullptr);
        EXPECT_EQ(MapiFaults::LiveAllocations(), allocations);
        ULONG row = 9, num = 0, den = 0;
        // QueryPosition costs no round trip. The position equals the rows already read, 0 and then
        // 1, so a busy QueryRows did not move the cursor.
        ASSERT_EQ(table->QueryPosition(&row, &num, &den), S_OK);
        EXPECT_EQ(row, static_cast<ULONG>(step)); // the cursor did not move
        ASSERT_EQ(table->QueryRows(1, 0, &rows.rows), S_OK);
        EXPECT_EQ(rows.rows->cRows, 1u);
    }
    EXPECT_EQ(MapiFaults::RemoteCalls(), 11u);
    EXPECT_EQ(MapiFaults::BusyAnswers(), 5u);
}

TEST_F(ServerCostTest, ABusyServerCanRefuseTheLogon)
{
    // The very first round trip, the logon, is refused, and no session object is left.
    Org("busy_every = 1");
    EXPECT_EQ(Logon("TempAdmin1", &m_session), MAPI_E_BUSY);
    EXPECT_FALSE(m_session);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Session), 0);
    EXPECT_EQ(MapiFaults::BusyAnswers(), 1u);
}

// Threads probing every mailbox over one session, each with its own objects, find what one
// thread finds, and leave nothing open.
TEST_F(ServerCostTest, ManyThreadsOverOneSessionFindWhatOneThreadFinds)
{
    constexpr int kUsers = 20;
    constexpr int kThreads = 16;
    Org("latency_ms = 1", kUsers);
    LogonAndOpenDefault();
    // The three failing mailboxes come first, so index 3 is user0 with its 2 folders and index 4
    // is user1 with the extra folder making 3.
    std::vector<std::string> aliases{"locked", "noroot", "notable"};
    for (int i = 0; i < kUsers; ++i)
        aliases.push_back(User(i));
    std::vector<ProbeResult> expected;
    // Expected results come from one thread first, before any concurrency.
    for (const std::string& a : aliases)
        expected.push_back(Probe(a));
    ASSERT_EQ(expected[0].open, MAPI_E_LOGON_FAILED);
    ASSERT_EQ(expected[3].folders.size(), 2u);
    ASSERT_EQ(expected[4].folders.size(), 3u);

    // Each thread writes only its own row of results, so the threads share no output.
    std::vector<std::vector<ProbeResult>> found(kThreads, std::vector<ProbeResult>(aliases.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Each thread starts elsewhere, so that neighbouring mailboxes are asked for
                // at the same time.
                for (size_t k = 0; k < aliases.size(); ++k)
                {
                    // Thread t starts at position 3t modulo the 23 aliases and wraps round, so
                    // each thread probes every mailbox once.
                    size_t i = (k + static_cast<size_t>(t) * 3) % aliases.size();
                    found[t][i] = Probe(aliases[i]);
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(found[t], expected) << "thread " << t;
    // Each probe released its objects, so only the admin's default store stays open.
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::MsgStore), 1);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Folder), 0);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Table), 0);
}

} // namespace
