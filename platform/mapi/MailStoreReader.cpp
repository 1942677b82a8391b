/*
 * Wraps one read-only SQLite connection to a mail store database. Open checks the schema version,
 * prepares every statement and starts a read transaction that lasts for the connection's life. Two
 * forward cursors remember where the last read stopped: m_mailboxes runs by mailbox id, and
 * m_folders by mailbox and then position. Reads that come in ascending order step on from there
 * instead of seeking. FindMailbox tries a few rows of the mailbox cursor before an indexed lookup,
 * and RootFolderRows reads on from the folder cursor when the mailbox is not far ahead. The
 * one-shot lookups reset their statements before and after use.
 */
#include "platform/mapi/MailStoreReader.h"

#include "platform/mapi/MailStoreSchema.h"
#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/NotSupported.h"

#include <sqlite3.h>

#include <algorithm>

namespace winplat::mapi
{

namespace
{

// How far ahead the cursors go before they seek instead.
constexpr std::int64_t kFolderReadAhead = 256;
// How many mailbox rows FindMailbox steps through before it falls back to the key lookup.
constexpr int kMailboxLookAhead = 16;

// Ends in a space so a WHERE clause can be appended. The column order matches the indexes 0 to 4
// that ReadMailboxRow reads.
constexpr const char* kMailboxColumns =
    "SELECT dn_key, id, open_result, root_result, hierarchy_result FROM mailbox ";

// A row of kMailboxColumns.
void ReadMailboxRow(const SqliteStatement& st, MailboxRecord* out)
{
    // The view belongs to the statement and is valid only until it steps or resets, so it is
    // copied into dnKey at once.
    std::string_view key = st.TextView(0);
    out->dnKey.assign(key.data(), key.size());
    out->id = st.Int(1);
    // The stored results are integers that are cast back to HRESULT.
    out->openResult = static_cast<HRESULT>(st.Int(2));
    out->rootResult = static_cast<HRESULT>(st.Int(3));
    out->hierarchyResult = static_cast<HRESULT>(st.Int(4));
}

} // namespace

// Only A to Z are folded; every other byte, including each byte of a multi-byte UTF-8 letter, is
// kept as is. For example, "/O=Org/CN=Ünal" becomes "/o=org/cn=Ünal".
std::string MailStoreReader::KeyOf(std::string_view dn)
{
    std::string out(dn);
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

HRESULT MailStoreReader::Open(const std::string& path,
                              std::unique_ptr<MailStoreReader>* out) noexcept
{
    return Guarded(
        "MailStoreReader::Open",
        [&]() -> HRESULT
        {
            out->reset();
            auto db = std::make_unique<MailStoreReader>();
            if (HRESULT hr = db->m_db.Open(path, SqliteDb::Mode::ReadOnly); FAILED(hr))
                return hr;
            sqlite3* h = db->m_db.Handle();
            SqliteStatement version;
            if (int rc = version.Prepare(h, "PRAGMA user_version"); rc != SQLITE_OK)
                return db->m_db.Fail(rc, "read version");
            if (int rc = version.Step(); rc != SQLITE_ROW)
                return db->m_db.Fail(rc, "read version");
            // A file of any other schema version is refused with MAPI_E_CORRUPT_DATA after a log
            // line.
            if (version.Int(0) != kMailStoreSchemaVersion)
            {
                LogProblem("%s: not a mail store database of version %d", path.c_str(),
                           kMailStoreSchemaVersion);
                return MAPI_E_CORRUPT_DATA;
            }
            const std::string mailboxes = kMailboxColumns;
            // The alias is compared exactly, and the DN is compared by its key. Ordering by id
            // with LIMIT 2 keeps the first match, and a second row is enough to tell one match
            // from several.
            int rc = db->m_byAlias.Prepare(
                h,
                "SELECT dn_key, id, open_result, root_result, hierarchy_result, dn, display_name "
                "FROM mailbox WHERE alias = ?1 OR dn_key = ?2 ORDER BY id LIMIT 2");
            // The chain stops at the first statement that fails to prepare, and that one's code is
            // reported.
            if (rc == SQLITE_OK)
                rc = db->m_byKey.Prepare(h, mailboxes + "WHERE dn_key = ?1");
            if (rc == SQLITE_OK)
                rc = db->m_mailboxes.Prepare(h, mailboxes + "WHERE id >= ?1 ORDER BY id");
            if (rc == SQLITE_OK)
                rc = db->m_displayName.Prepare(h, "SELECT display_name FROM mailbox WHERE id = ?1");
            if (rc == SQLITE_OK)
                rc = db->m_folders.Prepare(
                    h, "SELECT mailbox, display_name, ost_id, instance_key, subfolders, "
                       "container_flags FROM root_folder WHERE mailbox >= ?1 "
                       "ORDER BY mailbox, position");
            if (rc != SQLITE_OK)
                return db->m_db.Fail(rc, "prepare");
            // A session reads the store as it was at logon: one read transaction held for
            // the connection's life spares every query the file locking and the checks for a
            // change. (No memory mapping: a scan reads the file once, and mapped pages would
            // count against the process's memory.)
            if (HRESULT hr = db->m_db.Exec("BEGIN"); FAILED(hr))
                return hr;
            // SQLite's BEGIN is deferred: the snapshot starts only at the first read. This query
            // reads the schema so that the snapshot is fixed here, at open, rather than at the
            // first real lookup. It reuses the version statement.
            if (int rc2 = version.Prepare(h, "SELECT count(*) FROM sqlite_master");
                rc2 != SQLITE_OK || version.Step() != SQLITE_ROW)
                return db->m_db.Fail(rc2, "start reading");
            *out = std::move(db);
            return S_OK;
        },
        kMapiGuard);
}

HRESULT MailStoreReader::SeekMailboxes(std::int64_t from)
{
    // The statement is restarted from the given id, and the cursor is loaded with its first row.
    m_mailboxes.Reset();
    m_mailboxes.BindInt(1, from);
    m_mailboxesValid = true;
    return StepMailboxes();
}

HRESULT MailStoreReader::StepMailboxes()
{
    int rc = m_mailboxes.Step();
    // The cursor counts as at its end after the last row and after an error alike. An error also
    // marks the cursor invalid, so FindMailbox will not start from it.
    m_mailboxesAtEnd = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW)
    {
        ReadMailboxRow(m_mailboxes, &m_current);
        return S_OK;
    }
    if (rc == SQLITE_DONE)
        return S_OK;
    m_mailboxesValid = false;
    return m_db.Fail(rc, "read mailboxes");
}

HRESULT MailStoreReader::FindByKey(const std::string& key, MailboxRecord* out)
{
    // The statement is reset both before and after use, so it never holds a row between calls.
    m_byKey.Reset();
    m_byKey.BindText(1, key);
    int rc = m_byKey.Step();
    HRESULT hr = MAPI_E_NOT_FOUND;
    if (rc == SQLITE_ROW)
    {
        ReadMailboxRow(m_byKey, out);
        hr = S_OK;
    }
    else if (rc != SQLITE_DONE)
    {
        hr = m_db.Fail(rc, "find mailbox");
    }
    m_byKey.Reset();
    return hr;
}

HRESULT MailStoreReader::FindMailbox(std::string_view dn, MailboxRecord* out) noexcept
{
    return Guarded(
        "MailStoreReader::FindMailbox",
        [&]() -> HRESULT
        {
            std::string key = KeyOf(dn);
            // In store order the mailbox is a few rows ahead of the cursor at most.
            const std::int64_t start = m_mailboxesValid && !m_mailboxesAtEnd ? m_current.id : -1;
            // For example, with the cursor at id 10 and the wanted key at id 12, the loop compares
            // 10 and 11, matches at 12 on its third pass, copies the row and steps to 13.
            for (int k = 0; start >= 0 && k < kMailboxLookAhead && !m_mailboxesAtEnd; ++k)
            {
                if (m_current.dnKey == key)
                {
                    *out = m_current;
                    // Stepping past the match leaves the cursor on the next mailbox; a failed step
                    // fails the whole lookup.
                    return StepMailboxes();
                }
                if (HRESULT hr = StepMailboxes(); FAILED(hr))
                    return hr;
            }
            HRESULT hr = FindByKey(key, out);
            // A missing mailbox is not an error here: the cursor is still repositioned before
            // MAPI_E_NOT_FOUND is returned.
            if (FAILED(hr) && hr != MAPI_E_NOT_FOUND)
                return hr;
            // Go on after the mailbox found, or from where the cursor stood before the look.
            HRESULT seek =
                SeekMailboxes(SUCCEEDED(hr) ? out->id + 1 : std::max<std::int64_t>(start, 0));
            return FAILED(seek) ? seek : hr;
        },
        kMapiGuard);
}

HRESULT MailStoreReader::ResolveAccount(std::string_view name, MailboxRecord* out) noexcept
{
    return Guarded(
        "MailStoreReader::ResolveAccount",
        [&]() -> HRESULT
        {
            m_byAlias.Reset();
            m_byAlias.BindText(1, name);
            m_byAlias.BindText(2, KeyOf(name));
            // A first row means a match. The second step then decides between S_OK and
            // MAPI_E_AMBIGUOUS_RECIP.
            int rc = m_byAlias.Step();
            HRESULT hr = MAPI_E_NOT_FOUND;
            if (rc == SQLITE_ROW)
            {
                ReadMailboxRow(m_byAlias, out);
                // Only this lookup fills dn and displayName; the other mailbox queries do not
                // select them.
                out->dn = m_byAlias.Text(5);
                out->displayName = m_byAlias.Text(6);
                hr = S_OK;
                rc = m_byAlias.Step();
                if (rc == SQLITE_ROW)
                    hr = MAPI_E_AMBIGUOUS_RECIP;
                else if (rc != SQLITE_DONE)
                    hr = m_db.Fail(rc, "resolve account");
            }
            else if (rc != SQLITE_DONE)
            {
                hr = m_db.Fail(rc, "resolve account");
            }
            m_byAlias.Reset();
            return hr;
        },
        kMapiGuard);
}

HRESULT MailStoreReader::DisplayName(std::int64_t mailbox, std::string* out) noexcept
{
    return Guarded(
        "MailStoreReader::DisplayName",
        [&]() -> HRESULT
        {
            m_displayName.Reset();
            m_displayName.BindInt(1, mailbox);
            int rc = m_displayName.Step();
            HRESULT hr = MAPI_E_NOT_FOUND;
            if (rc == SQLITE_ROW)
            {
                *out = m_displayName.Text(0);
                hr = S_OK;
            }
            else if (rc != SQLITE_DONE)
            {
                hr = m_db.Fail(rc, "read mailbox");
            }
            m_displayName.Reset();
            return hr;
        },
        kMapiGuard);
}

HRESULT MailStoreReader::SeekFolders(std::int64_t mailbox)
{
    m_folders.Reset();
    m_folders.BindInt(1, mailbox);
    m_cursorValid = true;
    // m_cursorNext holds the lowest mailbox whose rows the cursor has not yet passed.
    m_cursorNext = mailbox;
    int rc = m_folders.Step();
    m_cursorAtEnd = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW)
    {
        m_cursorMailbox = m_folders.Int(0);
        return S_OK;
    }
    if (rc == SQLITE_DONE)
        return S_OK;
    m_cursorValid = false;
    return m_db.Fail(rc, "read root folder");
}

