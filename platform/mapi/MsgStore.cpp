/*
 * Implements the message store a session hands out for one mailbox or for the public folders,
 * answering both IMsgStore and IExchangeManageStore. SaveChanges, GetProps, OpenEntry and
 * CreateStoreEntryID first check Usable, which fails once StoreLogoff has run on this store or the
 * session has logged off. Calls that need the server then go through the session's RoundTrip with
 * the server's settings. Props rebuilds the property list on every read, so nothing is cached or
 * saved. OpenEntry reaches only the root folder, CreateStoreEntryID builds entry IDs locally, and
 * the notification, receive-folder, submission and table members log and return MAPI_E_NO_SUPPORT
 * through NotSupported.
 */
#include "platform/mapi/MsgStore.h"

#include "platform/base/ComPtr.h"
#include "platform/base/PlatformConfig.h"
#include "platform/mapi/Folder.h"
#include "platform/mapi/MapiGuard.h"
#include "platform/mapi/NotSupported.h"
#include "platform/mapi/PropList.h"

namespace winplat::mapi
{

namespace
{

// Flags OpenEntry accepts; any other bit makes it return MAPI_E_UNKNOWN_FLAGS before the server is
// asked anything.
constexpr ULONG kOpenEntryFlags =
    MAPI_MODIFY | MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS | SHOW_SOFT_DELETES | MAPI_NO_CACHE;
// Flags CreateStoreEntryID accepts; they are stored unchanged in the StoreEntryId it builds, and
// OPENSTORE_PUBLIC is the bit that lets the mailbox DN be left out.
constexpr ULONG kEntryIdFlags = OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_PUBLIC |
                                OPENSTORE_HOME_LOGON | OPENSTORE_TAKE_OWNERSHIP |
                                OPENSTORE_OVERRIDE_HOME_MDB;

// Names the provider of private and of public stores.
constexpr BYTE kPrivateProvider[16] = {0x57, 0x50, 0x4C, 0x41, 0x54, 0x2D, 0x50, 0x52,
                                       0x49, 0x56, 0x41, 0x54, 0x45, 0x2D, 0x4D, 0x44};
// Props reports one of these two 16-byte values as PR_MDB_PROVIDER, choosing this one when no
// mailbox is set.
constexpr BYTE kPublicProvider[16] = {0x57, 0x50, 0x4C, 0x41, 0x54, 0x2D, 0x50, 0x55,
                                      0x42, 0x4C, 0x49, 0x43, 0x2D, 0x4D, 0x44, 0x42};

} // namespace

// Private, so stores are made through Create; it takes its arguments by move and checks nothing,
// so the session's reservation must already be in place.
MsgStore::MsgStore(std::shared_ptr<SessionContext> session,
                   std::shared_ptr<const ExchangeServer> server,
                   std::optional<MailboxRecord> mailbox, StoreEntryId id)
    : m_session(std::move(session)), m_server(std::move(server)), m_mailbox(std::move(mailbox)),
      m_id(std::move(id))
{
}

// The session reserved the store's place before it was made.
MsgStore::~MsgStore()
{
    // Balances the reservation, so the session's count of open stores drops only when the last
    // reference to this store is released.
    m_session->StoreClosed();
}

HRESULT MsgStore::Create(std::shared_ptr<SessionContext> session,
                         std::shared_ptr<const ExchangeServer> server,
                         std::optional<MailboxRecord> mailbox, StoreEntryId id,
                         LPMDB* lppMDB) noexcept
{
    return Guarded(
        "MsgStore::Create",
        [&]() -> HRESULT
        {
            *lppMDB = new MsgStore(std::move(session), std::move(server), std::move(mailbox),
                                   std::move(id));
            return S_OK;
        },
        kMapiGuard);
}

HRESULT MsgStore::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    HRESULT hr = S_OK;
    // A result preset for this call through MapiFaults is returned before the base class looks at
    // riid, with ppv already cleared.
    if (MapiFaults::Hit("IMsgStore::QueryInterface", 0, &hr))
        return hr;
    return Base::QueryInterface(riid, ppv);
}

