// The Exchange service: logon through the configuration, the default store, mailboxes opened
// by DN with administrative rights, root folders, hierarchy tables and the per-session limits.
#include "tests/util/MapiTestEnv.h"

#include "platform/base/ComPtr.h"

#include <filesystem>
#include <fstream>

using namespace mapitest;
using winplat::mapi::MapiFaults;
using winplat::mapi::MapiObject;

namespace
{

// MDB_ONLINE is part of these flags; MdbOnlineUnknownIsAnsweredWithUnknownFlags strips it to get
// an open past a server that rejects it.
constexpr ULONG kProbeOpenFlags =
    MDB_NO_DIALOG | MAPI_BEST_ACCESS | MDB_TEMPORARY | MDB_NO_MAIL | MDB_ONLINE; // 0x1B1
// Every mailbox entry ID is built against this server DN, whose server part is EXCH01, the server
// the profiles name. EntryIdsAreCheckedWhenTheStoreOpens swaps in an EXCH99 DN to get a network
// error.
const std::string kServerDn = "/cn=Configuration/cn=Servers/cn=EXCH01/cn=Microsoft Private MDB";

// Builds an OST ID of n bytes. The tests only look at its length through Walk, never at the fill.
std::vector<unsigned char> Bytes(size_t n, unsigned char fill = 0xA5)
{
    return std::vector<unsigned char>(n, fill);
}

class ExchangeTest : public MapiTest
{
protected:
    // The organisation most tests use: the administrator and a few users.
    void StandardOrg(const std::string& settings = "")
    {
        // bob's first folder has no OST ID (nullopt) and the second has 16 bytes.
        // HierarchyRowsComeInTableOrderWithOstIdOrAnError reads both in this order.
        MailboxLayout bob = Mailbox("bob");
        bob.folders = {FolderLayout{"Finder", std::nullopt},
                       FolderLayout{"Top of Information Store", Bytes(16)}};
        // locked, noroot and notable each fail one step of opening with the result given.
        // MailboxOpenTest maps these aliases to the step that fails.
        MailboxLayout locked = Mailbox("locked");
        locked.openResult = MAPI_E_LOGON_FAILED;
        MailboxLayout noRoot = Mailbox("noroot");
        noRoot.rootResult = MAPI_E_NO_ACCESS;
        MailboxLayout noTable = Mailbox("notable");
        noTable.hierarchyResult = MAPI_E_CALL_FAILED;
        // big's 4096-byte OST ID is above the default row limit, which RowLimitTest shows is 510
        // bytes.
        ConfigureServer({Mailbox("Administrator"), Mailbox("alice", Bytes(16)), bob, locked, noRoot,
                         noTable, Mailbox("big", Bytes(4096))},
                        settings);
        // LogonAndOpenDefault logs on by this profile name, so StandardOrg must run before it.
        CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    }

    void LogonAndOpenDefault()
    {
        // The session is kept in m_session so that TearDown logs it off even when a later
        // assertion stops the test.
        ASSERT_EQ(Logon("TempAdmin1", &m_session), S_OK);
        CComPtr<IMAPITable> stores;
        ASSERT_EQ(m_session->GetMsgStoresTable(0, &stores), S_OK);
        // Only PR_ENTRYID is asked for, so lpProps[0] of each row is the store's entry ID.
        SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
        SPropValue isDefault{};
        isDefault.ulPropTag = PR_DEFAULT_STORE;
        isDefault.Value.b = TRUE;
        // The restriction keeps only rows where PR_DEFAULT_STORE is TRUE. The unrestricted table
        // lists Public Folders first, so taking the first row would open the wrong store.
        SRestriction res{};
        res.rt = RES_PROPERTY;
        res.res.resProperty.relop = RELOP_EQ;
        res.res.resProperty.ulPropTag = PR_DEFAULT_STORE;
        res.res.resProperty.lpProp = &isDefault;
        RowsHolder rows;
        ASSERT_EQ(HrQueryAllRows(stores, reinterpret_cast<LPSPropTagArray>(&cols), &res, nullptr, 0,
                                 &rows.rows),
                  S_OK);
        // Exactly one row must match; the next line reads aRow[0] without any other check.
        ASSERT_EQ(rows.rows->cRows, 1u);
        const SBinary& eid = rows.rows->aRow[0].lpProps[0].Value.bin;
        // eid points into the rows buffer that RowsHolder frees at scope end, so the open must
        // happen here. m_adminStore must be open before OpenMailbox, which asks it for
        // IExchangeManageStore.
        ASSERT_EQ(m_session->OpenMsgStore(0, eid.cb, reinterpret_cast<LPENTRYID>(eid.lpb), nullptr,
                                          MDB_ONLINE | MAPI_BEST_ACCESS, &m_adminStore),
                  S_OK);
    }

