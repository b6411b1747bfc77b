// Device-independent bitmap records: the description of a caller-owned
// 1-bit buffer (BITMAP) and the header of a source bitmap with its colour
// table behind it (BITMAPINFOHEADER).
#pragma once

#include <cstddef>

#include "platform/types.h"

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    PVOID bmBits;
};

inline constexpr DWORD BI_RGB = 0;

// Rows are padded to 4 bytes; a negative biHeight stores the top row first.
// The colour table starts biSize bytes after the header.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
