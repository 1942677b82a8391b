#include "controls/HyperLink.h"

#include "controls/LinkTarget.h"

CHyperLink::CHyperLink()
    : m_clrNormal(RGB(0, 0, 238)), m_clrVisited(RGB(85, 26, 139)), m_clrHover(RGB(255, 0, 0)),
      m_bHot(FALSE), m_bOpened(FALSE), m_nUnderlineMode(-1), m_bFitToText(TRUE),
      m_hHandCursor(nullptr), m_nHoverTimer(100)
{
}

CHyperLink::~CHyperLink()
{
    // The control goes before its fonts and its tool tip, so it never draws with a deleted font.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_CONTROL_REFLECT(STN_CLICKED, &CHyperLink::OnLinkClicked)
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CHyperLink::SetTargetUrl(CString strTarget)
{
    m_strTarget = strTarget;
    if (m_hWnd != nullptr)
    {
        FitWindowToText();
        m_tip.UpdateTipText(m_strTarget, this, 1);
    }
}

void CHyperLink::SetUnderlineMode(int nMode)
{
    if (nMode == m_nUnderlineMode)
        return;
    if (m_hWnd != nullptr)
    {
        ApplyFont(nMode == 1 ? m_fontUnderlined : m_fontPlain);
        Invalidate(TRUE);
    }
    m_nUnderlineMode = nMode;
}

void CHyperLink::MarkOpened()
{
    m_bOpened = TRUE;
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

BOOL CHyperLink::DestroyWindow()
{
    KillTimer(m_nHoverTimer);
    return CStatic::DestroyWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    if (m_tip.m_hWnd != nullptr)
        m_tip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

void CHyperLink::PreSubclassWindow()
{
    ModifyStyle(0, SS_NOTIFY);

    CString strText;
    GetWindowText(strText);
    if (m_strTarget.IsEmpty())
        m_strTarget = strText;
    if (strText.IsEmpty())
        SetWindowText(m_strTarget);

    CFont* pFont = GetFont();
    if (pFont == nullptr)
        pFont = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    if (pFont == nullptr || pFont->GetSafeHandle() == nullptr)
        pFont = CFont::FromHandle(static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
    LOGFONT lf{};
    if (pFont != nullptr && pFont->GetSafeHandle() != nullptr && pFont->GetLogFont(&lf) != 0)
    {
        m_fontPlain.CreateFontIndirect(&lf);
        lf.lfUnderline = TRUE;
        m_fontUnderlined.CreateFontIndirect(&lf);
    }

    FitWindowToText();
    LoadHandCursor();
    SetUnderlineMode(-1);

    m_tip.Create(this);
    CRect rect;
    GetClientRect(&rect);
    m_tip.AddTool(this, m_strTarget, &rect, 1);

    CStatic::PreSubclassWindow();
}

void CHyperLink::FitWindowToText()
{
    if (m_hWnd == nullptr || !m_bFitToText)
        return;

    CRect rcWnd;
    CRect rcClient;
    GetWindowRect(&rcWnd);
    GetClientRect(&rcClient);
    ClientToScreen(&rcClient);
    if (CWnd* pParent = GetParent())
    {
        pParent->ScreenToClient(&rcWnd);
        pParent->ScreenToClient(&rcClient);
    }

    CString strText;
    GetWindowText(strText);
    CDC* pDC = GetDC();
    CFont* pOldFont = pDC->SelectObject(&m_fontUnderlined);
    const CSize extent = pDC->GetTextExtent(strText);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    ReleaseDC(pDC);

    const int nWidth = extent.cx + (rcWnd.Width() - rcClient.Width());
    const int nHeight = extent.cy + (rcWnd.Height() - rcClient.Height());
    const DWORD dwStyle = GetStyle();

    if (dwStyle & SS_CENTERIMAGE)
    {
        const int dy = (rcWnd.Height() - nHeight) / 2;
        rcWnd.top += dy;
        rcWnd.bottom -= dy;
    }
    else
    {
        rcWnd.bottom = rcWnd.top + nHeight;
    }

    if (dwStyle & SS_CENTER)
    {
        const int dx = (rcWnd.Width() - nWidth) / 2;
        rcWnd.left += dx;
        rcWnd.right -= dx;
    }
    else if (dwStyle & SS_RIGHT)
    {
        rcWnd.left = rcWnd.right - nWidth;
    }
    else
    {
        rcWnd.right = rcWnd.left + nWidth;
    }

    SetWindowPos(nullptr, rcWnd.left, rcWnd.top, rcWnd.Width(), rcWnd.Height(), SWP_NOZORDER);
}

void CHyperLink::LoadHandCursor()
{
    if (m_hHandCursor != nullptr)
        return;

    // The help program's module carries the pointing hand as its cursor 106.
    CString strPath;
    GetWindowsDirectory(strPath.GetBuffer(MAX_PATH), MAX_PATH);
    strPath.ReleaseBuffer();
    strPath += _T("\\winhlp32.exe");

    if (HMODULE hModule = LoadLibrary(strPath))
    {
        if (HCURSOR hHand = ::LoadCursor(hModule, MAKEINTRESOURCE(106)))
            m_hHandCursor = CopyIcon(hHand); // the copy outlives the module
        FreeLibrary(hModule);
    }
}

void CHyperLink::ApplyFont(CFont& font)
{
    if (font.GetSafeHandle() != nullptr)
        SetFont(&font, TRUE);
}

void CHyperLink::OnLinkClicked()
{
    m_bHot = FALSE; // the hover timer stops at its next tick outside the control

    const int nCode = OpenLinkTarget(m_strTarget);
    m_bOpened = nCode > 32;
    if (!m_bOpened)
    {
        Invalidate(TRUE); // back to the normal colour, also after an earlier successful open
        MessageBeep(MB_ICONEXCLAMATION);
        ReportOpenFailure(nCode);
    }
    else
    {
        MarkOpened();
    }
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_hHandCursor == nullptr)
        return FALSE;
    ::SetCursor(m_hHandCursor);
    return TRUE;
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bHot)
    {
        m_bHot = TRUE;
        if (m_nUnderlineMode == -1)
            ApplyFont(m_fontUnderlined);
        Invalidate(TRUE);
        SetTimer(m_nHoverTimer, 100, nullptr);
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CHyperLink::OnTimer(UINT_PTR nIDEvent)
{
    // There is no leave notification to rely on: each tick looks where the pointer is.
    const DWORD dwPos = GetMessagePos();
    CPoint point(GET_X_LPARAM(static_cast<LPARAM>(dwPos)),
                 GET_Y_LPARAM(static_cast<LPARAM>(dwPos)));
    ScreenToClient(&point);

    CRect rect;
    GetClientRect(&rect);
    if (!rect.PtInRect(point))
    {
        m_bHot = FALSE;
        KillTimer(m_nHoverTimer);
        if (m_nUnderlineMode != 1)
            ApplyFont(m_fontPlain);
        rect.bottom += 10;
        InvalidateRect(&rect, TRUE);
    }
    CStatic::OnTimer(nIDEvent);
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC)
    {
        if (m_bHot)
            pDC->SetTextColor(m_clrHover);
        else if (m_bOpened)
            pDC->SetTextColor(m_clrVisited);
        else
            pDC->SetTextColor(m_clrNormal);
    }
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