    // Opens a mailbox the way a probe does; the result of the open.
    HRESULT OpenMailbox(const std::string& dn, LPMDB* store, ULONG flags = kProbeOpenFlags,
                        ULONG entryFlags = OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_TAKE_OWNERSHIP)
    {
        CComPtr<IExchangeManageStore> manage;
        // This relies on LogonAndOpenDefault having set m_adminStore; m_adminStore is not checked
        // for null here.
        HRESULT hr = m_adminStore->QueryInterface(IID_IExchangeManageStore,
                                                  reinterpret_cast<void**>(&manage));
        if (FAILED(hr))
            return hr;
        // CreateStoreEntryID takes non-const char pointers, so both DNs are copied into local
        // strings whose data() can be passed.
        std::string server = kServerDn;
        std::string mailbox = dn;
        ULONG cb = 0;
        LPENTRYID eid = nullptr;
        // The default entryFlags ask for administrative rights. With 0, only the account's own
        // mailbox opens, as MailboxesOpenByDnWithAdministrativeRights checks.
        hr = manage->CreateStoreEntryID(server.data(), mailbox.data(), entryFlags, &cb, &eid);
        if (FAILED(hr))
            return hr;
        // The open's result is returned unchanged. The entry ID is freed on both success and
        // failure, since the store does not need it once the call returns.
        hr = m_session->OpenMsgStore(0, cb, eid, nullptr, flags, store);
        MAPIFreeBuffer(eid);
        return hr;
    }

    // The first two columns of every hierarchy row of the mailbox, walking one row at a time.
    std::vector<std::pair<std::string, SPropValue>> Walk(IMsgStore* store, ULONG tableFlags)
    {
        std::vector<std::pair<std::string, SPropValue>> out;
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
        // returning void.
        ULONG type = 0;
        CComPtr<IUnknown> unk;
        EXPECT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unk), S_OK);
        EXPECT_EQ(type, MAPI_FOLDER);
        CComPtr<IMAPIFolder> folder;
        EXPECT_EQ(unk->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(&folder)), S_OK);
        CComPtr<IMAPITable> table;
        EXPECT_EQ(folder->GetHierarchyTable(tableFlags, &table), S_OK);
        // If the hierarchy table could not be had, the walk returns no rows instead of crashing.
        if (!table)
            return out;
        // Five columns are set and each row is checked to hold five values. Only the display name
        // and the OST ID column are kept.
        SizedSPropTagArray(5, cols) = {
            5,
            {PR_DISPLAY_NAME_W, PR_OST_OSTID, PR_INSTANCE_KEY, PR_SUBFOLDERS, PR_CONTAINER_FLAGS}};
        EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), TBL_BATCH), S_OK);
        // The walk rewinds to the first row so it reads the table from the beginning, in table
        // order.
        EXPECT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
        // The loop reads one row per QueryRows call until a call returns none; each row's buffer
        // is freed by its RowsHolder at the end of the pass.
        for (;;)
        {
            RowsHolder rows;
            EXPECT_EQ(table->QueryRows(1, 0, &rows.rows), S_OK);
            if (!rows.rows || rows.rows->cRows == 0)
                break;
            const SRow& row = rows.rows->aRow[0];
            EXPECT_EQ(row.cValues, 5u);
            // The copy's pointers would dangle once the row is freed, so Value.x is overwritten. A
            // binary OST ID becomes its byte count (bob's 16 bytes give 16). An error value keeps
            // its error code.
            SPropValue second = row.lpProps[1];
            second.Value.x = second.ulPropTag == PR_OST_OSTID
                                 ? static_cast<LONG>(second.Value.bin.cb)
                                 : second.Value.err; // keep what outlives the row
            // Narrow converts the wide display name so callers can compare it with a plain string.
            out.emplace_back(Narrow(row.lpProps[0].Value.lpszW), second);
        }
        return out;
    }

    // The admin store is released before the logoff, and the session only afterwards. Every
    // reference the fixture holds is gone before MapiTest::TearDown runs.
    void TearDown() override
    {
        m_adminStore.Release();
        if (m_session)
        {
            // m_session may be null when logon failed or was never tried; then there is nothing to
            // log off.
            EXPECT_EQ(m_session->Logoff(0, 0, 0), S_OK);
        }
        m_session.Release();
        MapiTest::TearDown();
    }

    CComPtr<IMAPISession> m_session;
    CComPtr<IMsgStore> m_adminStore;
};

