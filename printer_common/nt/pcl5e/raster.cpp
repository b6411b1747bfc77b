#include "raster.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../common/heap_block.h"
#include "../common/helpers.h"
#include "../common/sprintf.h"
#include "../common/wide_rect.h"
#include "halftone.h"
#include "pcl_write.h"
#include "platform/objects.h"
#include "platform/system.h"

namespace vdra::pcl5e {
namespace {

constexpr ULONG kMaxColorTable = 256;

// The length of an offset's continuation: none below 31, else one byte per
// full 255 of offset - 31 and a last byte below 255.
LONG OffsetExtraBytes(LONG offset) { return offset < 31 ? 0 : (offset - 31) / 255 + 1; }

// The row is compared with its seed once, into a mask of one bit a byte
// (set where the byte differs), and the runs are read off the mask 64 bytes
// at a time rather than byte by byte.
constexpr LONG kMaskBits = 64;

std::uint64_t Load64(const BYTE* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Bit j set where byte j of the eight differs.
std::uint64_t DifferingBytesOf8(const BYTE* seed, const BYTE* row) {
    const std::uint64_t v = Load64(row) ^ Load64(seed);
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t high = (((v & kLow7) + kLow7) | v) & ~kLow7;
    // Gathers the high bit of byte j into bit 56 + j.
    return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

// One mask word for each 64 bytes; the bits past the row's end are clear.
void MarkDifferingBytes(const BYTE* seed, const BYTE* row, LONG n, std::uint64_t* mask) {
    LONG i = 0;
    for (; i + kMaskBits <= n; i += kMaskBits) {
        std::uint64_t bits = 0;
#if defined(__SSE2__)
        for (int k = 0; k < 4; ++k) {
            const auto* a = reinterpret_cast<const __m128i*>(row + i + 16 * k);
            const auto* b = reinterpret_cast<const __m128i*>(seed + i + 16 * k);
            const auto equal =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(a), _mm_loadu_si128(b))));
            bits |= std::uint64_t{equal} << (16 * k);
        }
        bits = ~bits;
#else
        for (int k = 0; k < 8; ++k) {
            bits |= DifferingBytesOf8(seed + i + 8 * k, row + i + 8 * k) << (8 * k);
        }
#endif
        *mask++ = bits;
    }
    if (i < n) {
        std::uint64_t bits = 0;
        LONG k = 0;
        for (; i + k + 8 <= n; k += 8) {
            bits |= DifferingBytesOf8(seed + i + k, row + i + k) << k;
        }
        for (; i + k < n; ++k) {
            bits |= std::uint64_t{row[i + k] != seed[i + k]} << k;
        }
        *mask = bits;
    }
}

// The first byte from i on whose mask bit is `differs`, or n.
LONG NextByteThat(const std::uint64_t* mask, LONG i, LONG n, bool differs) {
    const std::uint64_t flip = differs ? 0 : ~std::uint64_t{0};
    LONG word = i / kMaskBits;
    std::uint64_t bits = (mask[word] ^ flip) & (~std::uint64_t{0} << (i % kMaskBits));
    const LONG words = (n + kMaskBits - 1) / kMaskBits;
    while (bits == 0) {
        if (++word >= words) {
            return n;
        }
        bits = mask[word] ^ flip;
    }
    return std::min<LONG>(word * kMaskBits + std::countr_zero(bits), n);
}

struct ROW_BUFFERS {
    HEAP_BLOCK<BYTE> pjRow;
    HEAP_BLOCK<BYTE> pjSeed;
    HEAP_BLOCK<BYTE> pjCompressed;
};

}  // namespace

ULONG FillSourceColorTable(XLATEOBJ* pxlo, ULONG bpp, ULONG* pulTable) {
    if (bpp > 8 || bpp == 0) {
        return 0;
    }
    const ULONG cEntries = 1u << bpp;
    if (pxlo != nullptr && pxlo->pulXlate != nullptr && pxlo->cEntries > 0) {
        const ULONG count = pxlo->cEntries < cEntries ? pxlo->cEntries : cEntries;
        std::memcpy(pulTable, pxlo->pulXlate, count * sizeof(ULONG));
        return cEntries;
    }
    if (pxlo != nullptr && XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, cEntries, pulTable) != 0) {
        return cEntries;
    }
    for (ULONG i = 0; i < cEntries; ++i) {
        const ULONG grey = i * 255 / (cEntries - 1);
        pulTable[i] = grey | (grey << 8) | (grey << 16);
    }
    return cEntries;
}

