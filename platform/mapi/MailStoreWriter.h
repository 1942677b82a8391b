// Writes a new mail store database (the layout of MailStoreSchema.h) for generators of test
// organisations: mailboxes and their root folders' rows, added in one transaction, then the
// indexes. Meant for a fresh file that the caller renames into place once Finish succeeds.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winplat::mapi
{

struct MailStoreMailbox
{
    std::int64_t id = 0;
    std::string dn; // the legacyExchangeDN
    std::string alias;
    std::string displayName;
    // What opening the mailbox, its root folder and the root's hierarchy table give.
    HRESULT openResult = S_OK;
    HRESULT rootResult = S_OK;
    HRESULT hierarchyResult = S_OK;
};

struct MailStoreFolder
{
    std::string displayName;
    bool hasOstId = false; // PR_OST_OSTID present (an empty value is a value)
    std::vector<unsigned char> ostId;
    bool subfolders = true;
};

class MailStoreWriter
{
public:
    MailStoreWriter();
    MailStoreWriter(const MailStoreWriter&) = delete;
    MailStoreWriter& operator=(const MailStoreWriter&) = delete;
    ~MailStoreWriter();

    // Creates the database at path; the empty text, or what went wrong.
    std::string Create(const std::string& path);
    bool AddMailbox(const MailStoreMailbox& mailbox);
    // The rows of a mailbox's root folder, in table order; each gets a new instance key.
    bool AddFolders(std::int64_t mailbox, const std::vector<MailStoreFolder>& rows);
    // Commits and builds the indexes; the empty text, or what went wrong. The file is closed
    // when the writer ends.
    std::string Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace winplat::mapi