TEST_F(ExchangeTest, DefaultStoreIsTheAccountsOwnMailbox)
{
    StandardOrg();
    LogonAndOpenDefault();
    SizedSPropTagArray(1, tags) = {1, {PR_DISPLAY_NAME_A}};
    ULONG count = 0;
    BufferHolder values;
    // values.p receives a buffer allocated by GetProps, which BufferHolder frees.
    ASSERT_EQ(m_adminStore->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count,
                                     reinterpret_cast<LPSPropValue*>(&values.p)),
              S_OK);
    // The default store is the profile account's mailbox, named after the account.
    EXPECT_STREQ(static_cast<LPSPropValue>(values.p)->Value.lpszA, "Mailbox - Administrator");
}

TEST_F(ExchangeTest, StoresTableWithoutTheRestrictionAlsoListsPublicFolders)
{
    StandardOrg();
    ASSERT_EQ(Logon("TempAdmin1", &m_session), S_OK);
    CComPtr<IMAPITable> stores;
    ASSERT_EQ(m_session->GetMsgStoresTable(0, &stores), S_OK);
    RowsHolder rows;
    // QueryAllRows reads the table without a restriction, so both stores come back.
    ASSERT_EQ(QueryAllRows(stores, {PR_DISPLAY_NAME_A, PR_DEFAULT_STORE}, &rows), S_OK);
    ASSERT_EQ(rows.rows->cRows, 2u);
    // The first row is not the default store: taking it unrestricted would be wrong.
    EXPECT_STREQ(rows.rows->aRow[0].lpProps[0].Value.lpszA, "Public Folders");
    EXPECT_FALSE(rows.rows->aRow[0].lpProps[1].Value.b);
    EXPECT_TRUE(rows.rows->aRow[1].lpProps[1].Value.b);
}

TEST_F(ExchangeTest, MdbOnlineUnknownIsAnsweredWithUnknownFlags)
{
    // With mdb_online_unknown set, the server answers any open carrying MDB_ONLINE with
    // MAPI_E_UNKNOWN_FLAGS and leaves the store null.
    StandardOrg("mdb_online_unknown = yes");
    ASSERT_EQ(Logon("TempAdmin1", &m_session), S_OK);
    std::vector<unsigned char> eid;
    ASSERT_NO_FATAL_FAILURE(DefaultStoreEntryId(m_session, &eid));
    CComPtr<IMsgStore> store;
    EXPECT_EQ(OpenStore(m_session, eid, MDB_ONLINE | MAPI_BEST_ACCESS, &store),
              MAPI_E_UNKNOWN_FLAGS);
    EXPECT_FALSE(store);
    // The default store is reopened without MDB_ONLINE into m_adminStore so that OpenMailbox can
    // get its manage interface.
    ASSERT_EQ(OpenStore(m_session, eid, MAPI_BEST_ACCESS, &m_adminStore), S_OK);
    // A mailbox the same way.
    CComPtr<IMsgStore> mailbox;
    // OpenMailbox's default flags include MDB_ONLINE, so it is refused; masking that flag out lets
    // the same mailbox open.
    EXPECT_EQ(OpenMailbox(DnOf("alice"), &mailbox), MAPI_E_UNKNOWN_FLAGS);
    EXPECT_EQ(OpenMailbox(DnOf("alice"), &mailbox, kProbeOpenFlags & ~MDB_ONLINE), S_OK);
    EXPECT_TRUE(mailbox);
}

struct LogonCase
{
    const char* label;
    std::string settings; // lines of the server's section
    std::string account;  // configured in the profile
    std::string server;   // configured in the profile
    HRESULT expected;
};

class LogonTest : public ExchangeTest, public ::testing::WithParamInterface<LogonCase>
{
};

