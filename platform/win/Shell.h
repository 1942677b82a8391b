// The shell, program start and the registry view, Win32-shaped.
#pragma once

#include "platform/win/WinUser.h"

// ShellExecute results: above 32 is success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_DDETIMEOUT = 28;
constexpr int SE_ERR_DDEFAIL = 29;
constexpr int SE_ERR_DDEBUSY = 30;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_ERR_DLLNOTFOUND = 32;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr UINT MAX_PATH = 260;

// Opens a file or URL with the program the desktop chooses for its kind (as xdg-open does) and
// returns once that program is started, without waiting for it: a URL with its scheme's
// handler (for http and https also the text/html one, then the web browser), a file with the
// program for its MIME type or a parent type (DesktopApps.h). Verb "open" or none. Returns a
// value above 32 on success; SE_ERR_NOASSOC when the desktop has no program for the kind of
// target (or for the verb); 2 (3) when a file target (its folder) does not exist;
// SE_ERR_ASSOCINCOMPLETE when the program could not be started.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, int nShowCmd);
#define ShellExecute ShellExecuteW
// Starts a command line (8-bit, the thread's code page) read as Windows reads it: the program
// in quotation marks or up to a blank (an unquoted path with blanks is tried at each blank,
// shortest first), a bare name searched on PATH, then the arguments by the C runtime's rules.
// Returns 33 once the program is started, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// SE_ERR_ACCESSDENIED (not executable) or ERROR_BAD_FORMAT (cannot be run).
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
// The layer's Windows directory (see Library.h), with no trailing separator.
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
#define GetWindowsDirectory GetWindowsDirectoryW

// The registry, as far as a desktop can answer it, read-only: under HKEY_CLASSES_ROOT, a key
// ".ext" for each file extension whose kind has an application of its own, parent types not
// asked as the registry knows none (its default value is that application's desktop file id),
// and for each launchable application "<id>\shell\open\command" whose default value is its
// command line with "%1" for the target (inside the terminal emulator for a terminal program).
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u));
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
// The key's default value; *lpcbData is the buffer's size in bytes.
LSTATUS RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, LONG* lpcbData);
LSTATUS RegCloseKey(HKEY hKey);
#define RegOpenKeyEx RegOpenKeyExW
#define RegQueryValue RegQueryValueW