void MailStoreReader::ReadFolderRow(Row& row)
{
    // Six properties at most: PR_OST_OSTID is added only when its column is not null.
    row.reserve(6);
    row.push_back(PropValue::Wide(PR_DISPLAY_NAME_W, Utf8ToWide(m_folders.TextView(1))));
    size_t cb = 0;
    if (!m_folders.IsNull(2))
    {
        const void* p = m_folders.BlobData(2, &cb);
        row.push_back(PropValue::Binary(PR_OST_OSTID, p, cb));
    }
    const void* key = m_folders.BlobData(3, &cb);
    row.push_back(PropValue::Binary(PR_INSTANCE_KEY, key, cb));
    row.push_back(PropValue::Bool(PR_SUBFOLDERS, m_folders.Int(4) != 0));
    row.push_back(PropValue::Long(PR_CONTAINER_FLAGS, static_cast<LONG>(m_folders.Int(5))));
    // Every root folder row reports FOLDER_GENERIC, whatever the database holds.
    row.push_back(PropValue::Long(PR_FOLDER_TYPE, FOLDER_GENERIC));
}

HRESULT MailStoreReader::RootFolderRows(std::int64_t mailbox, std::vector<Row>* rows) noexcept
{
    return Guarded(
        "MailStoreReader::RootFolderRows",
        [&]() -> HRESULT
        {
            rows->clear();
            // Forward from where the cursor stands when the mailbox lies a little ahead of it;
            // anywhere else, seek.
            bool ahead = m_cursorValid && mailbox >= m_cursorNext &&
                         (m_cursorAtEnd || mailbox - m_cursorMailbox <= kFolderReadAhead);
            if (!ahead)
            {
                if (HRESULT hr = SeekFolders(mailbox); FAILED(hr))
                    return hr;
            }
            // Rows of earlier mailboxes are stepped over and rows of this one are collected. The
            // loop stops on the first row of a later mailbox, which stays current for the next
            // call.
            while (!m_cursorAtEnd && m_cursorMailbox <= mailbox)
            {
                if (m_cursorMailbox == mailbox)
                {
                    rows->emplace_back();
                    ReadFolderRow(rows->back());
                }
                int rc = m_folders.Step();
                if (rc == SQLITE_ROW)
                {
                    m_cursorMailbox = m_folders.Int(0);
                    continue;
                }
                // Both the end of the rows and an error mark the cursor as at its end; only an
                // error also invalidates it.
                m_cursorAtEnd = true;
                if (rc != SQLITE_DONE)
                {
                    m_cursorValid = false;
                    return m_db.Fail(rc, "read root folder");
                }
            }
            // Set to the next mailbox, so asking again for the same mailbox makes the next call
            // seek instead of reading on past its rows.
            m_cursorNext = mailbox + 1;
            return S_OK;
        },
        kMapiGuard);
}

} // namespace winplat::mapi
