// The About box: version and notice lines on a tiled picture, and links to the web site and
// the two e-mail addresses.
#pragma once

#include "controls/HyperLink.h"
#include "controls/TransparentStatic.h"
#include "platform/afx/Afx.h"
#include "res/resource.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    ~CAboutDlg() override;

    enum
    {
        IDD = IDD_ABOUT
    };

protected:
    CBrush m_brBackground;
    CBitmap m_bmpBackground;
    CHyperLink m_linkWebSite;
    CHyperLink m_linkSupport;
    CHyperLink m_linkSales;
    CTransparentStatic m_lblVersion;
    CTransparentStatic m_lblNotice;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
