// The test hooks: a named call made to fail or to give no object at its n-th call, the log
// of calls in order, and the counts of live objects.
#include "tests/util/MapiTestEnv.h"

#include "platform/base/ComPtr.h"

using namespace mapitest;
using winplat::mapi::CallRecord;
using winplat::mapi::MapiFaults;
using winplat::mapi::MapiObject;

namespace
{

// Fixture shared by the tests below. Before each test it configures a server with two mailboxes
// and an Exchange profile "P" pointing at EXCH01 as Administrator, so any test can log on to "P"
// without further set-up.
class FaultTest : public MapiTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first; the server and profile below are configured on top of what
        // it prepares.
        MapiTest::SetUp();
        ConfigureServer({Mailbox("Administrator"), Mailbox("alice")});
        CreateExchangeProfile("P", "EXCH01", "Administrator");
    }
};

TEST_F(FaultTest, TheNthCallFailsAndTheOthersDoNot)
{
    // With n = 2 and no count, only the second call of this operation fails. The test shows the
    // first and third calls still succeed, so leaving the count out means a single hit.
    MapiFaults::Fail("IMAPISession::GetMsgStoresTable", MAPI_E_CALL_FAILED, 2);
    CComPtr<IMAPISession> session;
    ASSERT_EQ(Logon("P", &session), S_OK);
    CComPtr<IMAPITable> table;
    EXPECT_EQ(session->GetMsgStoresTable(0, &table), S_OK);
    EXPECT_EQ(session->GetMsgStoresTable(0, &table), MAPI_E_CALL_FAILED);
    // The refused call must leave the out pointer empty, not holding the table from the first
    // call.
    EXPECT_FALSE(table);
    EXPECT_EQ(session->GetMsgStoresTable(0, &table), S_OK);
    EXPECT_TRUE(table);
    EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
}

TEST_F(FaultTest, NoObjectIsASuccessWithoutAnObject)
{
    // NoObject makes the call report S_OK while handing back no object. A session count of zero
    // shows no session was made behind the caller's back.
    MapiFaults::NoObject("MAPILogonEx");
    CComPtr<IMAPISession> session;
    EXPECT_EQ(Logon("P", &session), S_OK);
    EXPECT_FALSE(session);
    EXPECT_EQ(MapiFaults::LiveObjects(MapiObject::Session), 0);
}

TEST_F(FaultTest, ACountOfZeroHitsEveryCallFromTheNthOn)
{
    // n = 1 with a count of 0 makes every call from the first on fail until the faults are
    // cleared. The unqualified name "OpenMsgStore" matches the session's method.
    MapiFaults::Fail("OpenMsgStore", MAPI_E_UNKNOWN_FLAGS, 1, 0);
    CComPtr<IMAPISession> session;
    ASSERT_EQ(Logon("P", &session), S_OK);
    CComPtr<IMsgStore> store;
    // Four zero bytes are not a store entry ID the server accepts. After Clear the real check
    // answers MAPI_E_INVALID_ENTRYID, which shows the earlier answers came from the fault and not
    // from the ID.
    BYTE eid[4] = {};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session->OpenMsgStore(0, sizeof eid, reinterpret_cast<LPENTRYID>(eid), nullptr, 0,
                                        &store),
                  MAPI_E_UNKNOWN_FLAGS);
    MapiFaults::Clear();
    EXPECT_EQ(
        session->OpenMsgStore(0, sizeof eid, reinterpret_cast<LPENTRYID>(eid), nullptr, 0, &store),
        MAPI_E_INVALID_ENTRYID);
}

TEST_F(FaultTest, AQualifiedNameHitsOnlyThatInterface)
{
    // A qualified name limits the fault to that interface. The store's OpenEntry below must keep
    // working even though it has the same method name.
    MapiFaults::Fail("IMAPIFolder::OpenEntry", MAPI_E_NO_ACCESS, 1, 0);
    CComPtr<IMAPISession> session;
    ASSERT_EQ(Logon("P", &session), S_OK);
    CComPtr<IMsgStore> store;
    ASSERT_NO_FATAL_FAILURE(OpenDefaultStore(session, MAPI_BEST_ACCESS, &store));
    // The store's OpenEntry is not the folder's.
    CComPtr<IUnknown> root;
    ULONG type = 0;
    // A null entry ID asks the store for its root folder.
    EXPECT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &root), S_OK);
    EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
}

