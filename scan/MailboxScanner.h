// One scan of an Exchange organisation: directory, temporary profile, logon, one probe per
// mailbox, and the three result lists.
#pragma once

#include "platform/base/Base.h"
#include "platform/mapi/Mapi.h"
#include "scan/BusyPolicy.h"
#include "scan/ProbeVerdict.h"

class CMailboxScanner
{
public:
    CMailboxScanner();
    ~CMailboxScanner();
    CMailboxScanner(const CMailboxScanner&) = delete;
    CMailboxScanner& operator=(const CMailboxScanner&) = delete;

    void SetCredentials(CString strServer, CString strUser, CString strPassword);
    void Run();

    // How many mailboxes are probed at once: 1 probes one after another. Within a server's
    // budget (Exchange's default throttling allows 20 connections per account, later ones
    // 40), and lowered by the scan itself while the server answers busy.
    static constexpr int MAX_PARALLEL = 64;
    int m_nParallel;
    // How long the scan keeps trying a call the server answers busy.
    DWORD m_dwBusyGiveUpMs;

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
    // The directory is read with the credentials the process holds (a Kerberos ticket or
    // keytab) instead of m_strUser and m_strPassword.
    BOOL m_bProcessCredentials;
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
    // One probe, changing nothing of the scanner's: what ProbeMailbox adds to the lists. Safe
    // to call from several threads at once once the admin store is open; each calls the server
    // through its own slot of the busy policy.
    ProbeVerdict ExamineMailbox(const CString& strDN, CBusySlot& slot) const;
    void AddResult(const CString& strDN, ProbeVerdict verdict);
    HRESULT CreateTempProfile();
    HRESULT DeleteTempProfile();

    CBusyPolicy m_busyPolicy;
};
