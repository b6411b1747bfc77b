// Basic platform types: the integer widths, handles and geometry records that
// every driver call uses.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using FLONG = std::uint32_t;
using BOOL = std::int32_t;
using HGLYPH = std::uint32_t;
using ROP4 = std::uint32_t;
using MIX = std::uint32_t;
using FIX = std::int32_t;
using FLOATL = float;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using SIZE_T = std::size_t;
using PVOID = void*;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCSTR = const char*;
using LPSTR = char*;

static_assert(sizeof(float) == 4, "FLOATL must be IEEE binary32");
static_assert(sizeof(void*) == 8, "handles and pointers are 8 bytes");

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Opaque handles. Each is a distinct pointer type so that a surface cannot be
// passed where a palette is expected.
#define VDRA_DECLARE_HANDLE(name) \
    struct name##__;              \
    using name = name##__*

VDRA_DECLARE_HANDLE(HSURF);
VDRA_DECLARE_HANDLE(HDEV);
VDRA_DECLARE_HANDLE(HPALETTE);
VDRA_DECLARE_HANDLE(HMODULE);
VDRA_DECLARE_HANDLE(HRSRC);
VDRA_DECLARE_HANDLE(HGLOBAL);
VDRA_DECLARE_HANDLE(DHPDEV);
VDRA_DECLARE_HANDLE(DHSURF);
#undef VDRA_DECLARE_HANDLE

using HANDLE = void*;
using HINSTANCE = HMODULE;
using FARPROC = void (*)();

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct POINTL {
    LONG x;
    LONG y;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};

// Right and bottom are exclusive.
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// 28.4 fixed point.
struct POINTFIX {
    FIX x;
    FIX y;
};

struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};

struct POINTE {
    FLOATL x;
    FLOATL y;
};

// 32.32 fixed point.
struct POINTQF {
    std::int64_t x;
    std::int64_t y;
};

struct XFORML {
    FLOATL eM11;
    FLOATL eM12;
    FLOATL eM21;
    FLOATL eM22;
    FLOATL eDx;
    FLOATL eDy;
};

// Error codes that the drivers set or test.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_RESOURCE_NOT_FOUND = 1814;