TEST_F(FaultTest, QueryInterfaceOfAStoreCanBeDenied)
{
    CComPtr<IMAPISession> session;
    ASSERT_EQ(Logon("P", &session), S_OK);
    CComPtr<IMsgStore> store;
    ASSERT_NO_FATAL_FAILURE(OpenDefaultStore(session, MAPI_BEST_ACCESS, &store));
    // The second question is refused, as a store without the interface would.
    MapiFaults::Fail("IMsgStore::QueryInterface", E_NOINTERFACE, 2);
    CComPtr<IExchangeManageStore> manage;
    EXPECT_EQ(store->QueryInterface(IID_IExchangeManageStore, reinterpret_cast<void**>(&manage)),
              S_OK);
    // Released before asking again, so that EXPECT_FALSE afterwards checks what the refused call
    // left behind.
    manage.Release();
    EXPECT_EQ(store->QueryInterface(IID_IExchangeManageStore, reinterpret_cast<void**>(&manage)),
              E_NOINTERFACE);
    EXPECT_FALSE(manage);
    EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
}

TEST_F(FaultTest, RecordedCallsKeepTheirOrderFlagsAndTargets)
{
    // From here calls go into the log in the order they are made, with their flags and a detail
    // string.
    MapiFaults::Record(true);
    {
        // Kept in its own scope so the session is released before profile administration starts,
        // fixing the order the log must show.
        CComPtr<IMAPISession> session;
        ASSERT_EQ(Logon("P", &session), S_OK);
        EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
    }
    CComPtr<IProfAdmin> admin;
    ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    char name[] = "P";
    EXPECT_EQ(admin->DeleteProfile(name, 0), S_OK);
    // MAPIUninitialize is logged like any other call. The subsystem is started again at the end so
    // the test does not leave it down.
    MAPIUninitialize();
    std::vector<CallRecord> calls = MapiFaults::Calls();
    std::vector<std::string> ops;
    for (const CallRecord& c : calls)
        ops.push_back(c.operation);
    EXPECT_EQ(ops,
              (std::vector<std::string>{"MAPILogonEx", "IMAPISession::Logoff", "MAPIAdminProfiles",
                                        "IProfAdmin::DeleteProfile", "MAPIUninitialize"}));
    // The first record holds MAPILogonEx's flags as the Logon helper passes them, and its detail
    // is the profile name. DeleteProfile's detail is the profile name too.
    EXPECT_EQ(calls[0].flags, 0x80000032u);
    EXPECT_EQ(calls[0].detail, "P");
    EXPECT_EQ(calls[3].detail, "P");
    // An unqualified name given to CallCount also counts the qualified record
    // "IProfAdmin::DeleteProfile".
    EXPECT_EQ(MapiFaults::CallCount("DeleteProfile"), 1u);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
}

TEST_F(FaultTest, AFaultOnASectionSaveLeavesTheSectionAsItWas)
{
    CComPtr<IProfAdmin> admin;
    ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
    char name[] = "P";
    CComPtr<IMsgServiceAdmin> services;
    ASSERT_EQ(admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
    std::vector<MAPIUID> uids = ServiceUids(services);
    ASSERT_EQ(uids.size(), 1u);
    MAPIUID* uid = &uids[0];
    CComPtr<IProfSect> section;
    // MAPI_MODIFY is needed to write the section; a section opened without it refuses writes (see
    // ProfileTest).
    ASSERT_EQ(services->OpenProfileSection(uid, nullptr, MAPI_MODIFY | MAPI_FORCE_ACCESS, &section),
              S_OK);
    ASSERT_EQ(SetBodyText(section, "marker"), S_OK);
    // No n given: only the next SaveChanges fails, which is why the final SaveChanges succeeds.
    MapiFaults::Fail("IProfSect::SaveChanges", MAPI_E_DISK_ERROR);
    EXPECT_EQ(section->SaveChanges(0), MAPI_E_DISK_ERROR);
    CComPtr<IProfSect> reader;
    ASSERT_EQ(services->OpenProfileSection(uid, nullptr, 0, &reader), S_OK);
    SizedSPropTagArray(1, tags) = {1, {PR_BODY_A}};
    ULONG count = 0;
    BufferHolder values;
    // A second section object reads the stored state. PR_BODY_A is absent there, so GetProps
    // answers MAPI_W_ERRORS_RETURNED: the failed save wrote nothing.
    EXPECT_EQ(reader->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count,
                               reinterpret_cast<LPSPropValue*>(&values.p)),
              MAPI_W_ERRORS_RETURNED);
    // The pending change is still there for a later save.
    EXPECT_EQ(section->SaveChanges(0), S_OK);
}

} // namespace

namespace
{

// Faults also reach helpers that return a pointer rather than an HRESULT. With NoObject at n = 2,
// only the second lookup returns null, although the property is present each time.
TEST_F(FaultTest, PpropFindPropCanBeMadeToFindNothing)
{
    SPropValue props[1]{};
    props[0].ulPropTag = PR_SERVICE_UID;
    MapiFaults::NoObject("PpropFindProp", 2);
    EXPECT_EQ(PpropFindProp(props, 1, PR_SERVICE_UID), &props[0]);
    EXPECT_EQ(PpropFindProp(props, 1, PR_SERVICE_UID), nullptr);
    EXPECT_EQ(PpropFindProp(props, 1, PR_SERVICE_UID), &props[0]);
}

} // namespace