BOOL BuildMonoBitmap(SURFOBJ* psoTrg, SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL* prclTrg, RECTL* prclSrc, BYTE* pjBuffer,
                     BITMAP* pbm) {
    if (psoTrg == nullptr || prclTrg == nullptr || prclSrc == nullptr || pjBuffer == nullptr || pbm == nullptr) {
        return FALSE;
    }
    *prclTrg = NormalizedRectl(*prclTrg);
    *prclSrc = NormalizedRectl(*prclSrc);
    PDEV* pdev = PdevOf(psoTrg->dhpdev);
    // A device surface as the source has no bits to halftone.
    if (!bValidatePDEV(pdev) || psoSrc == nullptr || psoSrc->pvBits == nullptr) {
        return FALSE;
    }
    BuildDitherMatrix(pdev);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(
        GlobalAlloc(GPTR, sizeof(BITMAPINFOHEADER) + kMaxColorTable * sizeof(ULONG)));
    if (header == nullptr) {
        return FALSE;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = psoSrc->sizlBitmap.cx;
    header->biHeight = psoSrc->sizlBitmap.cy;
    if ((psoSrc->fjBitmap & BMF_TOPDOWN) != 0 && psoSrc->sizlBitmap.cy > 1) {
        header->biHeight = -header->biHeight;
    }
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(BitsPerPixelOf(psoSrc->iBitmapFormat));
    header->biCompression = BI_RGB;
    header->biSizeImage = psoSrc->cjBits;
    FillSourceColorTable(pxlo, header->biBitCount, reinterpret_cast<ULONG*>(header + 1));
    // The target's place on the surface fixes the screen's phase. A source
    // the halftoner refuses prints white.
    HalftoneStretchDIB(pdev, pbm, prclTrg->left, prclTrg->top, prclTrg->right - prclTrg->left,
                       prclTrg->bottom - prclTrg->top, prclSrc->left, prclSrc->top, prclSrc->right - prclSrc->left,
                       prclSrc->bottom - prclSrc->top, psoSrc->pvBits, header, pjBuffer);
    GlobalFree(reinterpret_cast<HGLOBAL>(header));
    return TRUE;
}

void ShiftRowForClip(LONG left, LONG width, BYTE* row, LONG visibleLeft) {
    const std::int64_t end = std::int64_t{left} + width;
    if (end <= visibleLeft) {
        return;
    }
    const std::int64_t drop = std::int64_t{visibleLeft} - left;
    const auto n = static_cast<std::size_t>((end - visibleLeft + 7) / 8);
    auto* scratch = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, n));
    if (scratch == nullptr) {
        return;
    }
    const auto k = static_cast<std::size_t>(drop / 8);
    const int s = static_cast<int>(drop % 8);
    if (s == 0) {
        std::memcpy(scratch, row + k, n);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            scratch[i] = static_cast<BYTE>((row[k + i] << s) | (row[k + i + 1] >> (8 - s)));
        }
    }
    std::memcpy(row, scratch, n);
    GlobalFree(reinterpret_cast<HGLOBAL>(scratch));
}

LONG CompressDeltaRow(const BYTE* seed, const BYTE* row, LONG n, BYTE** ppjOut, LONG* pcjOut, BOOL* pbIdentical) {
    *ppjOut = nullptr;
    *pcjOut = 0;
    *pbIdentical = FALSE;
    if (n <= 0 || std::memcmp(seed, row, static_cast<std::size_t>(n)) == 0) {
        *pbIdentical = TRUE;
        return 1;
    }
    // The output block, then the mask, which goes with the block.
    const std::size_t capacity = static_cast<std::size_t>(n) + static_cast<std::size_t>(n) / 8 + 1;
    const std::size_t maskAt = (capacity + 7) / 8 * 8;
    const std::size_t maskBytes = (static_cast<std::size_t>(n) + kMaskBits - 1) / kMaskBits * 8;
    auto* out = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, maskAt + maskBytes));
    if (out == nullptr) {
        return 0;
    }
    auto* mask = reinterpret_cast<std::uint64_t*>(out + maskAt);
    MarkDifferingBytes(seed, row, n, mask);
    std::size_t length = 0;
    LONG previousEnd = 0;
    for (LONG i = NextByteThat(mask, 0, n, true); i < n; i = NextByteThat(mask, i, n, true)) {
        LONG start = i;
        i = NextByteThat(mask, i, n, false);
        LONG remaining = i - start;
        LONG offset = start - previousEnd;
        // A run goes out in pieces of up to 8 bytes; only the first carries
        // the offset.
        while (remaining > 0) {
            const LONG piece = remaining < 8 ? remaining : 8;
            const auto need = static_cast<std::size_t>(1 + OffsetExtraBytes(offset) + piece);
            if (length + need > capacity) {
                // Cannot happen for this encoding; the check keeps the block
                // whole whatever the input.
                GlobalFree(reinterpret_cast<HGLOBAL>(out));
                return 0;
            }
            out[length++] = static_cast<BYTE>(((piece - 1) << 5) | (offset < 31 ? offset : 31));
            if (offset >= 31) {
                LONG rest = offset - 31;
                while (rest >= 255) {
                    out[length++] = 255;
                    rest -= 255;
                }
                out[length++] = static_cast<BYTE>(rest);
            }
            std::memcpy(out + length, row + start, static_cast<std::size_t>(piece));
            length += static_cast<std::size_t>(piece);
            start += piece;
            remaining -= piece;
            offset = 0;
        }
        previousEnd = i;
    }
    *ppjOut = out;
    *pcjOut = static_cast<LONG>(length);
    return 1;
}