TEST_P(LogonTest, GivesTheResultOfTheServer)
{
    const LogonCase& c = GetParam();
    // twin has the alias "DUP" but its DN is that of "dup-twin". The account "dup" therefore
    // matches two mailboxes when letter case is ignored, which AmbiguousAccount expects to be
    // refused as ambiguous.
    MailboxLayout twin = Mailbox("DUP");
    twin.dn = DnOf("dup-twin");
    ConfigureServer({Mailbox("Administrator"), Mailbox("admin2"), Mailbox("dup"), twin},
                    c.settings);
    CreateExchangeProfile("P", c.server, c.account);
    CComPtr<IMAPISession> session;
    EXPECT_EQ(Logon("P", &session), c.expected);
    // A session is returned exactly when the logon result is a success.
    EXPECT_EQ(static_cast<bool>(session), SUCCEEDED(c.expected));
}

// refuse_logon = yes refuses with MAPI_E_LOGON_FAILED; given a result code instead, the logon
// returns that code. An unknown server gives a network error, while an unknown account gives a
// logon failure.
INSTANTIATE_TEST_SUITE_P(
    Servers, LogonTest,
    ::testing::Values(
        LogonCase{"Accepted", "", "Administrator", "EXCH01", S_OK},
        LogonCase{"ServerNameCaseIgnored", "", "administrator", "exch01", S_OK},
        LogonCase{"AccountByDn", "", DnOf("admin2"), "EXCH01", S_OK},
        LogonCase{"Refused", "refuse_logon = yes", "Administrator", "EXCH01", MAPI_E_LOGON_FAILED},
        LogonCase{"RefusedWithResult", "refuse_logon = 0x80040115", "Administrator", "EXCH01",
                  MAPI_E_NETWORK_ERROR},
        LogonCase{"UnknownServer", "", "Administrator", "EXCH99", MAPI_E_NETWORK_ERROR},
        LogonCase{"UnknownAccount", "", "mallory", "EXCH01", MAPI_E_LOGON_FAILED},
        LogonCase{"AmbiguousAccount", "", "dup", "EXCH01", MAPI_E_AMBIGUOUS_RECIP}),
    [](const ::testing::TestParamInfo<LogonCase>& info) { return info.param.label; });

TEST_F(ExchangeTest, LogonNeedsAnExistingProfileAndAStartedSubsystem)
{
    StandardOrg();
    CComPtr<IMAPISession> session;
    EXPECT_EQ(Logon("NoSuchProfile", &session), MAPI_E_LOGON_FAILED);
    // MAPI is uninitialised to show Logon then fails with MAPI_E_NOT_INITIALIZED. It is
    // initialised again at the end so TearDown works with a started subsystem.
    MAPIUninitialize();
    EXPECT_EQ(Logon("TempAdmin1", &session), MAPI_E_NOT_INITIALIZED);
    EXPECT_FALSE(session);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
}

