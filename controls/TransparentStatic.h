// A text label that lets its parent's background show through, and has the parent repaint
// that background under it whenever its text changes.
#pragma once

#include "platform/afx/Afx.h"

class CTransparentStatic : public CStatic
{
    DECLARE_DYNAMIC(CTransparentStatic)

public:
    CTransparentStatic();
    ~CTransparentStatic() override;

protected:
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
