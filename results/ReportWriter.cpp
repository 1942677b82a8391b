#include "results/ReportWriter.h"

#include "res/ProductInfo.h"

BOOL WriteReport(CMakeCsvFile& csv, const CString& strPath, CReportSource& source,
                 const std::function<void(CMakeCsvFile&)>& onFailure)
{
    if (!csv.Create(strPath))
    {
        onFailure(csv);
        return FALSE;
    }

    const CString strTime = CTime::GetCurrentTime().Format(_T("%d/%m/%Y %H:%M:%S"));
    if (!csv.WriteHeader(CString(QM_COMPANY_NAME), strTime))
    {
        onFailure(csv);
        csv.Close();
        return FALSE;
    }

    CStringArray arrHeadings;
    source.GetHeadings(arrHeadings);
    const int nRows = source.GetRowCount();
    if (!csv.WriteHeadings(arrHeadings))
    {
        onFailure(csv);
        csv.Close();
        return FALSE;
    }

    BOOL bWritten = TRUE;
    CStringArray arrCells;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        source.GetRowCells(nRow, arrCells);
        if (!csv.WriteRow(arrCells))
        {
            onFailure(csv);
            bWritten = FALSE;
            break;
        }
        arrCells.RemoveAll();
    }

    if (!csv.Close())
    {
        onFailure(csv);
        bWritten = FALSE;
    }
    return bWritten;
}
