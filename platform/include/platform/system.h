// System services: memory, last error, modules and resources, profile
// files, code-page conversion, arithmetic and pseudo-random numbers.
#pragma once

#include "platform/types.h"

// Memory. Blocks are fixed (the handle is the address), zeroed and 16-byte
// aligned.
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL GlobalFree(HGLOBAL hMem);

// Last error, per thread.
void SetLastError(DWORD dwErrCode);
DWORD GetLastError();

// Modules and resources. Resource names and types are small integers carried
// in the pointer.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

inline LPCWSTR MAKEINTRESOURCEW(ULONG_PTR id) { return reinterpret_cast<LPCWSTR>(id); }

// Profile (INI) files.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Code pages.
inline constexpr UINT CP_ACP = 0;
inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

INT MultiByteToWideChar(UINT codePage, DWORD dwFlags, const char* lpMultiByteStr, INT cbMultiByte, LPWSTR lpWideCharStr,
                        INT cchWideChar);
INT WideCharToMultiByte(UINT codePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar, char* lpMultiByteStr,
                        INT cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar);

// a * b / c in 64 bits, rounded half away from zero; -1 for c = 0 or a result
// that does not fit 32 bits.
INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator);

// The platform's own pseudo-random numbers, 0 to 32767, one state per process.
INT rand15();
void srand15(UINT seed);
