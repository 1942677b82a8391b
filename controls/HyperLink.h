// A static text control that acts as a hyperlink: link colours, an underline on hover or
// always, a pointing-hand cursor, a tool tip that names the target, and a click that opens the
// target through the shell.
#pragma once

#include "platform/afx/Afx.h"

class CHyperLink : public CStatic
{
public:
    CHyperLink();
    ~CHyperLink() override;

    // The target handed to the shell; the visible text stays as it is.
    void SetTargetUrl(CString strTarget);
    // -1: underlined while the pointer is over the link; 1: always; anything else: never.
    void SetUnderlineMode(int nMode);
    // Shows the link in the visited colour.
    void MarkOpened();

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;

    void FitWindowToText();
    void LoadHandCursor();
    // WM_SETFONT with redraw, when the font could be made at attachment.
    void ApplyFont(CFont& font);

    void OnLinkClicked();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

    COLORREF m_clrNormal;
    COLORREF m_clrVisited;
    COLORREF m_clrHover;
    BOOL m_bHot;
    BOOL m_bOpened;
    int m_nUnderlineMode;
    BOOL m_bFitToText;
    CString m_strTarget;
    CFont m_fontUnderlined;
    CFont m_fontPlain;
    HCURSOR m_hHandCursor;
    CToolTipCtrl m_tip;
    UINT m_nHoverTimer;

    DECLARE_MESSAGE_MAP()
};
