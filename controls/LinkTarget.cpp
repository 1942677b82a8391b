#include "controls/LinkTarget.h"

namespace
{

// The default value of a key under HKEY_CLASSES_ROOT; false when it cannot be read whole.
bool ReadDefaultValue(LPCTSTR keyName, CString& value, int maxChars)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    LONG size = static_cast<LONG>(maxChars * sizeof(WCHAR));
    LPWSTR buffer = value.GetBuffer(maxChars);
    buffer[0] = 0;
    const LSTATUS status = RegQueryValue(key, nullptr, buffer, &size);
    value.ReleaseBuffer();
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

int OpenLinkTarget(LPCTSTR url)
{
    const auto shellResult = reinterpret_cast<ULONG_PTR>(
        ShellExecute(nullptr, _T("open"), url, nullptr, nullptr, SW_SHOW));
    const int code = static_cast<int>(shellResult);
    if (shellResult > 32)
        return code;

    // The program that opens web pages, from the ".htm" file type's open command.
    CString command;
    if (!ReadDefaultValue(_T(".htm"), command, MAX_PATH))
        return code;
    command += _T("\\shell\\open\\command");
    CString openCommand;
    if (!ReadDefaultValue(command, openCommand, 2 * MAX_PATH))
        return code;

    int cut = openCommand.Find(_T("\"%1\""));
    if (cut < 0)
        cut = openCommand.Find(_T("%1"));
    if (cut >= 0)
        openCommand = openCommand.Left(cut);
    openCommand += _T(" ");
    openCommand += url;

    CW2A line(openCommand, CP_THREAD_ACP);
    return static_cast<int>(WinExec(line, SW_SHOW));
}

void ReportOpenFailure(int nCode)
{
    CString strError;
    switch (nCode)
    {
    case 0:
        strError = _T("The operating system is out\nof memory or resources.");
        break;
    case ERROR_FILE_NOT_FOUND:
        strError = _T("The specified file was not found.");
        break;
    case ERROR_PATH_NOT_FOUND:
        strError = _T("The specified path was not found.");
        break;
    case SE_ERR_ACCESSDENIED:
        strError = _T("The operating system denied\naccess to the specified file.");
        break;
    case SE_ERR_OOM:
        strError = _T("There was not enough memory to complete the operation.");
        break;
    case ERROR_BAD_FORMAT:
        strError = _T("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
        break;
    case SE_ERR_SHARE:
        strError = _T("A sharing violation occurred. ");
        break;
    case SE_ERR_ASSOCINCOMPLETE:
        strError = _T("The filename association is\nincomplete or invalid.");
        break;
    case SE_ERR_DDETIMEOUT:
        strError = _T("The DDE transaction could not\nbe completed because the request timed out.");
        break;
    case SE_ERR_DDEFAIL:
        strError = _T("The DDE transaction failed.");
        break;
    case SE_ERR_DDEBUSY:
        strError = _T("The DDE transaction could not\nbe completed because other DDE transactions\n"
                      "were being processed.");
        break;
    case SE_ERR_NOASSOC:
        strError = _T("There is no application associated\nwith the given filename extension.");
        break;
    case SE_ERR_DLLNOTFOUND:
        strError = _T("The specified dynamic-link library was not found.");
        break;
    default:
        strError.Format(_T("Unknown Error (%d) occurred."), nCode);
        break;
    }
    strError = _T("Unable to open hyperlink:\n\n") + strError;
    AfxMessageBox(strError, MB_ICONEXCLAMATION);
}
