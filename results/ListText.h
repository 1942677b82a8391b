// The text of a result list as Copy puts it on the clipboard.
#pragma once

#include "platform/afx/Afx.h"

// The text of one column heading, read into a buffer of 256 characters; FALSE when the header
// cannot give it.
BOOL GetColumnHeading(CHeaderCtrl* pHeader, int nColumn, CString& strText);

// The column headings in column order, ten spaces apart; no line end.
CString GetHeadingLine(CListCtrl& list);

// The item's texts in column order, five spaces apart; no line end.
CString GetItemLine(CListCtrl& list, int nItem);

// The heading line and the selected items' lines, each ended by CR LF, as one global block of
// Unicode text handed to the clipboard, which hWndOwner opens. With nothing selected the
// clipboard is left empty. Shows no message: a clipboard held by another window, or memory
// that runs out, copies nothing or what was gathered so far.
void CopyListToClipboard(HWND hWndOwner, CListCtrl& list);
