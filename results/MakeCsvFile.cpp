#include "results/MakeCsvFile.h"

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
        return FALSE;
    }
    return TRUE;
}

BOOL CMakeCsvFile::WriteText(const CString& strText)
{
    try
    {
        m_file.WriteString(strText);
    }
    catch (CException* e)
    {
        e->Delete();
        SetError(1);
        return FALSE;
    }
    catch (...)
    {
        SetError(1);
        return FALSE;
    }
    return TRUE;
}

BOOL CMakeCsvFile::WriteHeader(CString strSoftware, CString strDateTime)
{
    const CString strHeader = _T("SOFTWARE    :") + strSoftware + _T("\n") +
                              _T("Creation Date\\Time   :") + strDateTime + _T("\n");
    return WriteText(strHeader);
}

BOOL CMakeCsvFile::WriteCells(const CStringArray& arrCells, INT_PTR nCells)
{
    try
    {
        m_file.SeekToEnd();
    }
    catch (CException* e)
    {
        e->Delete();
        SetError(1);
        return FALSE;
    }
    catch (...)
    {
        SetError(1);
        return FALSE;
    }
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
    try
    {
        m_file.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        SetError(2);
        return FALSE;
    }
    catch (...)
    {
        SetError(2);
        return FALSE;
    }
    return TRUE;
}

CString CMakeCsvFile::GetErrorMessage()
{
    return m_strError;
}

void CMakeCsvFile::SetError(int nStep)
{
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