TEST_F(ExchangeTest, AProfileWithoutServicesHasNoDefaultStore)
{
    ConfigureServer({Mailbox("Administrator")});
    CComPtr<IProfAdmin> admin;
    ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    char name[] = "Empty";
    // The profile gets no service at all, unlike the ones made by CreateExchangeProfile.
    ASSERT_EQ(admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    ASSERT_EQ(Logon("Empty", &m_session), S_OK);
    CComPtr<IMAPITable> stores;
    ASSERT_EQ(m_session->GetMsgStoresTable(0, &stores), S_OK);
    // count starts at a nonzero value, so a call that left it untouched would fail the check for
    // 0.
    ULONG count = 9;
    ASSERT_EQ(stores->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(ExchangeTest, MailboxesOpenByDnWithAdministrativeRights)
{
    StandardOrg();
    LogonAndOpenDefault();
    CComPtr<IMsgStore> alice;
    ASSERT_EQ(OpenMailbox(DnOf("alice"), &alice), S_OK);
    // The DN is compared as Exchange does, without regard to letter case.
    CComPtr<IMsgStore> upper;
    EXPECT_EQ(OpenMailbox(DnOf("ALICE"), &upper), S_OK);
    // Without the administrative flag only the account's own mailbox opens.
    CComPtr<IMsgStore> plain;
    EXPECT_EQ(OpenMailbox(DnOf("alice"), &plain, kProbeOpenFlags, 0), MAPI_E_NO_ACCESS);
    EXPECT_EQ(OpenMailbox(DnOf("Administrator"), &plain, kProbeOpenFlags, 0), S_OK);
}

// A store and its root folder are read-only: the property methods they lack fail as
// unsupported and leave no object or array behind.
TEST_F(ExchangeTest, StoresAndFoldersRefuseChangesAndPropertyObjects)
{
    StandardOrg();
    LogonAndOpenDefault();
    CComPtr<IMsgStore> alice;
    ASSERT_EQ(OpenMailbox(DnOf("alice"), &alice), S_OK);
    ULONG type = 0;
    CComPtr<IUnknown> unk;
    ASSERT_EQ(alice->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unk), S_OK);
    CComPtr<IMAPIFolder> root;
    ASSERT_EQ(unk->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(&root)), S_OK);
    for (IMAPIProp* prop :
         {static_cast<IMAPIProp*>(alice.Get()), static_cast<IMAPIProp*>(root.Get())})
    {
        // A non-null dummy pointer is put into each out parameter, so the test proves that a
        // failing method writes nullptr instead of leaving what was there. The dummy is never
        // dereferenced.
        auto* junkProblems = reinterpret_cast<LPSPropProblemArray>(1);
        LPSPropProblemArray problems = junkProblems;
        EXPECT_EQ(prop->SetProps(0, nullptr, &problems), MAPI_E_NO_SUPPORT);
        EXPECT_EQ(problems, nullptr);
        problems = junkProblems;
        EXPECT_EQ(prop->DeleteProps(nullptr, &problems), MAPI_E_NO_SUPPORT);
        EXPECT_EQ(problems, nullptr);
        problems = junkProblems;
        EXPECT_EQ(prop->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, &problems),
                  MAPI_E_NO_SUPPORT);
        EXPECT_EQ(problems, nullptr);
        LPUNKNOWN obj = reinterpret_cast<LPUNKNOWN>(1);
        EXPECT_EQ(prop->OpenProperty(0, nullptr, 0, 0, &obj), MAPI_E_NO_SUPPORT);
        EXPECT_EQ(obj, nullptr);
        // count and names likewise start nonzero so their reset to 0 and nullptr is observable.
        ULONG count = 7;
        LPMAPINAMEID* names = reinterpret_cast<LPMAPINAMEID*>(1);
        EXPECT_EQ(prop->GetNamesFromIDs(nullptr, nullptr, 0, &count, &names), MAPI_E_NO_SUPPORT);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(names, nullptr);
    }
}

struct OpenCase
{
    const char* label;
    std::string alias;
    HRESULT open;      // of OpenMsgStore
    HRESULT root;      // of OpenEntry of the root folder
    HRESULT hierarchy; // of GetHierarchyTable
};

class MailboxOpenTest : public ExchangeTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(MailboxOpenTest, EachStepGivesTheMailboxsResult)
{
    const OpenCase& c = GetParam();
    StandardOrg();
    LogonAndOpenDefault();
    CComPtr<IMsgStore> store;
    // Each later step only runs when the earlier ones succeeded. For a case that fails early, the
    // remaining S_OK fields are not checked.
    ASSERT_EQ(OpenMailbox(DnOf(c.alias), &store), c.open);
    EXPECT_EQ(static_cast<bool>(store), SUCCEEDED(c.open));
    if (!store)
        return;
    ULONG type = 0;
    CComPtr<IUnknown> unk;
    ASSERT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unk), c.root);
    EXPECT_EQ(static_cast<bool>(unk), SUCCEEDED(c.root));
    if (!unk)
        return;
    CComPtr<IMAPIFolder> folder;
    ASSERT_EQ(unk->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(&folder)), S_OK);
    CComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetHierarchyTable(MAPI_UNICODE, &table), c.hierarchy);
    EXPECT_EQ(static_cast<bool>(table), SUCCEEDED(c.hierarchy));
}

INSTANTIATE_TEST_SUITE_P(
    Mailboxes, MailboxOpenTest,
    ::testing::Values(OpenCase{"Healthy", "alice", S_OK, S_OK, S_OK},
                      OpenCase{"NoSuchMailbox", "nobody", MAPI_E_NOT_FOUND, S_OK, S_OK},
                      OpenCase{"CannotOpen", "locked", MAPI_E_LOGON_FAILED, S_OK, S_OK},
                      OpenCase{"NoRootFolder", "noroot", S_OK, MAPI_E_NO_ACCESS, S_OK},
                      OpenCase{"NoHierarchyTable", "notable", S_OK, S_OK, MAPI_E_CALL_FAILED}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.label; });

