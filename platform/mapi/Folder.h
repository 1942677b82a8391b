// The root folder of a store: its properties and its hierarchy table. It holds its store
// open for as long as it lives.
#pragma once

#include "platform/base/ComObject.h"
#include "platform/base/ComPtr.h"
#include "platform/mapi/LiveObject.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiIids.h"
#include "platform/mapi/SessionContext.h"
#include "platform/mapi/UnsupportedProps.h"

#include <functional>
#include <memory>
#include <optional>

namespace winplat::mapi
{

// A namespace-scope constexpr char array, so it can be passed to ReadOnlyProps as a non-type
// template argument.
inline constexpr char kFolderInterface[] = "IMAPIFolder";

// A reference-counted COM object whose properties can only be read. Its constructor and destructor
// are private, so Create is the one way to make one.
class Folder final : public ReadOnlyProps<ComObject<IMAPIFolder>, kFolderInterface>
{
public:
    // Public folders when `mailbox` is not set.
    [[nodiscard]] static HRESULT Create(IMsgStore* store, std::shared_ptr<SessionContext> session,
                                        std::shared_ptr<const ExchangeServer> server,
                                        std::optional<MailboxRecord> mailbox,
                                        LPMAPIFOLDER* lppFolder) noexcept;

    // IMAPIProp
    HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
    // Writes nothing: the result reflects only an injected fault or the session's state.
    HRESULT SaveChanges(ULONG ulFlags) override;
    // Each call makes a round trip to the server before the properties are answered.
    HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                     LPSPropValue* lppPropArray) override;
    // Makes a round trip, but does not check whether the session is logged off.
    HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) override;

    // IMAPIContainer
    HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
    // Takes its rows from the mailbox in the database, or from the fixed public-folder tree when
    // the folder was made without a mailbox.
    HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
    // This and every call below it, apart from GetSearchCriteria and the IMAPIFolder calls, return
    // the NotSupported result.
    HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                      ULONG* lpulObjType, LPUNKNOWN* lppUnk) override;
    HRESULT SetSearchCriteria(LPSRestriction lpRestriction, LPENTRYLIST lpContainerList,
                              ULONG ulSearchFlags) override;
    HRESULT GetSearchCriteria(ULONG ulFlags, LPSRestriction* lppRestriction,
                              LPENTRYLIST* lppContainerList, ULONG* lpulSearchState) override;

    // IMAPIFolder
    HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) override;
    HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder,
                         ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
    HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                           ULONG ulFlags) override;
    HRESULT CreateFolder(ULONG ulFolderType, LPTSTR lpszFolderName, LPTSTR lpszFolderComment,
                         LPCIID lpInterface, ULONG ulFlags, LPMAPIFOLDER* lppFolder) override;
    HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                       LPVOID lpDestFolder, LPTSTR lpszNewFolderName, ULONG_PTR ulUIParam,
                       LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
    HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam,
                         LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
    HRESULT SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                         ULONG ulFlags) override;
    HRESULT GetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulFlags,
                             ULONG* lpulMessageStatus) override;
    HRESULT SetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulNewStatus,
                             ULONG ulNewStatusMask, ULONG* lpulOldStatus) override;
    HRESULT SaveContentsSort(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override;
    HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;

protected:
    // Adds IMAPIContainer and IMAPIProp to the interfaces the base class answers.
    HRESULT QueryExtra(REFIID riid, void** ppv) override;

private:
    // Private, so only Create makes a folder, always on the heap with new. The private destructor
    // likewise keeps outside code from deleting one or making one on the stack.
    Folder(IMsgStore* store, std::shared_ptr<SessionContext> session,
           std::shared_ptr<const ExchangeServer> server, std::optional<MailboxRecord> mailbox);
    ~Folder() override = default;

    // Is S_OK, or MAPI_E_END_OF_SESSION after logoff.
    [[nodiscard]] HRESULT Usable() const noexcept;
    // The fixed property set that GetProps and GetPropList both answer from.
    std::vector<PropValue> Props() const;
    // For the folder's tables: their calls go to the folder's server too.
    std::function<HRESULT()> ServerRoundTrip() const;

    LiveObject m_live{MapiObject::Folder};
    // Holds a reference to the store for as long as the folder lives.
    CComPtr<IMsgStore> m_store;
    // Shared with the tables through ServerRoundTrip.
    std::shared_ptr<SessionContext> m_session;
    std::shared_ptr<const ExchangeServer> m_server;
    // Empty for a public-folder root; otherwise the record whose id and hierarchy result
    // GetHierarchyTable uses.
    std::optional<MailboxRecord> m_mailbox;
};

} // namespace winplat::mapi
