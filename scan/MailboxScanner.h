// One scan of an Exchange organisation: directory, temporary profile, logon, one probe per
// mailbox, and the three result lists.
#pragma once

#include "platform/base/Base.h"
#include "platform/mapi/Mapi.h"

class CMailboxScanner
{
public:
    CMailboxScanner();
    ~CMailboxScanner();
    CMailboxScanner(const CMailboxScanner&) = delete;
    CMailboxScanner& operator=(const CMailboxScanner&) = delete;

    void SetCredentials(CString strServer, CString strUser, CString strPassword);
    void Run();

    // Result lists, read by the worker after Run.
    CStringArray m_arrOst;
    CStringArray m_arrNonOst;
    CStringArray m_arrErrors;
    // Work list from the directory, in the directory's order.
    CStringArray m_arrMailboxes;

    IMAPISession* m_pSession;
    IProfAdmin* m_pProfAdmin;
    IMsgStore* m_pAdminStore;

    CString m_strProfile;
    CString m_strMailbox;
    CString m_strUser;
    CString m_strPassword;
    CString m_strServer;
    HWND m_hWndParent;

    // Progress for a front end that shows it from another thread: the mailboxes found in the
    // directory (-1 until it has been read) and those probed so far. Written by the scan only,
    // read through the interlocked calls.
    volatile LONG m_nFound;
    volatile LONG m_nProbed;

    // Set once this scan has created its profile: the teardown deletes only a profile it
    // created, never one that was there before.
    BOOL m_bProfileCreated;
    // Set once every step before the probes has succeeded: only such a run has results to
    // show. A run that ended earlier has said why in a message box.
    BOOL m_bReachedProbes;

    BOOL FindMailboxes();
    BOOL LogonExchange();
    BOOL OpenAdminStore();
    BOOL ProbeMailbox(CString strDN);
    HRESULT CreateTempProfile();
    HRESULT DeleteTempProfile();
};
