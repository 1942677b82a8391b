#include "results/ListReport.h"

#include "results/ListText.h"
#include "results/MakeCsvFile.h"

namespace
{
void ShowError(CMakeCsvFile& csv)
{
    AfxMessageBox(csv.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
}
} // namespace

CString UnrepresentableMessage(ULONGLONG nUnrepresentable)
{
    CString strCount(winplat::FromUtf8(std::to_string(nUnrepresentable)));
    return _T("The report was saved. ") + strCount +
           (nUnrepresentable == 1 ? CString(_T(" character has"))
                                  : CString(_T(" characters have"))) +
           _T(" no place in the file's character set (ISO 8859-1) and ") +
           (nUnrepresentable == 1 ? CString(_T("was")) : CString(_T("were"))) +
           _T(" written as \"?\".");
}

void WriteListReport(CListCtrl& list, CString strPath)
{
    CMakeCsvFile csv;
    if (!csv.Create(strPath))
    {
        ShowError(csv);
        return;
    }

    const CString strTime = CTime::GetCurrentTime().Format(_T("%d/%m/%Y %H:%M:%S"));
    if (!csv.WriteHeader(REPORT_SOFTWARE, strTime))
    {
        ShowError(csv);
        csv.Close();
        return;
    }

    CStringArray arrHeadings;
    CHeaderCtrl* pHeader = list.GetHeaderCtrl();
    const int nColumns = pHeader != nullptr ? pHeader->GetItemCount() : 0;
    for (int i = 0; i < nColumns; ++i)
    {
        CString strText;
        if (GetColumnHeading(pHeader, i, strText))
            arrHeadings.Add(strText);
    }

    const int nItems = list.GetItemCount();
    if (!csv.WriteHeadings(arrHeadings))
    {
        ShowError(csv);
        csv.Close();
        return;
    }

    BOOL bWritten = TRUE;
    CStringArray arrCells;
    for (int nItem = 0; nItem < nItems; ++nItem)
    {
        for (int nColumn = 0; pHeader != nullptr && nColumn < pHeader->GetItemCount(); ++nColumn)
            arrCells.Add(list.GetItemText(nItem, nColumn));
        if (!csv.WriteRow(arrCells))
        {
            ShowError(csv);
            bWritten = FALSE;
            break;
        }
        arrCells.RemoveAll();
    }

    if (!csv.Close())
    {
        ShowError(csv);
        bWritten = FALSE;
    }
    if (bWritten && csv.GetUnrepresentableCount() > 0)
        AfxMessageBox(UnrepresentableMessage(csv.GetUnrepresentableCount()),
                      MB_OK | MB_ICONINFORMATION);
}