TEST_F(ExchangeTest, HierarchyRowsComeInTableOrderWithOstIdOrAnError)
{
    StandardOrg();
    LogonAndOpenDefault();
    CComPtr<IMsgStore> bob;
    ASSERT_EQ(OpenMailbox(DnOf("bob"), &bob), S_OK);
    // Walk gives bob's two folders in the order StandardOrg lists them.
    auto rows = Walk(bob, MAPI_UNICODE);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, "Finder");
    // Finder has no OST ID, so its column comes back as a PT_ERROR value under the OST ID's
    // identifier, carrying MAPI_E_NOT_FOUND.
    EXPECT_EQ(rows[0].second.ulPropTag, PROP_TAG(PT_ERROR, 0x7C04));
    EXPECT_EQ(rows[0].second.Value.err, MAPI_E_NOT_FOUND);
    EXPECT_EQ(rows[1].first, "Top of Information Store");
    EXPECT_EQ(rows[1].second.ulPropTag, PR_OST_OSTID);
    // Walk stored the binary's byte count in Value.x: 16 for Bytes(16).
    EXPECT_EQ(rows[1].second.Value.x, 16);
}

// The largest binary a table row holds, and one byte more.
struct LimitCase
{
    const char* label;
    std::string settings;
    size_t ostIdBytes;
    bool fits;
};

class RowLimitTest : public ExchangeTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(RowLimitTest, TooLargeBinaryIsAnErrorValueUnderItsIdentifier)
{
    const LimitCase& c = GetParam();
    // The only mailbox besides the administrator's has an OST ID of exactly c.ostIdBytes bytes.
    // That makes its first hierarchy row the one checked.
    ConfigureServer({Mailbox("Administrator"), Mailbox("many", Bytes(c.ostIdBytes))}, c.settings);
    CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    LogonAndOpenDefault();
    CComPtr<IMsgStore> store;
    ASSERT_EQ(OpenMailbox(DnOf("many"), &store), S_OK);
    auto rows = Walk(store, MAPI_UNICODE);
    ASSERT_FALSE(rows.empty());
    if (c.fits)
    {
        EXPECT_EQ(rows[0].second.ulPropTag, PR_OST_OSTID);
        EXPECT_EQ(static_cast<size_t>(rows[0].second.Value.x), c.ostIdBytes);
    }
    else
    {
        // A binary over the limit is replaced by the PT_ERROR form of the same column, carrying
        // MAPI_E_NOT_ENOUGH_MEMORY.
        EXPECT_EQ(rows[0].second.ulPropTag, 0x7C04000Au);
        EXPECT_EQ(rows[0].second.Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
    }
}

// The default limit admits 510 bytes but not 511. max_row_binary replaces it (32 fits, 33 does
// not), and 0 removes the limit, so 100000 bytes fit.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RowLimitTest,
    ::testing::Values(LimitCase{"DefaultLimitHolds", "", 510, true},
                      LimitCase{"DefaultLimitExceeded", "", 511, false},
                      LimitCase{"Empty", "", 0, true},
                      LimitCase{"ConfiguredLimitHolds", "max_row_binary = 32", 32, true},
                      LimitCase{"ConfiguredLimitExceeded", "max_row_binary = 32", 33, false},
                      LimitCase{"NoLimit", "max_row_binary = 0", 100000, true}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.label; });

TEST_F(ExchangeTest, HierarchyTableTextFollowsTheUnicodeFlag)
{
    MailboxLayout m = Mailbox("zoe");
    // The non-ASCII name shows the narrow and wide forms carry the same text.
    m.folders = {FolderLayout{"Boîte de réception", std::nullopt},
                 FolderLayout{"Top of Information Store", std::nullopt}};
    ConfigureServer({Mailbox("Administrator"), m});
    CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    LogonAndOpenDefault();
    CComPtr<IMsgStore> store;
    ASSERT_EQ(OpenMailbox(DnOf("zoe"), &store), S_OK);
    CComPtr<IUnknown> unk;
    ULONG type = 0;
    ASSERT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unk), S_OK);
    CComPtr<IMAPIFolder> folder;
    ASSERT_EQ(unk->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(&folder)), S_OK);
    // Each flag value gets a fresh table. Without MAPI_UNICODE the name column is
    // PR_DISPLAY_NAME_A; with it, PR_DISPLAY_NAME_W.
    for (ULONG flags : {ULONG{0}, MAPI_UNICODE})
    {
        CComPtr<IMAPITable> table;
        ASSERT_EQ(folder->GetHierarchyTable(flags, &table), S_OK);
        RowsHolder rows;
        ASSERT_EQ(table->QueryRows(1, 0, &rows.rows), S_OK);
        ASSERT_EQ(rows.rows->cRows, 1u);
        const SPropValue& name = rows.rows->aRow[0].lpProps[0];
        if (flags & MAPI_UNICODE)
        {
            ASSERT_EQ(name.ulPropTag, PR_DISPLAY_NAME_W);
            EXPECT_EQ(Narrow(name.Value.lpszW), "Boîte de réception");
        }
        else
        {
            ASSERT_EQ(name.ulPropTag, PR_DISPLAY_NAME_A);
            // The narrow name must equal the source literal byte for byte.
            EXPECT_STREQ(name.Value.lpszA, "Boîte de réception");
        }
    }
}

