#include "results/MakeCsvFile.h"

namespace
{

// One step of the file layer: whatever it throws becomes the writer's recorded error for that
// step (1 write, 2 close), and FALSE.
template <class Step> BOOL Attempt(CMakeCsvFile& csv, int nErrorStep, Step step)
{
    try
    {
        step();
    }
    catch (CException* e)
    {
        const auto* file = dynamic_cast<CFileException*>(e);
        csv.SetError(nErrorStep, file != nullptr && file->m_lOsError > 0
                                     ? static_cast<int>(file->m_lOsError)
                                     : 0);
        e->Delete();
        return FALSE;
    }
    catch (...)
    {
        csv.SetError(nErrorStep);
        return FALSE;
    }
    return TRUE;
}

} // namespace

CMakeCsvFile::CMakeCsvFile() : m_nColumns(0) {}

CMakeCsvFile::~CMakeCsvFile()
{
    if (m_file.m_hFile != CFile::hFileNull)
        m_file.Abort();
}

BOOL CMakeCsvFile::Create(CString strPath)
{
    CFileException error;
    if (!m_file.Open(strPath, CFile::modeCreate | CFile::modeReadWrite, &error))
    {
        m_strError = _T("Unable to create .csv file");
        m_nOsError = error.m_lOsError > 0 ? static_cast<int>(error.m_lOsError) : 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CMakeCsvFile::WriteText(const CString& strText)
{
    return Attempt(*this, 1, [&] { m_file.WriteString(strText); });
}

BOOL CMakeCsvFile::WriteHeader(CString strSoftware, CString strDateTime)
{
    const CString strHeader = _T("SOFTWARE    :") + strSoftware + _T("\n") +
                              _T("Creation Date\\Time   :") + strDateTime + _T("\n");
    return WriteText(strHeader);
}

BOOL CMakeCsvFile::WriteCells(const CStringArray& arrCells, INT_PTR nCells)
{
    if (!Attempt(*this, 1, [&] { m_file.SeekToEnd(); }))
        return FALSE;
    for (INT_PTR i = 0; i < nCells; ++i)
    {
        const CString strCell = i < arrCells.GetSize() ? arrCells[i] : CString();
        if (!WriteText(strCell) || !WriteText(i == nCells - 1 ? _T("\n") : _T(",")))
            return FALSE;
    }
    return TRUE;
}

BOOL CMakeCsvFile::WriteHeadings(const CStringArray& arrCells)
{
    return WriteCells(arrCells, arrCells.GetSize());
}

BOOL CMakeCsvFile::WriteRow(const CStringArray& arrCells)
{
    m_nColumns = 1;
    return WriteCells(arrCells, m_nColumns);
}

BOOL CMakeCsvFile::Close()
{
    return Attempt(*this, 2, [&] { m_file.Close(); });
}

CString CMakeCsvFile::GetErrorMessage()
{
    return m_strError;
}

void CMakeCsvFile::SetError(int nStep, int nOsError)
{
    m_nOsError = nOsError;
    switch (nStep)
    {
    case 1:
        m_strError = _T("Unable to write to .csv file");
        break;
    case 2:
        m_strError = _T("Unable to close .csv file");
        break;
    default:
        break;
    }
}

ULONGLONG CMakeCsvFile::GetUnrepresentableCount() const
{
    return m_file.GetUnrepresentableCount();
}