HRESULT MsgStore::QueryExtra(REFIID riid, void** ppv)
{
    // IMsgStore derives from IMAPIProp, so the cast through IMsgStore picks a single IMAPIProp
    // base out of the two interfaces this object implements.
    if (IsEqualIID(riid, IID_IMAPIProp))
    {
        *ppv = static_cast<IMAPIProp*>(static_cast<IMsgStore*>(this));
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT MsgStore::Usable() const noexcept
{
    // Either flag is enough: a store closed by StoreLogoff stays unusable while its session is
    // live, and every store of a logged-off session fails too.
    return m_loggedOff || m_session->LoggedOff() ? MAPI_E_END_OF_SESSION : S_OK;
}

HRESULT MsgStore::UsableRemote() const noexcept
{
    HRESULT hr = Usable();
    // The round trip is skipped when the store is unusable, so a logged-off store makes no server
    // call.
    return FAILED(hr) ? hr : m_session->RoundTrip(m_server->settings);
}

std::vector<PropValue> MsgStore::Props() const
{
    // The entry ID and the record key carry the same bytes, so stores with equal entry IDs also
    // have equal record keys.
    std::string eid = m_id.Bytes();
    std::u16string name = u"Public Folders";
    // Example: a mailbox whose display name is Sales is named Mailbox - Sales; without a mailbox
    // the name stays Public Folders.
    if (m_mailbox)
    {
        std::string display;
        (void)m_server->db->DisplayName(m_mailbox->id, &display);
        name = u"Mailbox - " + Utf8ToWide(display);
    }
    const BYTE* provider = m_mailbox ? kPrivateProvider : kPublicProvider;
    // Always five values in this order; GetProps and GetPropList both work from this list.
    return {
        PropValue::Binary(PR_ENTRYID, eid.data(), eid.size()),
        PropValue::Binary(PR_RECORD_KEY, eid.data(), eid.size()),
        PropValue::Long(PR_OBJECT_TYPE, MAPI_STORE),
        PropValue::Wide(PR_DISPLAY_NAME_W, std::move(name)),
        PropValue::Binary(PR_MDB_PROVIDER, provider, 16),
    };
}

HRESULT MsgStore::GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError)
{
    // No extended error text is kept; the caller's pointer is cleared and S_OK returned.
    return NoExtendedError(lppMAPIError);
}

HRESULT MsgStore::SaveChanges(ULONG ulFlags)
{
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMsgStore::SaveChanges", ulFlags, &hr))
        return hr;
    // Returns MAPI_E_END_OF_SESSION after logoff and S_OK otherwise.
    return Usable(); // nothing of a store can be changed here, so nothing is pending
}

HRESULT MsgStore::GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                           LPSPropValue* lppPropArray)
{
    // UsableRemote runs before Props, so after logoff or a failed round trip no properties are
    // built; each call reads the mailbox's display name again.
    return GetMadeProps(
        "IMsgStore::GetProps", [this] { return UsableRemote(); }, [this] { return Props(); },
        lpPropTagArray, ulFlags, lpcValues, lppPropArray);
}

HRESULT MsgStore::GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray)
{
    if (lppPropTagArray)
        *lppPropTagArray = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMsgStore::GetPropList", ulFlags, &hr))
        return hr;
    // The server is asked once, as for GetProps, before the tags of Props are listed.
    if (FAILED(hr = m_session->RoundTrip(m_server->settings)))
        return hr;
    return Guarded(
        "MsgStore::GetPropList",
        [&]() -> HRESULT { return GetPropListFrom(Props(), ulFlags, lppPropTagArray); },
        kMapiGuard);
}

HRESULT MsgStore::Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR* lpulConnection)
{
    // The connection is cleared before the refusal so the caller does not read an old value.
    if (lpulConnection)
        *lpulConnection = 0;
    return NotSupported("IMsgStore::Advise");
}

HRESULT MsgStore::Unadvise(ULONG_PTR)
{
    return NotSupported("IMsgStore::Unadvise");
}

