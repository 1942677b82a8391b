/*
 * Implements a read-only MAPI root folder. It answers property requests and hands out two tables:
 * an always-empty contents table, and a hierarchy table built from the mailbox's rows in the mail
 * store database, or from fixed public-folder rows when there is no mailbox. The table and save
 * calls first consult MapiFaults, then fail with MAPI_E_END_OF_SESSION once the session is logged
 * off. Before answering, they make a round trip to the server through the session. The tables get
 * a round-trip callback, so their own calls reach the server too. The message, search and
 * folder-editing calls clear their out-parameters and report not supported.
 */
#include "platform/mapi/Folder.h"

#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/MemoryTable.h"
#include "platform/mapi/NotSupported.h"
#include "platform/mapi/PropList.h"

namespace winplat::mapi
{

namespace
{

// The only flag bits the two table calls accept; any other bit gives MAPI_E_UNKNOWN_FLAGS.
constexpr ULONG kTableFlags =
    MAPI_UNICODE | CONVENIENT_DEPTH | SHOW_SOFT_DELETES | MAPI_DEFERRED_ERRORS;

// The top of a public folder tree, the same on every server.
std::shared_ptr<const std::vector<Row>> PublicRootRows()
{
    // Built once by a static initializer, so every public-folder hierarchy table shares the same
    // row vector. The key is incremented before each row, giving IPM_SUBTREE instance key 1 and
    // NON_IPM_SUBTREE key 2 as the bytes of a LONG.
    static const auto rows = []
    {
        auto r = std::make_shared<std::vector<Row>>();
        LONG key = 0;
        for (const char16_t* name : {u"IPM_SUBTREE", u"NON_IPM_SUBTREE"})
        {
            ++key;
            r->push_back(Row{PropValue::Wide(PR_DISPLAY_NAME_W, name),
                             PropValue::Binary(PR_INSTANCE_KEY, &key, sizeof key),
                             PropValue::Bool(PR_SUBFOLDERS, true),
                             PropValue::Long(PR_CONTAINER_FLAGS, AB_SUBCONTAINERS),
                             PropValue::Long(PR_FOLDER_TYPE, FOLDER_GENERIC)});
        }
        return std::shared_ptr<const std::vector<Row>>(std::move(r));
    }();
    return rows;
}

} // namespace

// The session, server and mailbox are moved in; m_store takes its own reference on the store.
Folder::Folder(IMsgStore* store, std::shared_ptr<SessionContext> session,
               std::shared_ptr<const ExchangeServer> server, std::optional<MailboxRecord> mailbox)
    : m_store(store), m_session(std::move(session)), m_server(std::move(server)),
      m_mailbox(std::move(mailbox))
{
}

HRESULT Folder::Create(IMsgStore* store, std::shared_ptr<SessionContext> session,
                       std::shared_ptr<const ExchangeServer> server,
                       std::optional<MailboxRecord> mailbox, LPMAPIFOLDER* lppFolder) noexcept
{
    return Guarded(
        "Folder::Create",
        [&]() -> HRESULT
        {
            *lppFolder =
                new Folder(store, std::move(session), std::move(server), std::move(mailbox));
            return S_OK;
        },
        kMapiGuard);
}

HRESULT Folder::QueryExtra(REFIID riid, void** ppv)
{
    // The two base interfaces of IMAPIFolder are answered with the same object pointer, and a
    // reference is added for the caller. Any other IID gives E_NOINTERFACE.
    if (IsEqualIID(riid, IID_IMAPIContainer) || IsEqualIID(riid, IID_IMAPIProp))
    {
        *ppv = static_cast<IMAPIFolder*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT Folder::Usable() const noexcept
{
    // A logged-off session makes the folder unusable; nothing else is checked.
    return m_session->LoggedOff() ? MAPI_E_END_OF_SESSION : S_OK;
}

std::function<HRESULT()> Folder::ServerRoundTrip() const
{
    // The shared pointers are captured by value, so a table's callback keeps the session and
    // server alive after the folder itself is released.
    return [session = m_session, server = m_server]
    { return session->RoundTrip(server->settings); };
}

std::vector<PropValue> Folder::Props() const
{
    // A fixed set: a root folder with an empty display name that always reports subfolders.
    return {
        PropValue::Long(PR_OBJECT_TYPE, MAPI_FOLDER),
        PropValue::Long(PR_FOLDER_TYPE, FOLDER_ROOT),
        PropValue::Wide(PR_DISPLAY_NAME_W, u""),
        PropValue::Bool(PR_SUBFOLDERS, true),
    };
}

HRESULT Folder::GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError)
{
    return NoExtendedError(lppMAPIError);
}

HRESULT Folder::SaveChanges(ULONG ulFlags)
{
    HRESULT hr = S_OK;
    // An injected fault answers first. Otherwise nothing is written, and the result only tells
    // whether the session is still usable.
    if (MapiFaults::Hit("IMAPIFolder::SaveChanges", ulFlags, &hr))
        return hr;
    return Usable();
}

HRESULT Folder::GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                         LPSPropValue* lppPropArray)
{
    // GetMadeProps is given two callbacks. The first fails on a logged-off session before any
    // round trip is made; the second builds the properties it answers from.
    return GetMadeProps(
        "IMAPIFolder::GetProps",
        [this]
        {
            HRESULT hr = Usable();
            return FAILED(hr) ? hr : m_session->RoundTrip(m_server->settings);
        },
        [this] { return Props(); }, lpPropTagArray, ulFlags, lpcValues, lppPropArray);
}

HRESULT Folder::GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray)
{
    // The out-parameter is cleared before the round trip, so a failed call leaves the caller with
    // null.
    if (lppPropTagArray)
        *lppPropTagArray = nullptr;
    if (HRESULT hr = m_session->RoundTrip(m_server->settings); FAILED(hr))
        return hr;
    return Guarded(
        "Folder::GetPropList",
        [&]() -> HRESULT { return GetPropListFrom(Props(), ulFlags, lppPropTagArray); },
        kMapiGuard);
}