BOOL SendRasterRow(PDEV* pdev, const BYTE* pjRow, BYTE* pjSeed, BYTE** ppjCompressed, LONG rowBytes, bool delta) {
    if (!delta) {
        PCL_WriteCommand(pdev, "\x1b*b%dW", rowBytes);
        PCL_Write(pdev, pjRow, static_cast<DWORD>(rowBytes));
        return TRUE;
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(*ppjCompressed));
    *ppjCompressed = nullptr;
    LONG cjCompressed = 0;
    BOOL identical = FALSE;
    if (!CompressDeltaRow(pjSeed, pjRow, rowBytes, ppjCompressed, &cjCompressed, &identical)) {
        return FALSE;
    }
    std::memcpy(pjSeed, pjRow, static_cast<std::size_t>(rowBytes));
    if (identical) {
        // The printer repeats its seed row.
        return PCL_WriteString(pdev, "\x1b*b0W");
    }
    PCL_WriteCommand(pdev, "\x1b*b%dW", cjCompressed);
    PCL_Write(pdev, *ppjCompressed, static_cast<DWORD>(cjCompressed));
    return TRUE;
}

BOOL SendMonoBitmap(const RECTL* prclClip, const RECTL* prclTrg, const BYTE* pjBuffer, LONG cjWidthBytes, LONG cRows,
                    PDEV* pdev, LONG cxWidth) {
    if (prclClip == nullptr || prclTrg == nullptr || pjBuffer == nullptr || pdev == nullptr) {
        return FALSE;
    }
    RECTL visible = IntersectRectl(*prclClip, *prclTrg);
    // Nothing prints left of or above the page, and a negative place would
    // be read as a move from the cursor: such an image starts at the edge.
    if (visible.left < 0 || visible.top < 0) {
        visible = IntersectRectl(visible, RECTL{0, 0, INT32_MAX, INT32_MAX});
    }
    const LONG width = visible.right - visible.left;
    const LONG height = visible.bottom - visible.top;
    const LONG rowBytes = (width + 7) / 8;
    const std::int64_t stride = cjWidthBytes < 0 ? -std::int64_t{cjWidthBytes} : cjWidthBytes;
    const std::int64_t firstRow = std::int64_t{visible.top} - prclTrg->top;
    // The visible rows must lie in the staging buffer.
    if (height > 0 && (firstRow < 0 || firstRow + height > cRows || stride < rowBytes ||
                       std::int64_t{prclTrg->left} + cxWidth < visible.right)) {
        return FALSE;
    }
    LONG y = visible.top;
    if (pdev->dm.dmPrivate.iGraphicsMode != 0) {
        y += pdev->ptlBandOrigin.y;
    }
    if (!PCL_WriteCommand(pdev, "\x1b*p%dx%dY", visible.left, y)) {
        return FALSE;
    }
    // The target's height, not the visible part's, chooses the compression.
    const bool delta = prclTrg->bottom - prclTrg->top != 1;
    const auto cbWork = static_cast<std::size_t>(2 * stride);
    ROW_BUFFERS buffers;
    if (!buffers.pjRow.Allocate(cbWork)) {
        return FALSE;
    }
    if (delta && !buffers.pjSeed.Allocate(cbWork)) {
        return FALSE;
    }
    if (!StartRasterImage(pdev, height, width, delta)) {
        return FALSE;
    }
    const BYTE* staging = pjBuffer + firstRow * stride;
    for (LONG r = 0; r < height; ++r, staging += stride) {
        std::memcpy(buffers.pjRow.Get(), staging, static_cast<std::size_t>(stride));
        if (prclTrg->left < visible.left) {
            ShiftRowForClip(prclTrg->left, cxWidth, buffers.pjRow.Get(), visible.left);
        }
        if (!SendRasterRow(pdev, buffers.pjRow.Get(), buffers.pjSeed.Get(), buffers.pjCompressed.Slot(), rowBytes,
                           delta)) {
            EndRasterImage(pdev);
            return FALSE;
        }
    }
    return EndRasterImage(pdev);
}

BOOL StartRasterImage(PDEV* pdev, LONG rows, LONG columns, bool delta) {
    return PCL_WriteCommand(pdev, "\x1b*r%dT\x1b*r%dS", rows, columns) && PCL_WriteString(pdev, "\x1b*r1A") &&
           PCL_WriteString(pdev, delta ? "\x1b*b3M" : "\x1b*b0M");
}

BOOL EndRasterImage(PDEV* pdev) { return PCL_WriteString(pdev, "\x1b*r0C"); }

}  // namespace vdra::pcl5e
