// The profile database as the messaging layer reads it, after another program (or a damaged
// disk) left rows of the right layout with any values in it: names of odd length, service
// UIDs of any length, property rows of any identifier, type and value. Every profile listed
// can be found by its name, every service listed can be found by its UID, a section holds
// only properties whose identifier and type are the row's, and what is read and written back
// reads the same.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "platform/mapi/MessagingConfig.h"
#include "platform/mapi/ProfileStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace winplat::mapi;

namespace
{

const ULONG kTypes[] = {PT_NULL,    PT_I2,    PT_LONG,    PT_R4, PT_DOUBLE,  PT_CURRENCY,
                        PT_APPTIME, PT_ERROR, PT_BOOLEAN, PT_I8, PT_STRING8, PT_UNICODE,
                        PT_SYSTIME, PT_CLSID, PT_BINARY,  0x0D,  0x101F};

std::string StorePath()
{
    static const std::string path = []
    {
        const std::string dir = qmfuzz::FuzzScratch::Dir();
        ::setenv("WINPLAT_CONFIG", (dir + "/no-config.ini").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/profiles").c_str(), 1);
        return MessagingConfig::ProfileStorePath();
    }();
    return path;
}

struct SectionRow
{
    std::int64_t profile;
    std::string section;
    std::int64_t id;
    std::int64_t type;
    std::string value;
};

class RowWriter
{
public:
    explicit RowWriter(const std::string& path)
    {
        FUZZ_CHECK(sqlite3_open(path.c_str(), &m_db) == SQLITE_OK);
        FUZZ_CHECK(sqlite3_exec(m_db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) ==
                   SQLITE_OK);
    }
    ~RowWriter() { sqlite3_close(m_db); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Binds integers and blobs in order ('i' and 'b' in `kinds`); false when the row is refused.
    bool Insert(const char* sql, const char* kinds, const std::vector<std::int64_t>& ints,
                const std::vector<std::string>& blobs)
    {
        sqlite3_stmt* st = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK);
        size_t i = 0, b = 0;
        for (int k = 0; kinds[k] != 0; ++k)
        {
            if (kinds[k] == 'i')
                sqlite3_bind_int64(st, k + 1, ints[i++]);
            else if (kinds[k] == 't')
                sqlite3_bind_text(st, k + 1, blobs[b].data(), static_cast<int>(blobs[b].size()),
                                  SQLITE_TRANSIENT),
                    ++b;
            else
                sqlite3_bind_blob(st, k + 1, blobs[b].data(), static_cast<int>(blobs[b].size()),
                                  SQLITE_TRANSIENT),
                    ++b;
        }
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* m_db = nullptr;
};

MAPIUID UidOf(const std::string& bytes)
{
    MAPIUID uid{};
    std::memcpy(uid.ab, bytes.data(), std::min(bytes.size(), sizeof uid.ab));
    return uid;
}

bool SameProps(const std::vector<PropValue>& a, const std::vector<PropValue>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PropValue& x, const PropValue& y)
                      { return x.Tag() == y.Tag() && x.Encode() == y.Encode(); });
}

void CheckSection(ProfileStore& store, std::int64_t profile, const std::string& section,
                  const std::vector<SectionRow>& rows)
{
    const MAPIUID uid = UidOf(section);
    std::vector<PropValue> props;
    if (FAILED(store.ReadSection(profile, uid, &props)))
        return;
    for (const PropValue& p : props)
    {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const SectionRow& r)
                                      {
                                          return r.profile == profile && r.id == p.Id() &&
                                                 r.section.size() == sizeof uid.ab &&
                                                 std::memcmp(r.section.data(), uid.ab, 16) == 0;
                                      });
        FUZZ_CHECK(row != rows.end());
        FUZZ_CHECK(row->type == static_cast<std::int64_t>(p.Type()));
        const auto decoded = PropValue::Decode(p.Tag(), row->value.data(), row->value.size());
        FUZZ_CHECK(decoded && decoded->Encode() == p.Encode());
    }
    FUZZ_CHECK(std::is_sorted(props.begin(), props.end(),
                              [](const PropValue& a, const PropValue& b)
                              { return a.Id() < b.Id(); }));
    // Written back as they were read, they read the same.
    FUZZ_CHECK(SUCCEEDED(store.WriteSection(profile, uid, props, {})));
    std::vector<PropValue> again;
    FUZZ_CHECK(SUCCEEDED(store.ReadSection(profile, uid, &again)));
    FUZZ_CHECK(SameProps(again, props));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::string path = StorePath();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
    {
        // The layout as the layer makes it.
        std::shared_ptr<ProfileStore> store;
        FUZZ_CHECK(SUCCEEDED(ProfileStore::Open(&store)));
    }

    std::vector<SectionRow> sections;
    {
        RowWriter writer(path);
        for (int n = 0; n < 32 && !in.Empty(); ++n)
        {
            const std::uint8_t kind = in.Byte();
            const std::int64_t profile = 1 + in.Byte() % 4;
            switch (kind % 3)
            {
            case 0:
                writer.Insert("INSERT INTO profile(id, name) VALUES (?1, ?2)", "ib", {profile},
                              {in.Part()});
                break;
            case 1:
                writer.Insert("INSERT INTO service(profile, uid, name, display_name) "
                              "VALUES (?1, ?2, ?3, ?4)",
                              "ibtb", {profile}, {in.Part(), in.Part(), in.Part()});
                break;
            default:
            {
                SectionRow r;
                r.profile = profile;
                r.section = in.Part();
                const std::uint32_t id = in.U32();
                r.id = (kind & 0x10) != 0 ? static_cast<std::int32_t>(id) : (id & 0xFFFF);
                const std::uint8_t type = in.Byte();
                r.type = (kind & 0x20) != 0 ? static_cast<std::int64_t>(in.U32())
                                            : kTypes[type % std::size(kTypes)];
                r.value = in.Part();
                if (writer.Insert("INSERT INTO section_prop(profile, section, prop_id, prop_type, "
                                  "value) VALUES (?1, ?2, ?3, ?4, ?5)",
                                  "ibiib", {r.profile, r.id, r.type}, {r.section, r.value}))
                    sections.push_back(r);
                break;
            }
            }
        }
    }

    std::shared_ptr<ProfileStore> store;
    FUZZ_CHECK(SUCCEEDED(ProfileStore::Open(&store)));
    std::vector<std::u16string> names;
    FUZZ_CHECK(SUCCEEDED(store->ListProfiles(&names)));
    for (const std::u16string& name : names)
    {
        std::int64_t profile = 0;
        FUZZ_CHECK(SUCCEEDED(store->FindProfile(name, &profile)));
        std::vector<ProfileStore::Service> services;
        FUZZ_CHECK(SUCCEEDED(store->ListServices(profile, &services)));
        for (const ProfileStore::Service& s : services)
            FUZZ_CHECK(store->HasService(profile, s.uid) == S_OK);
        for (const SectionRow& r : sections)
            if (r.profile == profile)
                CheckSection(*store, profile, r.section, sections);
    }
    return 0;
}
