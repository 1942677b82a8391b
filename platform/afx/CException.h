// The framework's exceptions: thrown as pointers to heap objects and ended with Delete().
#pragma once

#include "platform/afx/CObject.h"
#include "platform/base/CString.h"

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)

public:
    // Frees an exception that was thrown with new; the catcher calls it once.
    void Delete();
    // The text of the failure for the user; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 UINT* pnHelpContext = nullptr) const;

protected:
    CException() = default;
    // Copies text into the caller's buffer, cut to fit; FALSE when there is no buffer.
    static BOOL CopyErrorText(const std::u16string& text, LPTSTR lpszError, UINT nMaxError);
};

// Memory ran out inside the framework.
class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)

public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                         UINT* pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowMemoryException();
