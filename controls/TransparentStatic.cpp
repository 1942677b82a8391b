#include "controls/TransparentStatic.h"

IMPLEMENT_DYNAMIC(CTransparentStatic, CStatic)

CTransparentStatic::CTransparentStatic() = default;

CTransparentStatic::~CTransparentStatic() = default;

BEGIN_MESSAGE_MAP(CTransparentStatic, CStatic)
    ON_MESSAGE(WM_SETTEXT, &CTransparentStatic::OnSetText)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

LRESULT CTransparentStatic::OnSetText(WPARAM, LPARAM)
{
    const LRESULT lResult = Default();

    // Nothing paints the label's own background: the parent repaints its part first, so a
    // shorter text leaves nothing of the longer one behind.
    if (CWnd* pParent = GetParent())
    {
        CRect rect;
        GetWindowRect(&rect);
        pParent->ScreenToClient(&rect);
        pParent->InvalidateRect(&rect, TRUE);
        pParent->UpdateWindow();
    }
    return lResult;
}

HBRUSH CTransparentStatic::CtlColor(CDC* pDC, UINT)
{
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