HRESULT MsgStore::CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2,
                                  LPENTRYID lpEntryID2, ULONG, ULONG* lpulResult)
{
    // ulFlags is ignored.
    if (lpulResult == nullptr || lpEntryID1 == nullptr || lpEntryID2 == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    StoreEntryId a;
    StoreEntryId b;
    // If either ID fails to parse, the call returns MAPI_E_UNKNOWN_ENTRYID and writes no result.
    if (!StoreEntryId::Parse(cbEntryID1, lpEntryID1, &a) ||
        !StoreEntryId::Parse(cbEntryID2, lpEntryID2, &b))
        return MAPI_E_UNKNOWN_ENTRYID;
    *lpulResult = EqualsNoCase(StoreEntryId::ServerNameOf(a.ServerDn()),
                               StoreEntryId::ServerNameOf(b.ServerDn())) &&
                  EqualsNoCase(a.MailboxDn(), b.MailboxDn()) && a.IsPublic() == b.IsPublic();
    return S_OK;
}

HRESULT MsgStore::OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, LPUNKNOWN* lppUnk)
{
    if (lpulObjType)
        *lpulObjType = 0;
    if (lppUnk == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *lppUnk = nullptr;
    HRESULT hr = S_OK;
    if (MapiFaults::Hit("IMsgStore::OpenEntry", ulFlags, &hr))
        return hr;
    if (FAILED(hr = Usable()))
        return hr;
    // Checked after Usable, so a logged-off store reports MAPI_E_END_OF_SESSION even when the
    // flags are unknown.
    if ((ulFlags & ~kOpenEntryFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    // Only the root folder (no entry ID) is reachable: a probe needs nothing below it.
    if (cbEntryID != 0 || lpEntryID != nullptr)
        return NotSupported("IMsgStore::OpenEntry of an entry below the root folder");
    // A null interface takes the default; IMAPIFolder and its bases IMAPIContainer, IMAPIProp and
    // IUnknown are accepted.
    if (lpInterface != nullptr && !IsEqualIID(*lpInterface, IID_IMAPIFolder) &&
        !IsEqualIID(*lpInterface, IID_IMAPIContainer) && !IsEqualIID(*lpInterface, IID_IMAPIProp) &&
        !IsEqualIID(*lpInterface, IID_IUnknown))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    // The server is asked only once every argument check has passed.
    if (FAILED(hr = m_session->RoundTrip(m_server->settings)))
        return hr;
    // A mailbox record carrying a failed rootResult returns that error here, so the root folder
    // fails to open although the store itself opened.
    if (m_mailbox && FAILED(m_mailbox->rootResult))
        return m_mailbox->rootResult;
    LPMAPIFOLDER folder = nullptr;
    // The folder gets this store and shares the session, server and mailbox record; on failure
    // lppUnk stays null.
    if (HRESULT r = Folder::Create(this, m_session, m_server, m_mailbox, &folder); FAILED(r))
        return r;
    *lppUnk = folder;
    if (lpulObjType)
        *lpulObjType = MAPI_FOLDER;
    return S_OK;
}

HRESULT MsgStore::SetReceiveFolder(LPTSTR, ULONG, ULONG, LPENTRYID)
{
    return NotSupported("IMsgStore::SetReceiveFolder");
}

HRESULT MsgStore::GetReceiveFolder(LPTSTR, ULONG, ULONG* lpcbEntryID, LPENTRYID* lppEntryID,
                                   LPTSTR* lppszExplicitClass)
{
    if (lpcbEntryID)
        *lpcbEntryID = 0;
    if (lppEntryID)
        *lppEntryID = nullptr;
    if (lppszExplicitClass)
        *lppszExplicitClass = nullptr;
    return NotSupported("IMsgStore::GetReceiveFolder");
}

HRESULT MsgStore::GetReceiveFolderTable(ULONG, LPMAPITABLE* lppTable)
{
    if (lppTable)
        *lppTable = nullptr;
    return NotSupported("IMsgStore::GetReceiveFolderTable");
}

HRESULT MsgStore::StoreLogoff(ULONG* lpulFlags)
{
    HRESULT hr = S_OK;
    // The flags are read for the hook only when present; the null check comes after, so a preset
    // result is returned even for a null pointer.
    if (MapiFaults::Hit("IMsgStore::StoreLogoff", lpulFlags ? *lpulFlags : 0, &hr))
        return hr;
    if (lpulFlags == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    // After this, Usable fails for this store only; the session stays logged on.
    m_loggedOff = true;
    // Nothing is queued in a store opened only to be read: no activity to report.
    *lpulFlags = 0;
    return S_OK;
}

HRESULT MsgStore::AbortSubmit(ULONG, LPENTRYID, ULONG)
{
    return NotSupported("IMsgStore::AbortSubmit");
}

HRESULT MsgStore::GetOutgoingQueue(ULONG, LPMAPITABLE* lppTable)
{
    if (lppTable)
        *lppTable = nullptr;
    return NotSupported("IMsgStore::GetOutgoingQueue");
}

HRESULT MsgStore::SetLockState(LPMESSAGE, ULONG)
{
    return NotSupported("IMsgStore::SetLockState");
}

HRESULT MsgStore::FinishedMsg(ULONG, ULONG, LPENTRYID)
{
    return NotSupported("IMsgStore::FinishedMsg");
}

HRESULT MsgStore::NotifyNewMail(LPNOTIFICATION)
{
    return NotSupported("IMsgStore::NotifyNewMail");
}

HRESULT MsgStore::CreateStoreEntryID(LPSTR lpszMsgStoreDN, LPSTR lpszMailboxDN, ULONG ulFlags,
                                     ULONG* lpcbEntryID, LPENTRYID* lppEntryID)
{
    if (lpcbEntryID)
        *lpcbEntryID = 0;
    if (lppEntryID)
        *lppEntryID = nullptr;
    HRESULT hr = S_OK;
    // The mailbox DN reaches the hook as text, empty when it is null.
    if (MapiFaults::Hit("IExchangeManageStore::CreateStoreEntryID", ulFlags, &hr,
                        lpszMailboxDN ? lpszMailboxDN : ""))
        return hr;
    if (lpcbEntryID == nullptr || lppEntryID == nullptr || lpszMsgStoreDN == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~kEntryIdFlags) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    // A mailbox store needs its mailbox; the public folders need none.
    bool noMailbox = lpszMailboxDN == nullptr || *lpszMailboxDN == '\0';
    // Example: an empty mailbox DN with flags 0 gives MAPI_E_INVALID_PARAMETER; the same DN with
    // OPENSTORE_PUBLIC builds a public folders ID.
    if (noMailbox && (ulFlags & OPENSTORE_PUBLIC) == 0)
        return MAPI_E_INVALID_PARAMETER;
    // Unlike OpenEntry, arguments are checked before Usable, so bad arguments are reported even
    // after logoff.
    if (FAILED(hr = Usable()))
        return hr;
    // A null and an empty mailbox DN both become an empty string in the ID; ulFlags is stored as
    // given.
    return Guarded(
        "MsgStore::CreateStoreEntryID",
        [&]() -> HRESULT
        {
            // Made without asking the server, as Exchange does: whether the mailbox exists is
            // found when the store is opened.
            StoreEntryId id(lpszMsgStoreDN, noMailbox ? std::string() : std::string(lpszMailboxDN),
                            ulFlags);
            return id.Build(lpcbEntryID, lppEntryID);
        },
        kMapiGuard);
}

HRESULT MsgStore::EntryIDFromSourceKey(ULONG, BYTE*, ULONG, BYTE*, ULONG* lpcbEntryID,
                                       LPENTRYID* lppEntryID)
{
    if (lpcbEntryID)
        *lpcbEntryID = 0;
    if (lppEntryID)
        *lppEntryID = nullptr;
    return NotSupported("IExchangeManageStore::EntryIDFromSourceKey");
}

HRESULT MsgStore::GetRights(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG* lpulRights)
{
    if (lpulRights)
        *lpulRights = 0;
    return NotSupported("IExchangeManageStore::GetRights");
}

HRESULT MsgStore::GetMailboxTable(LPSTR, LPMAPITABLE* lppTable, ULONG)
{
    if (lppTable)
        *lppTable = nullptr;
    return NotSupported("IExchangeManageStore::GetMailboxTable");
}

HRESULT MsgStore::GetPublicFolderTable(LPSTR, LPMAPITABLE* lppTable, ULONG)
{
    if (lppTable)
        *lppTable = nullptr;
    return NotSupported("IExchangeManageStore::GetPublicFolderTable");
}

} // namespace winplat::mapi
