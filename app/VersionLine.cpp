#include "app/VersionLine.h"

#include "platform/afx/Afx.h"

#include <cstdio>
#include <memory>

namespace
{
// The program's own path, however long: the buffer grows while the path fills it.
CString GetProgramPath()
{
    for (DWORD nSize = MAX_PATH; nSize <= 65536; nSize *= 2)
    {
        CString strPath;
        const DWORD nLength = GetModuleFileName(nullptr, strPath.GetBuffer(nSize), nSize);
        strPath.ReleaseBuffer(static_cast<int>(nLength));
        if (nLength < nSize - 1)
            return strPath;
    }
    return CString();
}

CString QueryString(const BYTE* pBlock, LPCWSTR pszName)
{
    LPVOID pValue = nullptr;
    UINT nLength = 0;
    const CString strPath = CString(_T("\\StringFileInfo\\040904b0\\")) + pszName;
    if (!VerQueryValue(pBlock, strPath, &pValue, &nLength) || pValue == nullptr)
        return CString();
    return CString(static_cast<LPCWSTR>(pValue));
}
} // namespace

CString GetVersionLine()
{
    const CString strPath = GetProgramPath();
    if (strPath.IsEmpty())
        return CString();
    DWORD dwHandle = 0;
    const DWORD dwSize = GetFileVersionInfoSize(strPath, &dwHandle);
    if (dwSize == 0)
        return CString();
    // DWORD-aligned, as the block must be.
    auto block = std::make_unique<DWORD[]>((dwSize + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!GetFileVersionInfo(strPath, dwHandle, dwSize, block.get()))
        return CString();
    const auto* pBlock = reinterpret_cast<const BYTE*>(block.get());
    const CString strName = QueryString(pBlock, _T("ProductName"));
    const CString strVersion = QueryString(pBlock, _T("ProductVersion"));
    if (strName.IsEmpty() || strVersion.IsEmpty())
        return CString();
    return strName + _T(" ") + strVersion;
}

int PrintVersion()
{
    const CString strLine = GetVersionLine();
    if (strLine.IsEmpty())
    {
        std::fputs("The program carries no version information.\n", stderr);
        return 1;
    }
    CW2A text(strLine, CP_UTF8);
    // A full disk or a closed pipe must not look like success.
    if (std::fputs(text, stdout) < 0 || std::fputs("\n", stdout) < 0 || std::fflush(stdout) != 0)
    {
        std::perror("Could not write the version");
        return 1;
    }
    return 0;
}
