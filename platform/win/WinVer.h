// Version information of a program file: the fixed block and the string table that the
// program's version resource holds.
//
// Only the running program's own file has version information here (its registered resource
// table); any other file has none. The block that GetFileVersionInfoW fills has a layout of
// this layer's own: read it with VerQueryValueW only. It must be DWORD-aligned, as any heap
// allocation is.
#pragma once

#include "platform/base/WinTypes.h"

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature; // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_APP = 0x00000001;

// Size of the block for lptstrFilename, 0 when the file has no version information.
// *lpdwHandle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Fills lpData (dwLen bytes, at least the size above) with the file's version information.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Finds one value in a block: "\" (VS_FIXEDFILEINFO, *puLen in bytes),
// "\VarFileInfo\Translation" (language and code page pairs as DWORDs: LOWORD the language,
// HIWORD the code page; *puLen in bytes) or "\StringFileInfo\llllcccc\Name" (a string, *puLen
// in characters with the terminating null). Names match in any letter case. The pointer
// points into the block.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
