#include "results/ListText.h"

#include "results/ListSelection.h"

#include <cstring>

namespace
{
constexpr int kHeadingBuffer = 256;
} // namespace

BOOL GetColumnHeading(CHeaderCtrl* pHeader, int nColumn, CString& strText)
{
    WCHAR szText[kHeadingBuffer] = {};
    HDITEM hdi{};
    hdi.mask = HDI_TEXT;
    hdi.pszText = szText;
    hdi.cchTextMax = kHeadingBuffer;
    const BOOL bRead = pHeader->GetItem(nColumn, &hdi);
    strText = szText;
    return bRead;
}

CString GetHeadingLine(CListCtrl& list)
{
    CString strLine;
    CHeaderCtrl* pHeader = list.GetHeaderCtrl();
    const int nColumns = pHeader != nullptr ? pHeader->GetItemCount() : 0;
    for (int i = 0; i < nColumns; ++i)
    {
        CString strText;
        GetColumnHeading(pHeader, i, strText);
        strLine += strText;
        if (i < nColumns - 1)
            strLine += _T("          ");
    }
    return strLine;
}

CString GetItemLine(CListCtrl& list, int nItem)
{
    CString strLine;
    CHeaderCtrl* pHeader = list.GetHeaderCtrl();
    const int nColumns = pHeader != nullptr ? pHeader->GetItemCount() : 0;
    for (int i = 0; i < nColumns; ++i)
    {
        strLine += list.GetItemText(nItem, i);
        if (i < nColumns - 1)
            strLine += _T("     ");
    }
    return strLine;
}

void CopyListToClipboard(HWND hWndOwner, CListCtrl& list)
{
    if (!OpenClipboard(hWndOwner))
        return;
    if (!EmptyClipboard())
    {
        CloseClipboard();
        return;
    }

    CArray<int, int> arrIndices;
    GetSelectedIndices(list, arrIndices);

    HGLOBAL hText = nullptr;
    SIZE_T nUsed = 0; // bytes of text in the block, without its terminating zero
    for (INT_PTR i = 0; i < arrIndices.GetSize(); ++i)
    {
        CString strBlock;
        if (i == 0)
            strBlock = GetHeadingLine(list) + _T("\r\n");
        strBlock += GetItemLine(list, arrIndices[i]) + _T("\r\n");
        const SIZE_T nChars = static_cast<SIZE_T>(strBlock.GetLength());

        if (hText == nullptr)
        {
            hText = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, nChars * 3);
            if (hText == nullptr)
                break;
        }
        else
        {
            HGLOBAL hGrown =
                GlobalReAlloc(hText, nUsed + nChars * 3, GMEM_MOVEABLE | GMEM_DDESHARE);
            if (hGrown == nullptr)
                break; // what was gathered still goes to the clipboard
            hText = hGrown;
        }

        auto* pText = static_cast<BYTE*>(GlobalLock(hText));
        if (pText == nullptr)
            break;
        std::memcpy(pText + nUsed, strBlock.GetString(), nChars * sizeof(WCHAR));
        nUsed += nChars * sizeof(WCHAR);
        pText[nUsed] = 0;
        pText[nUsed + 1] = 0;
        GlobalUnlock(hText);
    }

    if (hText != nullptr && SetClipboardData(CF_UNICODETEXT, hText) == nullptr)
        GlobalFree(hText); // not taken: still ours
    CloseClipboard();
}
