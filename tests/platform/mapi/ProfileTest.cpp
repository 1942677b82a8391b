// Profiles, services and profile sections: what the temporary-profile steps of a scan rely
// on, and names that are data, not paths.
#include "tests/util/MapiTestEnv.h"

#include "platform/base/CodePage.h"
#include "platform/base/ComPtr.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace mapitest;
using winplat::mapi::MapiFaults;

namespace
{

// Text written into PR_BODY_A of each existing service's section, so the service added afterwards
// can be told apart as the one without it.
constexpr char kMarker[] = "Existing Provider Marker";

// Each test holds one profile administration object from set-up to tear-down.
class ProfileTest : public MapiTest
{
protected:
    void SetUp() override
    {
        MapiTest::SetUp();
        ASSERT_EQ(MAPIAdminProfiles(0, &m_admin), S_OK);
    }
    void TearDown() override
    {
        // The admin object is released before the base tear-down runs.
        m_admin.Release();
        MapiTest::TearDown();
    }

    // Profile "P" with one Exchange service: its service administration and the service's UID.
    void ExchangeService(CComPtr<IMsgServiceAdmin>& services, MAPIUID& uid)
    {
        // Asserts exactly one service. Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a
        // failed assertion here only returns from this helper.
        CreateExchangeProfile("P", "EXCH01", "alice");
        char name[] = "P";
        ASSERT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
        std::vector<MAPIUID> uids = ServiceUids(services);
        ASSERT_EQ(uids.size(), 1u);
        uid = uids[0];
    }

    // The text value of PR_BODY_A in a service's section, or the error it gave.
    std::string ReadMarker(IMsgServiceAdmin* services, MAPIUID uid)
    {
        // Opened with MAPI_MODIFY | MAPI_FORCE_ACCESS, though it only reads. A failure here is
        // recorded, and the code goes on to use the section anyway.
        CComPtr<IProfSect> section;
        EXPECT_EQ(
            services->OpenProfileSection(&uid, nullptr, MAPI_MODIFY | MAPI_FORCE_ACCESS, &section),
            S_OK);
        SizedSPropTagArray(1, tags) = {1, {PR_BODY_A}};
        ULONG count = 0;
        BufferHolder values;
        // One tag is asked for, so one value comes back whether or not the property exists.
        HRESULT hr = section->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count,
                                       reinterpret_cast<LPSPropValue*>(&values.p));
        auto* v = static_cast<LPSPropValue>(values.p);
        EXPECT_EQ(count, 1u);
        // A missing property comes back as a PT_ERROR value with PR_BODY's property ID and
        // MAPI_W_ERRORS_RETURNED. It maps to "<not found>" for MAPI_E_NOT_FOUND and "<other
        // error>" for any other error.
        if (hr == MAPI_W_ERRORS_RETURNED && v->ulPropTag == PROP_TAG(PT_ERROR, 0x1000))
            return v->Value.err == MAPI_E_NOT_FOUND ? "<not found>" : "<other error>";
        EXPECT_EQ(hr, S_OK);
        // Any other tag than PR_BODY_A gives "<wrong type>", so a wrong value never compares equal
        // to a marker.
        return v->ulPropTag == PR_BODY_A ? v->Value.lpszA : "<wrong type>";
    }

    CComPtr<IProfAdmin> m_admin;
};

TEST_F(ProfileTest, CreateRefusesATakenNameWhateverItsCase)
{
    char name[] = "TempAdmin1";
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    // A taken name is refused with MAPI_E_NO_ACCESS, not with an "exists" code.
    EXPECT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), MAPI_E_NO_ACCESS);
    char other[] = "TEMPADMIN1";
    // Names are compared without regard to letter case, and the list keeps the case of the first
    // creation.
    EXPECT_EQ(m_admin->CreateProfile(other, nullptr, 0, 0), MAPI_E_NO_ACCESS);
    EXPECT_EQ(ProfileNames(m_admin), std::vector<std::string>{"TempAdmin1"});
}

