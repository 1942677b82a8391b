/*
 * Fills a new mail store file through two prepared inserts kept in Impl. Create opens the file,
 * turns off journaling and syncing, lays down the schema and opens one transaction. AddMailbox and
 * AddFolders each reuse their statement row after row. Finish drops the statements, commits and
 * only then builds the indexes. The calls must come in that order, because the inserts exist only
 * after a Create that returned the empty text.
 */
#include "platform/mapi/MailStoreWriter.h"

#include "platform/mapi/MailStoreSchema.h"
#include "platform/mapi/SqliteDb.h"
#include "platform/mapi/SqliteStatement.h"

#include <sqlite3.h>

namespace winplat::mapi
{

struct MailStoreWriter::Impl
{
    SqliteDb db;
    SqliteStatement mailbox;
    SqliteStatement folder;
    // Counts root-folder rows across every AddFolders call of this writer, not per mailbox. The
    // first row ever added gets 1; after a first mailbox with two rows, the next mailbox's first
    // row gets 3.
    std::uint64_t instanceKey = 0;
};

MailStoreWriter::MailStoreWriter() : m(std::make_unique<Impl>()) {}

MailStoreWriter::~MailStoreWriter() = default;

std::string MailStoreWriter::Create(const std::string& path)
{
    if (FAILED(m->db.Open(path, SqliteDb::Mode::ReadWriteCreate)))
        return "cannot create " + path;
    // A fresh file that is renamed into place when complete: no journal needed.
    if (FAILED(m->db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;")) ||
        FAILED(m->db.Exec(kMailStoreSchema)) || FAILED(m->db.Exec("BEGIN")))
        return "cannot set up " + path;
    if (m->mailbox.Prepare(m->db.Handle(),
                           "INSERT INTO mailbox(id, dn, alias, display_name, open_result, "
                           "root_result, hierarchy_result) VALUES (?1,?2,?3,?4,?5,?6,?7)") !=
            SQLITE_OK ||
        m->folder.Prepare(m->db.Handle(),
                          "INSERT INTO root_folder(mailbox, position, display_name, ost_id, "
                          "instance_key, subfolders, container_flags) "
                          "VALUES (?1,?2,?3,?4,?5,?6,?7)") != SQLITE_OK)
        return "cannot prepare the inserts into " + path;
    return {};
}

bool MailStoreWriter::AddMailbox(const MailStoreMailbox& mailbox)
{
    SqliteStatement& st = m->mailbox;
    // Reset readies the statement to run again after the previous row's step. All seven parameters
    // are bound again below, so no value of the last mailbox carries over.
    st.Reset();
    st.BindInt(1, mailbox.id);
    st.BindText(2, mailbox.dn);
    st.BindText(3, mailbox.alias);
    st.BindText(4, mailbox.displayName);
    st.BindInt(5, mailbox.openResult);
    st.BindInt(6, mailbox.rootResult);
    st.BindInt(7, mailbox.hierarchyResult);
    return st.Step() == SQLITE_DONE;
}

bool MailStoreWriter::AddFolders(std::int64_t mailbox, const std::vector<MailStoreFolder>& rows)
{
    SqliteStatement& st = m->folder;
    for (size_t pos = 0; pos < rows.size(); ++pos)
    {
        const MailStoreFolder& r = rows[pos];
        st.Reset();
        st.BindInt(1, mailbox);
        // The position is the row's index in the vector, so table order is kept as 0, 1, 2 and so
        // on, starting again at 0 for each mailbox.
        st.BindInt(2, static_cast<std::int64_t>(pos));
        st.BindText(3, r.displayName);
        if (r.hasOstId)
            st.BindBlob(4, r.ostId.data(), r.ostId.size());
        else
            st.BindNull(4);
        // The running count is cut to 32 bits and stored as its four bytes in the machine's byte
        // order.
        std::uint32_t key = static_cast<std::uint32_t>(++m->instanceKey);
        st.BindBlob(5, &key, sizeof key);
        st.BindInt(6, r.subfolders ? 1 : 0);
        // container_flags is always written as 0, whatever the folder row holds.
        st.BindInt(7, 0);
        if (st.Step() != SQLITE_DONE)
            return false;
    }
    return true;
}

std::string MailStoreWriter::Finish()
{
    // The prepared inserts are finalized ahead of the commit and index build; no row can be added
    // after Finish.
    m->mailbox = SqliteStatement();
    m->folder = SqliteStatement();
    // The indexes are built once over the complete tables, after all rows are in, rather than kept
    // up to date on each insert.
    if (FAILED(m->db.Exec("COMMIT")) || FAILED(m->db.Exec(kMailStoreIndexes)))
        return "cannot complete " + m->db.Path();
    return {};
}

} // namespace winplat::mapi
