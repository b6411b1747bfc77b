// Files, folders, the environment and the all-users profile folder.
//
// Names are Windows-style: wide names are UTF-16, narrow names (the A forms)
// are in the ANSI code page, and '\' separates folders.
#pragma once

#include "platform/types.h"

// Never dereferenced: the drivers pass NULL for both.
struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPOVERLAPPED = OVERLAPPED*;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;

// Share modes. Only what other opens of the same file within this process
// may do is checked; 0 keeps the file to its one handle.
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

// Dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;

// Error codes of the file services beside those of types.h.
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;

// Regular files only. Failure gives INVALID_HANDLE_VALUE, never 0. New files
// are readable and writable by the owner only; creating never follows a
// symbolic link.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile);
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile);

// TRUE with fewer bytes than asked only at the end of the file.
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);

// File handles only: spooler jobs and modules have their own release.
BOOL CloseHandle(HANDLE hObject);

BOOL DeleteFileW(LPCWSTR lpFileName);

// Only (name, NULL, MOVEFILE_DELAY_UNTIL_REBOOT): the file stays and is
// deleted when the process ends.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);

// New folders are accessible by the owner only.
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Empty folders only.
BOOL RemoveDirectoryW(LPCWSTR lpPathName);

// The value fits: copies it with its NUL and returns its length without the
// NUL. Too small: the buffer is untouched and the room needed (with the NUL)
// comes back. Unset: 0.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

// Exported by the module "USERENV.DLL" and reached only through
// GetProcAddress(module, "GetAllUsersProfileDirectoryW").
using PFN_GetAllUsersProfileDirectoryW = BOOL (*)(LPWSTR lpProfileDir, DWORD* lpcchSize);