HRESULT Folder::GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable)
{
    // A null out-pointer is rejected before anything else; otherwise the table pointer is null
    // until a table is made.
    if (lppTable == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPIFolder::GetContentsTable", ulFlags, &hr))
        return hr;
    if (FAILED(hr = Usable()))
        return hr;
    // The order of checks is fault, session, flags, round trip. An unknown flag is therefore
    // reported only after the session is known to be usable.
    if ((ulFlags & ~kTableFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    if (FAILED(hr = m_session->RoundTrip(m_server->settings)))
        return hr;
    // A root folder holds folders, never messages.
    TableOptions options;
    // The table makes round trips of its own. Its rows are empty, and it names only the entry id
    // and a display-name column in the width that MAPI_UNICODE chooses.
    options.roundTrip = ServerRoundTrip();
    options.unicode = (ulFlags & MAPI_UNICODE) != 0;
    options.columns = {PR_ENTRYID, options.unicode ? PR_DISPLAY_NAME_W : PR_DISPLAY_NAME_A};
    return MemoryTable::Create(std::make_shared<const std::vector<Row>>(), std::move(options),
                               lppTable);
}

HRESULT Folder::GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable)
{
    if (lppTable == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMAPIFolder::GetHierarchyTable", ulFlags, &hr))
        return hr;
    if (FAILED(hr = Usable()))
        return hr;
    if ((ulFlags & ~kTableFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    if (FAILED(hr = m_session->RoundTrip(m_server->settings)))
        return hr;
    return Guarded(
        "Folder::GetHierarchyTable",
        [&]() -> HRESULT
        {
            std::shared_ptr<const std::vector<Row>> rows;
            // With a mailbox, the rows are read fresh from the server's database on each call.
            // Without one, the shared public rows are used.
            if (m_mailbox)
            {
                // A mailbox record that carries a failed hierarchy result answers with that
                // HRESULT, and the database is not read.
                if (FAILED(m_mailbox->hierarchyResult))
                    return m_mailbox->hierarchyResult;
                auto read = std::make_shared<std::vector<Row>>();
                if (HRESULT r = m_server->db->RootFolderRows(m_mailbox->id, read.get()); FAILED(r))
                    return r;
                rows = std::move(read);
            }
            else
            {
                rows = PublicRootRows();
            }
            TableOptions options;
            options.unicode = (ulFlags & MAPI_UNICODE) != 0;
            // The server's limit on binary values per row is handed to the table.
            options.binaryLimit = m_server->settings.maxRowBinary;
            options.roundTrip = ServerRoundTrip();
            // The columns match the rows that MailStoreReader and PublicRootRows build, except
            // that the display name follows the MAPI_UNICODE width.
            options.columns = {options.unicode ? PR_DISPLAY_NAME_W : PR_DISPLAY_NAME_A,
                               PR_INSTANCE_KEY, PR_SUBFOLDERS, PR_CONTAINER_FLAGS, PR_FOLDER_TYPE};
            return MemoryTable::Create(std::move(rows), std::move(options), lppTable);
        },
        kMapiGuard);
}

HRESULT Folder::OpenEntry(ULONG, LPENTRYID, LPCIID, ULONG, ULONG* lpulObjType, LPUNKNOWN* lppUnk)
{
    // Each unsupported call zeroes whatever out-parameters it is given, so callers never see stale
    // values.
    if (lpulObjType)
        *lpulObjType = 0;
    if (lppUnk)
        *lppUnk = nullptr;
    return NotSupported("IMAPIFolder::OpenEntry");
}

HRESULT Folder::SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG)
{
    return NotSupported("IMAPIFolder::SetSearchCriteria");
}

HRESULT Folder::GetSearchCriteria(ULONG, LPSRestriction* lppRestriction,
                                  LPENTRYLIST* lppContainerList, ULONG* lpulSearchState)
{
    if (lppRestriction)
        *lppRestriction = nullptr;
    if (lppContainerList)
        *lppContainerList = nullptr;
    if (lpulSearchState)
        *lpulSearchState = 0;
    return NotSupported("IMAPIFolder::GetSearchCriteria");
}

HRESULT Folder::CreateMessage(LPCIID, ULONG, LPMESSAGE* lppMessage)
{
    if (lppMessage)
        *lppMessage = nullptr;
    return NotSupported("IMAPIFolder::CreateMessage");
}

HRESULT Folder::CopyMessages(LPENTRYLIST, LPCIID, LPVOID, ULONG_PTR, LPMAPIPROGRESS, ULONG)
{
    return NotSupported("IMAPIFolder::CopyMessages");
}

HRESULT Folder::DeleteMessages(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG)
{
    return NotSupported("IMAPIFolder::DeleteMessages");
}

HRESULT Folder::CreateFolder(ULONG, LPTSTR, LPTSTR, LPCIID, ULONG, LPMAPIFOLDER* lppFolder)
{
    if (lppFolder)
        *lppFolder = nullptr;
    return NotSupported("IMAPIFolder::CreateFolder");
}

HRESULT Folder::CopyFolder(ULONG, LPENTRYID, LPCIID, LPVOID, LPTSTR, ULONG_PTR, LPMAPIPROGRESS,
                           ULONG)
{
    return NotSupported("IMAPIFolder::CopyFolder");
}

HRESULT Folder::DeleteFolder(ULONG, LPENTRYID, ULONG_PTR, LPMAPIPROGRESS, ULONG)
{
    return NotSupported("IMAPIFolder::DeleteFolder");
}

HRESULT Folder::SetReadFlags(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG)
{
    return NotSupported("IMAPIFolder::SetReadFlags");
}

HRESULT Folder::GetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG* lpulMessageStatus)
{
    if (lpulMessageStatus)
        *lpulMessageStatus = 0;
    return NotSupported("IMAPIFolder::GetMessageStatus");
}

HRESULT Folder::SetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG, ULONG* lpulOldStatus)
{
    if (lpulOldStatus)
        *lpulOldStatus = 0;
    return NotSupported("IMAPIFolder::SetMessageStatus");
}

HRESULT Folder::SaveContentsSort(LPSSortOrderSet, ULONG)
{
    return NotSupported("IMAPIFolder::SaveContentsSort");
}

HRESULT Folder::EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG)
{
    return NotSupported("IMAPIFolder::EmptyFolder");
}

} // namespace winplat::mapi
