#include "controls/AboutDlg.h"

#include "res/ProductInfo.h"

CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD)
{
    m_bmpBackground.LoadBitmap(IDB_ABOUT_BACKGROUND);
    m_brBackground.CreatePatternBrush(&m_bmpBackground);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK_SUPPORT, m_linkSupport);
    DDX_Control(pDX, IDC_LINK_WEBSITE, m_linkWebSite);
    DDX_Control(pDX, IDC_LINK_SALES, m_linkSales);
    DDX_Control(pDX, IDC_VERSION_TEXT, m_lblVersion);
    DDX_Control(pDX, IDC_NOTICE_TEXT, m_lblNotice);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    m_linkWebSite.SetTargetUrl(QM_WEBSITE_URL);
    m_linkWebSite.SetUnderlineMode(1);

    m_linkSupport.SetTargetUrl(CString(_T("mailto:")) + QM_SUPPORT_EMAIL);
    m_linkSupport.SetUnderlineMode(1);

    m_linkSales.SetTargetUrl(CString(_T("mailto:")) + QM_SALES_EMAIL);
    m_linkSales.SetUnderlineMode(1);

    return TRUE;
}

HBRUSH CAboutDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The links and labels answer for themselves inside the base handler.
    HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_DLG)
        return m_brBackground;
    return hbr;
}