TEST_F(ProfileTest, DeleteRemovesTheProfileAndItsServices)
{
    char name[] = "TempAdmin1";
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    {
        CComPtr<IMsgServiceAdmin> services;
        ASSERT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
        char svc[] = "MSEMS";
        ASSERT_EQ(services->CreateMsgService(svc, svc, 0, 0), S_OK);
    }
    ASSERT_EQ(m_admin->DeleteProfile(name, 0), S_OK);
    EXPECT_TRUE(ProfileNames(m_admin).empty());
    // A second delete of the same name finds nothing.
    EXPECT_EQ(m_admin->DeleteProfile(name, 0), MAPI_E_NOT_FOUND);
    // A new profile of the same name starts without the old one's services.
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    CComPtr<IMsgServiceAdmin> services;
    ASSERT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
    EXPECT_TRUE(ServiceUids(services).empty());
}

TEST_F(ProfileTest, EmptyProfileTableHasNoRows)
{
    CComPtr<IMAPITable> table;
    ASSERT_EQ(m_admin->GetProfileTable(0, &table), S_OK);
    // Preset to a non-zero value, so the test shows GetRowCount really wrote zero.
    ULONG count = 99;
    ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 0u);
    RowsHolder rows;
    ASSERT_EQ(table->QueryRows(1, 0, &rows.rows), S_OK);
    EXPECT_EQ(rows.rows->cRows, 0u);
}

TEST_F(ProfileTest, ProfileAdministrationNeedsTheSubsystemStarted)
{
    // With the subsystem stopped, admin creation fails and leaves no object. After a restart, any
    // flag other than 0 is refused, as the call with 1 shows.
    MAPIUninitialize();
    CComPtr<IProfAdmin> admin;
    EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_NOT_INITIALIZED);
    EXPECT_FALSE(admin);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    EXPECT_EQ(MAPIAdminProfiles(1, &admin), MAPI_E_UNKNOWN_FLAGS);
}

TEST_F(ProfileTest, AdminServicesOfAMissingProfileGivesNoObject)
{
    char name[] = "nobody";
    CComPtr<IMsgServiceAdmin> services;
    EXPECT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), MAPI_E_NOT_FOUND);
    EXPECT_FALSE(services);
}

// Names are data: each is stored and found exactly as given, and none reaches the file
// system as a path.
struct NameCase
{
    const char* label;
    std::string name;
};

// The profile tests run once per name in the list below.
class ProfileNameTest : public ProfileTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(ProfileNameTest, IsStoredAndFoundAsItIs)
{
    // Copied so that data() gives the writable char* the MAPI calls take.
    std::string name = GetParam().name;
    ASSERT_EQ(m_admin->CreateProfile(name.data(), nullptr, 0, 0), S_OK);
    EXPECT_EQ(ProfileNames(m_admin), std::vector<std::string>{name});
    {
        CComPtr<IMsgServiceAdmin> services;
        ASSERT_EQ(m_admin->AdminServices(name.data(), nullptr, 0, 0, &services), S_OK);
        char svc[] = "MSEMS";
        ASSERT_EQ(services->CreateMsgService(svc, svc, 0, 0), S_OK);
        EXPECT_EQ(ServiceUids(services).size(), 1u);
    }
    // The same name in UTF-16 with MAPI_UNICODE names the same profile.
    std::u16string wide = winplat::AnsiToWide(name, CP_UTF8);
    EXPECT_EQ(
        m_admin->CreateProfile(reinterpret_cast<LPSTR>(wide.data()), nullptr, 0, MAPI_UNICODE),
        MAPI_E_NO_ACCESS);
    // Only the database lives in the data folder, whatever the name looked like.
    std::set<std::string> files;
    // rfind at position 0 tests "starts with". SQLite's companion files, such as the -wal log,
    // also pass, while any file named after a profile fails.
    for (const auto& e : std::filesystem::directory_iterator(m_env->Dir() + "/data"))
        files.insert(e.path().filename().string());
    for (const std::string& f : files)
        EXPECT_EQ(f.rfind("profiles.db", 0), 0u) << f;
    ASSERT_EQ(m_admin->DeleteProfile(name.data(), 0), S_OK);
    EXPECT_TRUE(ProfileNames(m_admin).empty());
}

