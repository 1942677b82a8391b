// Runs the main dialog modally; body runs inside its modal loop, then the dialog is closed.
#pragma once

#include "app/KorvathDlg.h"
#include "platform/win/Automation.h"

#include <functional>

namespace qmtest
{

inline void RunMainDialog(const std::function<void(CKorvathDlg&, HWND)>& body)
{
    CKorvathDlg dlg;
    winplat::automation::SetDialogHandler(
        [&](HWND h, unsigned id)
        {
            if (id != IDD_MAIN)
                return;
            body(dlg, h);
            if (IsWindow(h))
                winplat::automation::Click(GetDlgItem(h, IDCANCEL));
        });
    dlg.DoModal();
    winplat::automation::SetDialogHandler({});
}

} // namespace qmtest