TEST_F(ExchangeTest, SessionRefusesMoreThan255OpenStores)
{
    // 261 mailboxes are more than the session may hold open, so the limit and not a missing
    // mailbox decides the result.
    std::vector<MailboxLayout> boxes{Mailbox("Administrator")};
    for (int i = 0; i < 260; ++i)
        boxes.push_back(Mailbox("user" + std::to_string(i)));
    ConfigureServer(boxes);
    CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    LogonAndOpenDefault();
    std::vector<CComPtr<IMsgStore>> open;
    for (int i = 0; i < 254; ++i) // with the default store, 255
    {
        CComPtr<IMsgStore> s;
        ASSERT_EQ(OpenMailbox(DnOf("user" + std::to_string(i)), &s), S_OK) << i;
        open.push_back(s);
    }
    CComPtr<IMsgStore> refused;
    // The 256th store is refused with MAPI_E_SESSION_LIMIT and the out pointer stays null.
    EXPECT_EQ(OpenMailbox(DnOf("user254"), &refused), MAPI_E_SESSION_LIMIT);
    EXPECT_FALSE(refused);
    // StoreLogoff alone frees nothing: only the release does.
    ULONG flags = LOGOFF_NO_WAIT;
    ASSERT_EQ(open.back()->StoreLogoff(&flags), S_OK);
    EXPECT_EQ(OpenMailbox(DnOf("user254"), &refused), MAPI_E_SESSION_LIMIT);
    // A root folder still held keeps its store open after the store itself is released.
    CComPtr<IUnknown> root;
    ULONG type = 0;
    // The root folder is taken from the first opened mailbox; releasing that store while the
    // folder lives frees no slot.
    ASSERT_EQ(open.front()->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &root), S_OK);
    open.front().Release();
    EXPECT_EQ(OpenMailbox(DnOf("user254"), &refused), MAPI_E_SESSION_LIMIT);
    root.Release();
    // Releasing the last reference to the root folder finally frees a slot, so user254 opens.
    EXPECT_EQ(OpenMailbox(DnOf("user254"), &refused), S_OK);
}

TEST_F(ExchangeTest, ConfiguredStoreLimitApplies)
{
    // With max_open_stores = 2, the default store uses one slot, so one more mailbox opens and the
    // second is refused.
    ConfigureServer({Mailbox("Administrator"), Mailbox("a"), Mailbox("b")}, "max_open_stores = 2");
    CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    LogonAndOpenDefault();
    CComPtr<IMsgStore> a;
    CComPtr<IMsgStore> b;
    ASSERT_EQ(OpenMailbox(DnOf("a"), &a), S_OK);
    EXPECT_EQ(OpenMailbox(DnOf("b"), &b), MAPI_E_SESSION_LIMIT);
}

TEST_F(ExchangeTest, AfterLogoffTheSessionsObjectsRefuseWork)
{
    StandardOrg();
    LogonAndOpenDefault();
    CComPtr<IMsgStore> alice;
    ASSERT_EQ(OpenMailbox(DnOf("alice"), &alice), S_OK);
    // The logoff happens while alice is still held, so the store outlives its session.
    ASSERT_EQ(m_session->Logoff(0, 0, 0), S_OK);
    CComPtr<IUnknown> root;
    ULONG type = 0;
    EXPECT_EQ(alice->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &root),
              MAPI_E_END_OF_SESSION);
    CComPtr<IMAPITable> stores;
    // m_session stays held after this, so TearDown logs off a second time and expects S_OK there
    // too.
    EXPECT_EQ(m_session->GetMsgStoresTable(0, &stores), MAPI_E_END_OF_SESSION);
    // Releasing them still works and frees everything (checked at the end of the test).
}