// Each label becomes the test's name, since the names themselves are not valid test names. Cases
// include an empty name, path separators and "..", a quote meant to end an SQL string, and a
// 20003-character name.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileNameTest,
    ::testing::Values(NameCase{"Empty", ""}, NameCase{"Plain", "TempAdmin1"},
                      NameCase{"Slashes", "a/b\\c/../d"}, NameCase{"Dots", ".."},
                      NameCase{"PathEscape", "../../../etc/passwd"},
                      NameCase{"Spaces", "  Temp Admin  "},
                      NameCase{"Unicode", "Zoë Ångström 美咲 \xF0\x9F\x98\x80"},
                      NameCase{"SqlQuote", "x'); DROP TABLE profile;--"},
                      NameCase{"VeryLong", std::string(20000, 'n') + "end"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

TEST_F(ProfileTest, ServiceOfAnUnknownKindIsRefused)
{
    char name[] = "P";
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    CComPtr<IMsgServiceAdmin> services;
    ASSERT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
    // A service kind the layer does not know is refused with MAPI_E_NOT_FOUND, and no service is
    // added.
    char pst[] = "MSPST MS";
    EXPECT_EQ(services->CreateMsgService(pst, pst, 0, 0), MAPI_E_NOT_FOUND);
    EXPECT_TRUE(ServiceUids(services).empty());
}

TEST_F(ProfileTest, ConfigurationReachesTheServiceSection)
{
    CComPtr<IMsgServiceAdmin> services;
    MAPIUID uid;
    ASSERT_NO_FATAL_FAILURE(ExchangeService(services, uid));
    CComPtr<IProfSect> section;
    ASSERT_EQ(services->OpenProfileSection(&uid, nullptr, 0, &section), S_OK);
    // The server and user given to CreateExchangeProfile come back from the section opened without
    // MAPI_MODIFY.
    SizedSPropTagArray(2, tags) = {2, {PR_PROFILE_UNRESOLVED_SERVER, PR_PROFILE_UNRESOLVED_NAME}};
    ULONG count = 0;
    BufferHolder values;
    ASSERT_EQ(section->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count,
                                reinterpret_cast<LPSPropValue*>(&values.p)),
              S_OK);
    auto* v = static_cast<LPSPropValue>(values.p);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(v[0].Value.lpszA, "EXCH01");
    EXPECT_STREQ(v[1].Value.lpszA, "alice");
    // A section opened without MAPI_MODIFY is for reading only.
    EXPECT_EQ(SetBodyText(section, "x"), MAPI_E_NO_ACCESS);
    EXPECT_EQ(section->SaveChanges(0), MAPI_E_NO_ACCESS);
}

TEST_F(ProfileTest, ConfigureOfAServiceNotInTheProfileFails)
{
    char name[] = "P";
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    CComPtr<IMsgServiceAdmin> services;
    ASSERT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
    // A UID filled with one repeated byte, which matches no service in the new, empty profile.
    MAPIUID stranger{};
    std::memset(stranger.ab, 0x5A, sizeof stranger.ab);
    EXPECT_EQ(services->ConfigureMsgService(&stranger, 0, 0, 0, nullptr), MAPI_E_NOT_FOUND);
}

// The marker round of the temporary profile: mark the services that exist, add one, find
// the unmarked one, configure it, remove the marks.
TEST_F(ProfileTest, MarkerFindsTheNewServiceAndLeavesNoMark)
{
    char name[] = "P";
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    CComPtr<IMsgServiceAdmin> services;
    ASSERT_EQ(m_admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
    char svc[] = "MSEMS";
    ASSERT_EQ(services->CreateMsgService(svc, svc, 0, 0), S_OK);
    ASSERT_EQ(services->CreateMsgService(svc, svc, 0, 0), S_OK);
    std::vector<MAPIUID> before = ServiceUids(services);
    ASSERT_EQ(before.size(), 2u);

    // Counts the problems that DeleteProps reports across the whole removal pass.
    ULONG problemsSeen = 0;
    // With add true, writes the marker into every current service's section and saves it. With add
    // false, deletes PR_BODY_A and saves. ASSERT failures inside only leave the lambda, not the
    // test.
    auto mark = [&](bool add)
    {
        for (MAPIUID uid : ServiceUids(services))
        {
            CComPtr<IProfSect> section;
            ASSERT_EQ(services->OpenProfileSection(&uid, nullptr, MAPI_MODIFY | MAPI_FORCE_ACCESS,
                                                   &section),
                      S_OK);
            if (add)
            {
                ASSERT_EQ(SetBodyText(section, kMarker), S_OK);
            }
            else
            {
                SizedSPropTagArray(1, tags) = {1, {PR_BODY_A}};
                LPSPropProblemArray problems = nullptr;
                EXPECT_EQ(section->DeleteProps(reinterpret_cast<LPSPropTagArray>(&tags), &problems),
                          S_OK);
                // DeleteProps still answers S_OK when the property is missing, reporting it as a
                // problem entry instead.
                if (problems != nullptr)
                {
                    EXPECT_EQ(problems->aProblem[0].scode, MAPI_E_NOT_FOUND);
                    problemsSeen += problems->cProblem;
                }
                MAPIFreeBuffer(problems);
            }
            ASSERT_EQ(section->SaveChanges(0), S_OK);
        }
    };
    mark(true);
    // Added after marking, so it is the one service without the marker.
    ASSERT_EQ(services->CreateMsgService(svc, svc, 0, 0), S_OK);
    std::vector<MAPIUID> after = ServiceUids(services);
    ASSERT_EQ(after.size(), 3u);
    std::vector<MAPIUID> unmarked;
    for (MAPIUID uid : after)
    {
        if (ReadMarker(services, uid) != kMarker)
            unmarked.push_back(uid);
    }
    ASSERT_EQ(unmarked.size(), 1u);
    // The unmarked UID must differ from both services that existed before.
    for (MAPIUID uid : before)
        EXPECT_NE(std::memcmp(uid.ab, unmarked[0].ab, sizeof uid.ab), 0);
    mark(false);
    EXPECT_EQ(problemsSeen, 1u); // only the new service had no mark to delete
    for (MAPIUID uid : after)
        EXPECT_EQ(ReadMarker(services, uid), "<not found>");
}

TEST_F(ProfileTest, SectionChangesAreSeenOnlyAfterSaveChanges)
{
    CComPtr<IMsgServiceAdmin> services;
    MAPIUID uid;
    ASSERT_NO_FATAL_FAILURE(ExchangeService(services, uid));
    CComPtr<IProfSect> writer;
    ASSERT_EQ(services->OpenProfileSection(&uid, nullptr, MAPI_MODIFY | MAPI_FORCE_ACCESS, &writer),
              S_OK);
    ASSERT_EQ(SetBodyText(writer, "pending"), S_OK);
    // The separate read still sees nothing, because unsaved changes stay in the writer's object.
    EXPECT_EQ(ReadMarker(services, uid), "<not found>");
    // KEEP_OPEN_READWRITE keeps the writer usable after the save.
    ASSERT_EQ(writer->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_EQ(ReadMarker(services, uid), "pending");
}

TEST_F(ProfileTest, SetPropsReportsValuesItCannotKeep)
{
    CComPtr<IMsgServiceAdmin> services;
    MAPIUID uid;
    ASSERT_NO_FATAL_FAILURE(ExchangeService(services, uid));
    CComPtr<IProfSect> section;
    ASSERT_EQ(services->OpenProfileSection(&uid, nullptr, MAPI_MODIFY, &section), S_OK);
    // A PT_OBJECT value cannot be kept. SetProps still succeeds and reports it by index (0) with
    // MAPI_E_TYPE_NO_SUPPORT, while the PT_LONG value at index 1 is stored and read back as 42.
    SPropValue v[2]{};
    v[0].ulPropTag = PROP_TAG(PT_OBJECT, 0x6700);
    v[1].ulPropTag = PROP_TAG(PT_LONG, 0x6701);
    v[1].Value.l = 42;
    LPSPropProblemArray problems = nullptr;
    ASSERT_EQ(section->SetProps(2, v, &problems), S_OK);
    ASSERT_NE(problems, nullptr);
    EXPECT_EQ(problems->cProblem, 1u);
    EXPECT_EQ(problems->aProblem[0].ulIndex, 0u);
    EXPECT_EQ(problems->aProblem[0].scode, MAPI_E_TYPE_NO_SUPPORT);
    MAPIFreeBuffer(problems);
    ASSERT_EQ(section->SaveChanges(0), S_OK);
    SizedSPropTagArray(1, tags) = {1, {PROP_TAG(PT_LONG, 0x6701)}};
    ULONG count = 0;
    BufferHolder values;
    ASSERT_EQ(section->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count,
                                reinterpret_cast<LPSPropValue*>(&values.p)),
              S_OK);
    EXPECT_EQ(static_cast<LPSPropValue>(values.p)->Value.l, 42);
}

TEST_F(ProfileTest, SaveChangesAfterTheProfileWasDeletedFails)
{
    CComPtr<IMsgServiceAdmin> services;
    MAPIUID uid;
    ASSERT_NO_FATAL_FAILURE(ExchangeService(services, uid));
    CComPtr<IProfSect> section;
    ASSERT_EQ(services->OpenProfileSection(&uid, nullptr, MAPI_MODIFY, &section), S_OK);
    char name[] = "P";
    // The section object outlives its profile: setting a value still succeeds, but saving answers
    // MAPI_E_OBJECT_DELETED and does not create the profile again.
    ASSERT_EQ(m_admin->DeleteProfile(name, 0), S_OK);
    ASSERT_EQ(SetBodyText(section, "late"), S_OK);
    EXPECT_EQ(section->SaveChanges(0), MAPI_E_OBJECT_DELETED);
    // Nothing came back to life under that name.
    EXPECT_TRUE(ProfileNames(m_admin).empty());
}

TEST_F(ProfileTest, RegFlushKeyWritesTheProfilesToDisk)
{
    char name[] = "Kept";
    ASSERT_EQ(m_admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // After the flush the database file alone holds the profile: its log is emptied.
    std::error_code ec;
    // The error_code overload does not throw. A missing log file sets ec, and an existing one must
    // be empty.
    auto wal = std::filesystem::file_size(m_env->ProfileStorePath() + "-wal", ec);
    EXPECT_TRUE(ec || wal == 0) << wal;
    // A handle value that is neither hive is refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(ULONG_PTR{0x1234})), LONG{ERROR_INVALID_HANDLE});
    // The messaging layer's fault hook reaches the base layer's function.
    winplat::mapi::MapiFaults::Fail("RegFlushKey", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), LONG{ERROR_ACCESS_DENIED});
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(ProfileTest, AnUnusableProfileFolderIsReportedNotCrashedOn)
{
    // Released first, so that the next MAPIAdminProfiles opens the store at the newly configured
    // path.
    m_admin.Release();
    // The configured folder cannot be used, and admin creation must answer MAPI_E_DISK_ERROR with
    // no object.
    m_env->ConfigureRaw("[messaging]\nprofiles = /proc/no-such-place/profiles.db\n");
    CComPtr<IProfAdmin> admin;
    EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_DISK_ERROR);
    EXPECT_FALSE(admin);
}

} // namespace

namespace
{

// A profile database that is not one is reported and left exactly as it was.
TEST_F(ProfileTest, AForeignFileWhereTheProfilesLiveIsNeitherUsedNorOverwritten)
{
    // Released first, so that the next MAPIAdminProfiles opens the store at the newly configured
    // path.
    m_admin.Release();
    std::string path = m_env->Dir() + "/not-a-database";
    // 4096 bytes that are not a database. The file is read back afterwards and must be unchanged.
    std::string garbage(4096, 'x');
    {
        std::ofstream f(path, std::ios::binary);
        f << garbage;
    }
    m_env->ConfigureRaw("[messaging]\nprofiles = " + path + "\n");
    CComPtr<IProfAdmin> admin;
    EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_CORRUPT_DATA);
    EXPECT_FALSE(admin);
    std::ifstream f(path, std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, garbage);
}

} // namespace
