#include "results/ListReport.h"

#include "results/ListText.h"
#include "results/ReportWriter.h"

namespace
{
void ShowError(CMakeCsvFile& csv)
{
    AfxMessageBox(csv.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
}

// The list view as it stands: its column headings (a heading that cannot be read is left out)
// and its items in display order, the number of columns read again for each cell.
class CListViewSource : public CReportSource
{
public:
    explicit CListViewSource(CListCtrl& list) : m_list(list), m_pHeader(list.GetHeaderCtrl()) {}

    void GetHeadings(CStringArray& arrHeadings) override
    {
        const int nColumns = m_pHeader != nullptr ? m_pHeader->GetItemCount() : 0;
        for (int i = 0; i < nColumns; ++i)
        {
            CString strText;
            if (GetColumnHeading(m_pHeader, i, strText))
                arrHeadings.Add(strText);
        }
    }
    int GetRowCount() override { return m_list.GetItemCount(); }
    void GetRowCells(int nRow, CStringArray& arrCells) override
    {
        for (int nColumn = 0; m_pHeader != nullptr && nColumn < m_pHeader->GetItemCount();
             ++nColumn)
            arrCells.Add(m_list.GetItemText(nRow, nColumn));
    }

private:
    CListCtrl& m_list;
    CHeaderCtrl* m_pHeader;
};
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
    CListViewSource source(list);
    const BOOL bWritten = WriteReport(csv, strPath, source, ShowError);
    if (bWritten && csv.GetUnrepresentableCount() > 0)
        AfxMessageBox(UnrepresentableMessage(csv.GetUnrepresentableCount()),
                      MB_OK | MB_ICONINFORMATION);
}
