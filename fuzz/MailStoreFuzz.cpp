// A mail store database as the Exchange service reads it: rows of the store's own layout with
// any values (DNs that are not UTF-8, names stored as blobs, folders of no mailbox, any
// results), sometimes with bytes of the file overwritten. Through the layer's own reads every
// mailbox is found by its DN in any letter case and in any order, an account name resolves
// as the rows say, and a mailbox's root folder rows are the ones stored, in their order. A
// damaged file gives failures, never a crash.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScratch.h"
#include "platform/mapi/MailStoreDb.h"
#include "platform/mapi/MailStoreSchema.h"
#include "platform/mapi/PropValue.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace winplat::mapi;

namespace
{

struct Mailbox
{
    std::int64_t id = 0;
    std::string dn;
    std::optional<std::string> alias;
    std::string displayName;
    std::int32_t results[3] = {};
};

struct Folder
{
    std::int64_t mailbox = 0;
    std::int64_t position = 0;
    std::string displayName;
    bool nameAsBlob = false;
    std::optional<std::string> ostId;
    std::string instanceKey;
    bool subfolders = false;
    std::int32_t containerFlags = 0;
};

bool EqualsNoCaseAscii(const std::string& a, const std::string& b)
{
    return MailStoreReader::KeyOf(a) == MailStoreReader::KeyOf(b);
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

class StoreWriter
{
public:
    explicit StoreWriter(const std::string& path)
    {
        FUZZ_CHECK(sqlite3_open(path.c_str(), &m_db) == SQLITE_OK);
        // A scratch file: no syncs.
        FUZZ_CHECK(sqlite3_exec(m_db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY",
                                nullptr, nullptr, nullptr) == SQLITE_OK);
        FUZZ_CHECK(sqlite3_exec(m_db, kMailStoreSchema, nullptr, nullptr, nullptr) == SQLITE_OK);
        FUZZ_CHECK(sqlite3_exec(m_db, kMailStoreIndexes, nullptr, nullptr, nullptr) == SQLITE_OK);
    }
    ~StoreWriter() { sqlite3_close(m_db); }
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    bool Add(const Mailbox& m)
    {
        sqlite3_stmt* st = Prepare("INSERT INTO mailbox(id, dn, alias, display_name, open_result, "
                                   "root_result, hierarchy_result) VALUES (?1,?2,?3,?4,?5,?6,?7)");
        sqlite3_bind_int64(st, 1, m.id);
        sqlite3_bind_text(st, 2, m.dn.data(), static_cast<int>(m.dn.size()), SQLITE_TRANSIENT);
        if (m.alias)
            sqlite3_bind_text(st, 3, m.alias->data(), static_cast<int>(m.alias->size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, m.displayName.data(), static_cast<int>(m.displayName.size()),
                          SQLITE_TRANSIENT);
        for (int k = 0; k < 3; ++k)
            sqlite3_bind_int64(st, 5 + k, m.results[k]);
        return Finish(st);
    }
    bool Add(const Folder& f)
    {
        sqlite3_stmt* st = Prepare("INSERT INTO root_folder(mailbox, position, display_name, "
                                   "ost_id, instance_key, subfolders, container_flags) "
                                   "VALUES (?1,?2,?3,?4,?5,?6,?7)");
        sqlite3_bind_int64(st, 1, f.mailbox);
        sqlite3_bind_int64(st, 2, f.position);
        const int n = static_cast<int>(f.displayName.size());
        if (f.nameAsBlob)
            sqlite3_bind_blob(st, 3, f.displayName.data(), n, SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(st, 3, f.displayName.data(), n, SQLITE_TRANSIENT);
        if (f.ostId)
            sqlite3_bind_blob(st, 4, f.ostId->data(), static_cast<int>(f.ostId->size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 5, f.instanceKey.data(), static_cast<int>(f.instanceKey.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 6, f.subfolders ? 1 : 0);
        sqlite3_bind_int64(st, 7, f.containerFlags);
        return Finish(st);
    }
    void Exec(const char* sql)
    {
        FUZZ_CHECK(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK);
    }

private:
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK);
        return st;
    }
    static bool Finish(sqlite3_stmt* st)
    {
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    }
    sqlite3* m_db = nullptr;
};

// The bytes of the file overwritten at places the input names, the header left whole.
void Damage(const std::string& path, qmfuzz::FuzzInput& in)
{
    std::string bytes;
    {
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const int count = 1 + in.Byte() % 8;
    for (int k = 0; k < count && bytes.size() > 100; ++k)
        bytes[100 + in.U32() % (bytes.size() - 100)] = static_cast<char>(in.Byte());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::optional<std::string> BytesOf(const Row& row, ULONG tag)
{
    for (const PropValue& v : row)
        if (v.Tag() == tag && v.Bytes())
            return std::string(v.Bytes()->begin(), v.Bytes()->end());
    return std::nullopt;
}

void CheckRows(const std::vector<Row>& rows, std::vector<Folder> folders)
{
    std::sort(folders.begin(), folders.end(),
              [](const Folder& a, const Folder& b) { return a.position < b.position; });
    FUZZ_CHECK(rows.size() == folders.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& row = rows[i];
        const Folder& f = folders[i];
        FUZZ_CHECK(row.size() >= 5 && row[0].Tag() == PR_DISPLAY_NAME_W);
        FUZZ_CHECK(*row[0].WideText() == Utf8ToWide(f.displayName));
        FUZZ_CHECK(BytesOf(row, PR_OST_OSTID) == f.ostId);
        FUZZ_CHECK(BytesOf(row, PR_INSTANCE_KEY) == f.instanceKey);
        for (const PropValue& v : row)
        {
            if (v.Tag() == PR_SUBFOLDERS)
                FUZZ_CHECK((v.Integer() != 0) == f.subfolders);
            if (v.Tag() == PR_CONTAINER_FLAGS)
                FUZZ_CHECK(v.Integer() == f.containerFlags);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    const std::uint8_t flags = in.Byte();
    const bool damaged = (flags & 1) != 0;
    const bool otherVersion = (flags & 6) == 6;

    std::vector<Mailbox> mailboxes;
    std::vector<Folder> folders;
    const std::string path = qmfuzz::FuzzScratch::Write("store.db", "");
    std::filesystem::remove(path);
    {
        StoreWriter writer(path);
        for (int n = 0; n < 48 && !in.Empty(); ++n)
        {
            const std::uint8_t kind = in.Byte();
            if (kind % 4 == 3)
                break; // the rest of the input asks the questions
            if (kind % 2 == 0)
            {
                Mailbox m;
                m.id = 1 + in.Byte() % 40;
                m.dn = in.Part();
                std::string alias = in.Part();
                if (!alias.empty())
                    m.alias = alias;
                m.displayName = in.Part();
                for (int k = 0; k < 3; ++k)
                    m.results[k] = (kind & 0x10) != 0 ? static_cast<std::int32_t>(in.U32()) : 0;
                if (writer.Add(m))
                    mailboxes.push_back(m);
            }
            else
            {
                Folder f;
                f.mailbox = in.Byte() % 42;
                f.position = in.Byte() % 8;
                f.displayName = in.Part();
                f.nameAsBlob = (kind & 0x10) != 0;
                if ((kind & 0x20) != 0)
                    f.ostId = in.Part();
                f.instanceKey = in.Part();
                f.subfolders = (kind & 0x40) != 0;
                f.containerFlags = static_cast<std::int32_t>(in.U32());
                if (writer.Add(f))
                    folders.push_back(f);
            }
        }
        if (otherVersion)
            writer.Exec("PRAGMA user_version = 2");
    }
    if (damaged)
        Damage(path, in);

    std::shared_ptr<MailStoreDb> store;
    const HRESULT opened = MailStoreDb::Open(path, &store);
    if (otherVersion && !damaged)
        FUZZ_CHECK(opened == MAPI_E_CORRUPT_DATA);
    if (FAILED(opened))
        return 0;
    FUZZ_CHECK(!otherVersion || damaged);

    // The questions, in the order the input gives: a mailbox by DN (as stored, upper case,
    // lower case), by account name, its display name and its root folder.
    while (!in.Empty())
    {
        const std::uint8_t q = in.Byte();
        const std::int64_t id = in.Byte() % 42;
        const auto it = std::find_if(mailboxes.begin(), mailboxes.end(),
                                     [&](const Mailbox& m) { return m.id == id; });
        const Mailbox* m = it == mailboxes.end() ? nullptr : &*it;
        switch (q % 4)
        {
        case 0:
        {
            const std::string dn = m == nullptr      ? "/o=nowhere/cn=" + std::to_string(id)
                                   : (q & 0x10) != 0 ? UpperAscii(m->dn)
                                                     : MailStoreReader::KeyOf(m->dn);
            const bool exists =
                std::any_of(mailboxes.begin(), mailboxes.end(),
                            [&](const Mailbox& x) { return EqualsNoCaseAscii(x.dn, dn); });
            MailboxRecord record;
            const HRESULT hr = store->FindMailbox(dn, &record);
            if (damaged)
                break;
            FUZZ_CHECK(hr == (exists ? S_OK : MAPI_E_NOT_FOUND));
            if (m != nullptr)
            {
                FUZZ_CHECK(record.id == m->id && record.dnKey == MailStoreReader::KeyOf(m->dn));
                FUZZ_CHECK(record.openResult == m->results[0] &&
                           record.rootResult == m->results[1] &&
                           record.hierarchyResult == m->results[2]);
            }
            break;
        }
        case 1:
        {
            const std::string name = m == nullptr ? in.Part() : m->alias ? *m->alias : m->dn;
            std::vector<std::int64_t> matches;
            for (const Mailbox& x : mailboxes)
                if ((x.alias && EqualsNoCaseAscii(*x.alias, name)) ||
                    MailStoreReader::KeyOf(x.dn) == MailStoreReader::KeyOf(name))
                    matches.push_back(x.id);
            std::sort(matches.begin(), matches.end());
            MailboxRecord record;
            const HRESULT hr = store->ResolveAccount(name, &record);
            if (damaged)
                break;
            FUZZ_CHECK(hr == (matches.empty()       ? MAPI_E_NOT_FOUND
                              : matches.size() == 1 ? S_OK
                                                    : MAPI_E_AMBIGUOUS_RECIP));
            if (!matches.empty())
                FUZZ_CHECK(record.id == matches.front());
            break;
        }
        case 2:
        {
            std::string name;
            const HRESULT hr = store->DisplayName(id, &name);
            if (damaged)
                break;
            FUZZ_CHECK(hr == (m != nullptr ? S_OK : MAPI_E_NOT_FOUND));
            FUZZ_CHECK(m == nullptr || name == m->displayName);
            break;
        }
        default:
        {
            std::vector<Row> rows;
            const HRESULT hr = store->RootFolderRows(id, &rows);
            if (damaged)
                break;
            FUZZ_CHECK(hr == S_OK);
            std::vector<Folder> expected;
            std::copy_if(folders.begin(), folders.end(), std::back_inserter(expected),
                         [&](const Folder& f) { return f.mailbox == id; });
            CheckRows(rows, expected);
            break;
        }
        }
    }
    return 0;
}