TEST_F(ExchangeTest, EntryIdsAreCheckedWhenTheStoreOpens)
{
    StandardOrg();
    LogonAndOpenDefault();
    CComPtr<IExchangeManageStore> manage;
    ASSERT_EQ(
        m_adminStore->QueryInterface(IID_IExchangeManageStore, reinterpret_cast<void**>(&manage)),
        S_OK);
    std::string server = kServerDn;
    ULONG cb = 0;
    LPENTRYID eid = nullptr;
    // No mailbox DN: only a public-folder entry ID may lack it.
    EXPECT_EQ(manage->CreateStoreEntryID(server.data(), nullptr, 0x9, &cb, &eid),
              MAPI_E_INVALID_PARAMETER);
    char empty[] = "";
    ASSERT_EQ(manage->CreateStoreEntryID(server.data(), empty, 0xB, &cb, &eid), S_OK);
    CComPtr<IMsgStore> pub;
    EXPECT_EQ(m_session->OpenMsgStore(0, cb, eid, nullptr, kProbeOpenFlags, &pub), S_OK);
    MAPIFreeBuffer(eid);
    // Another server's DN, and bytes that are no entry ID at all.
    std::string other = "/cn=Configuration/cn=Servers/cn=EXCH99/cn=Microsoft Private MDB";
    std::string dn = DnOf("alice");
    // Building an ID for another server succeeds; the server is only checked by OpenMsgStore,
    // which gives MAPI_E_NETWORK_ERROR.
    ASSERT_EQ(manage->CreateStoreEntryID(other.data(), dn.data(), 0x9, &cb, &eid), S_OK);
    CComPtr<IMsgStore> s;
    EXPECT_EQ(m_session->OpenMsgStore(0, cb, eid, nullptr, kProbeOpenFlags, &s),
              MAPI_E_NETWORK_ERROR);
    MAPIFreeBuffer(eid);
    // Forty zero bytes are refused as an invalid entry ID and leave s null.
    BYTE junk[40] = {};
    EXPECT_EQ(m_session->OpenMsgStore(0, sizeof junk, reinterpret_cast<LPENTRYID>(junk), nullptr,
                                      kProbeOpenFlags, &s),
              MAPI_E_INVALID_ENTRYID);
    EXPECT_FALSE(s);
}

TEST_F(ExchangeTest, ObjectsAreCountedWhileAlive)
{
    StandardOrg();
    LogonAndOpenDefault();
    // After logon and the default open, exactly one session and one store are alive.
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Session), 1);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::MsgStore), 1);
    {
        CComPtr<IMsgStore> alice;
        ASSERT_EQ(OpenMailbox(DnOf("alice"), &alice), S_OK);
        EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::MsgStore), 2);
        auto rows = Walk(alice, MAPI_UNICODE);
        EXPECT_EQ(rows.size(), 2u);
    }
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::MsgStore), 1);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Folder), 0);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Table), 0);
}

} // namespace

namespace
{

TEST_F(ExchangeTest, AMailStoreThatIsNoDatabaseRefusesTheLogon)
{
    // The store file holds bytes that do not form a database.
    std::string store = m_env->Dir() + "/broken.db";
    {
        std::ofstream f(store, std::ios::binary);
        f << std::string(2048, '\x7f');
    }
    // The server section names only this store file, so logon must open it and fails with a
    // network error.
    m_env->Configure("[exchange EXCH01]\nstore = " + store + "\n");
    CreateExchangeProfile("TempAdmin1", "EXCH01", "Administrator");
    CComPtr<IMAPISession> session;
    EXPECT_EQ(Logon("TempAdmin1", &session), MAPI_E_NETWORK_ERROR);
    EXPECT_FALSE(session);
    // A store path that does not exist gives the same result as a broken file.
    m_env->Configure("[exchange EXCH01]\nstore = " + m_env->Dir() + "/missing.db\n");
    EXPECT_EQ(Logon("TempAdmin1", &session), MAPI_E_NETWORK_ERROR);
    // The missing file was not created by looking for it.
    EXPECT_FALSE(std::filesystem::exists(m_env->Dir() + "/missing.db"));
}

} // namespace
