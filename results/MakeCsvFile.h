// The CSV report writer: two header lines, a heading line and one line per row, in a file of
// one byte per character with CR LF line ends.
#pragma once

#include "platform/afx/Afx.h"

class CMakeCsvFile
{
public:
    CMakeCsvFile();
    // Closes the file if it is still open; never deletes it.
    virtual ~CMakeCsvFile();

    // Each step returns TRUE, or FALSE with its message left for GetErrorMessage.
    // Creates the file, or empties an existing one, for this writer alone.
    BOOL Create(CString strPath);
    BOOL WriteHeader(CString strSoftware, CString strDateTime);
    BOOL WriteHeadings(const CStringArray& arrCells);
    // A data line holds the row's first cell.
    BOOL WriteRow(const CStringArray& arrCells);
    BOOL Close();

    CString GetErrorMessage();
    // 1: a write failed, 2: the close failed; nOsError the system's error number, 0: unknown.
    void SetError(int nStep, int nOsError = 0);
    // The system's error number behind the last failure (a full disk: ENOSPC), 0 when unknown.
    int GetOsError() const { return m_nOsError; }

    // How many characters had no byte of their own and were written as "?".
    ULONGLONG GetUnrepresentableCount() const;

private:
    // One write; FALSE (with the write's message set) when the file layer throws.
    BOOL WriteText(const CString& strText);
    // The cells, each followed by "," and the last by "\n".
    BOOL WriteCells(const CStringArray& arrCells, INT_PTR nCells);

    CStdioFile m_file;
    int m_nColumns;
    CString m_strError;
    int m_nOsError = 0;
};
