// Read access to one mail store database (layout in MailStoreSchema.h), from any number of
// threads at once.
//
// Each call borrows one of a few read connections (MailStoreReader), so that as many threads
// as there are processors read the store side by side; a thread finds a connection busy only
// when more threads than that read at the same moment, and then waits for one. A single
// thread keeps getting the same connection, and with it the connection's forward-moving
// cursors. All connections are opened together and each holds its read transaction for its
// whole life: every one of them sees the store as it was when it was opened.
#pragma once

#include "platform/mapi/MailStoreReader.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::mapi
{

class MailStoreDb
{
public:
    [[nodiscard]] static HRESULT Open(const std::string& path,
                                      std::shared_ptr<MailStoreDb>* out) noexcept;

    // By legacyExchangeDN, letter case aside; MAPI_E_NOT_FOUND when none.
    [[nodiscard]] HRESULT FindMailbox(std::string_view dn, MailboxRecord* out) noexcept;
    // An account name as a logon gives it: the mail nickname or the DN. MAPI_E_NOT_FOUND,
    // or MAPI_E_AMBIGUOUS_RECIP when it names more than one mailbox.
    [[nodiscard]] HRESULT ResolveAccount(std::string_view name, MailboxRecord* out) noexcept;
    [[nodiscard]] HRESULT DisplayName(std::int64_t mailbox, std::string* out) noexcept;
    // The hierarchy rows of the mailbox's root folder, in table order.
    [[nodiscard]] HRESULT RootFolderRows(std::int64_t mailbox, std::vector<Row>* rows) noexcept;

    // The DN index key of a DN: SQLite's lower(), which folds ASCII letters only.
    static std::string KeyOf(std::string_view dn) { return MailStoreReader::KeyOf(dn); }

    // How many read connections a store gets.
    static size_t ReaderCount() noexcept;

private:
    // Runs the read on a connection no other thread uses meanwhile.
    template <typename Read> HRESULT WithReader(Read read) noexcept;

    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<MailStoreReader>> m_readers; // all of them
    std::vector<MailStoreReader*> m_idle;                    // those lent to nobody
};

} // namespace winplat::mapi
