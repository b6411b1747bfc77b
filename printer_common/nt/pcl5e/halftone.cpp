#include "halftone.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "halftone_rows.h"
#include "platform/system.h"

namespace vdra::pcl5e {

// clang-format off
const DITHER_TABLE DitherTable = {
    DITHER_CELLS,
    {
        254, 253, 251, 251, 249, 248, 246, 246, 244, 243, 242, 240,  //
        239, 237, 235, 232, 230, 229, 227, 225, 224, 223, 221, 220,  //
        218, 217, 216, 215, 213, 212, 211, 210, 208, 207, 205, 205,  //
        203, 202, 201, 199, 199, 197, 196, 195, 194, 193, 192, 190,  //
        189, 189, 187, 186, 185, 184, 183, 182, 180, 177, 176, 174,  //
        172, 169, 167, 166, 164, 162, 160, 159, 158, 156, 154, 152,  //
        151, 149, 147, 145, 143, 143, 141, 139, 137, 136, 134, 131,  //
        129, 126, 125, 123, 120, 118, 117, 115, 113, 111, 110, 109,  //
        107, 105, 103, 101, 100, 98,  96,  93,  92,  90,  88,  86,   //
        84,  82,  80,  77,  74,  72,  71,  68,  65,  63,  61,  58,   //
        54,  51,  48,  46,  43,  40,  37,  36,  33,  31,  28,  26,   //
        24,  22,  19,  17,  15,  14,  12,  9,   7,   6,   4,   2,    //
    },
    DITHER_SIZE,
    {
        40, 32,  56,  75, 99,  107, 43, 35,  59,  72, 96,  104,  //
        0,  16,  48,  91, 123, 139, 3,  19,  51,  88, 120, 136,  //
        8,  24,  64,  83, 115, 131, 11, 27,  67,  80, 112, 128,  //
        79, 103, 111, 44, 36,  60,  76, 100, 108, 47, 39,  63,   //
        95, 127, 143, 4,  20,  52,  92, 124, 140, 7,  23,  55,   //
        87, 119, 135, 12, 28,  68,  84, 116, 132, 15, 31,  71,   //
        42, 34,  58,  73, 97,  105, 41, 33,  57,  74, 98,  106,  //
        2,  18,  50,  89, 121, 137, 1,  17,  49,  90, 122, 138,  //
        10, 26,  66,  81, 113, 129, 9,  25,  65,  82, 114, 130,  //
        77, 101, 109, 46, 38,  62,  78, 102, 110, 45, 37,  61,   //
        93, 125, 141, 6,  22,  54,  94,  126, 142, 5,  21,  53,  //
        85, 117, 133, 14, 30,  70,  86,  118, 134, 13, 29,  69,  //
    },
};
// clang-format on

void BuildDitherMatrix(PDEV* pdev) {
    // Wide enough that no density, however corrupt, overflows the sum.
    const std::int64_t density = pdev->dm.dmPrivate.iDensity;
    for (int i = 0; i < DITHER_CELLS; ++i) {
        std::int64_t t = DitherTable.tone[DitherTable.order[i]] + density;
        t = t > 254 ? 254 : (t < 1 ? 1 : t);
        pdev->DitherThresholds[i] = static_cast<BYTE>(t);
    }
    for (int level = 0; level < GREY_LEVELS; ++level) {
        const int grey = 2 * level;
        BYTE* cell = pdev->GreyPatterns[level];
        for (int r = 0; r < DITHER_SIZE; ++r) {
            unsigned bits = 0;
            for (int c = 0; c < DITHER_SIZE; ++c) {
                if (grey < pdev->DitherThresholds[r * DITHER_SIZE + c]) {
                    bits |= 0x800u >> c;
                }
            }
            cell[2 * r] = static_cast<BYTE>(bits >> 4);
            cell[2 * r + 1] = static_cast<BYTE>((bits & 0xF) << 4);
        }
    }
}

namespace {

// A pixel is reduced to s = 3 red + 6 green + blue (0 ... 2550) and inks when
// s / 10, truncated, lies below its threshold t, that is when s < 10 t: the
// thresholds are kept times ten, which spares the division per pixel.
using SUM = HT_SUM;

// The work record of one call. Its counters are 32 and 64 bits wide, so
// that any size within memory scales; below 16384 pixels the steps are
// those of 16-bit counters.
struct HTSTRETCHSTATE {
    LONG xDitherOrg;
    std::int64_t yDither;
    LONG cxDst;
    LONG cyDst;
    LONG xSrcBit;  // offset of the first pixel within its byte, in bits
    LONG cxSrc;
    LONG cySrc;
    LONG yRatio;
    LONG yRepeat;
    std::int64_t yError;
    LONG yRemainder;
    LONG yModulus;
    ULONG bpp;
    BOOL bTopDown;
    BYTE* pjDstRow;
    // The destination pixels whose source column lies in the bitmap: all of
    // them unless the rectangle reaches past its left or right edge.
    LONG xFirst;
    LONG xEnd;
    // The source column of each destination pixel from xFirst to xEnd,
    // counted from the bitmap column the rows start at; NULL for a one-to-one
    // copy of a rectangle inside the bitmap.
    LONG* plSrcColumn;
    // The grey sums of the current source row, one per destination pixel.
    SUM* psSums;
    SUM awThreshold[DITHER_CELLS];
    SUM awTableSum[256];
};

LONG PositiveMod12(std::int64_t v) {
    const std::int64_t m = v % DITHER_SIZE;
    return static_cast<LONG>(m < 0 ? m + DITHER_SIZE : m);
}

SUM SumOfRGB(BYTE red, BYTE green, BYTE blue) { return static_cast<SUM>(3 * red + 6 * green + blue); }

// The source column map: the enlarging DDA repeats each source pixel, the
// reducing one skips source pixels. The same steps start every row, so they
// are taken once per call.
void BuildColumnMap(LONG* column, LONG cxSrc, LONG cxDst) {
    LONG x = 0;
    if (cxDst >= cxSrc) {
        const LONG ratio = cxDst / cxSrc;
        const LONG remainder = cxDst % cxSrc;
        std::int64_t error = remainder;
        LONG repeat = ratio;
        for (LONG i = 0; i < cxSrc && x < cxDst; ++i) {
            for (LONG k = 0; k < repeat && x < cxDst; ++k) {
                column[x++] = i;
            }
            // HtStepPixelRepeat
            error += remainder;
            repeat = ratio;
            if (error >= cxSrc) {
                error -= cxSrc;
                ++repeat;
            }
        }
    } else {
        const LONG ratio = cxSrc / cxDst;
        const LONG remainder = cxSrc % cxDst;
        std::int64_t error = remainder;
        std::int64_t position = 0;
        while (position < cxSrc && x < cxDst) {
            column[x++] = static_cast<LONG>(position);
            // HtStepSourcePixels
            error += remainder;
            LONG step = ratio;
            if (error >= cxDst) {
                error -= cxDst;
                ++step;
            }
            position += step;
        }
    }
    // The DDA covers every destination pixel; should it fall short, the rest
    // repeat the last column rather than read unset entries.
    for (; x < cxDst; ++x) {
        column[x] = cxSrc - 1;
    }
}

// The grey sum of source pixel i of a row (counted from the rectangle's
// left pixel).
template <ULONG Bpp>
inline SUM HtSourceSum(const HTSTRETCHSTATE& st, const BYTE* row, LONG i) {
    if constexpr (Bpp == 1) {
        const LONG bit = st.xSrcBit + i;
        return st.awTableSum[(row[bit >> 3] >> (7 - (bit & 7))) & 1];
    } else if constexpr (Bpp == 4) {
        // A rectangle starting at an odd column starts at a low nibble.
        const LONG nibble = (st.xSrcBit >> 2) + i;
        return st.awTableSum[(row[nibble >> 1] >> ((nibble & 1) != 0 ? 0 : 4)) & 0xF];
    } else if constexpr (Bpp == 8) {
        return st.awTableSum[row[i]];
    } else if constexpr (Bpp == 16) {
        const BYTE* p = row + 2 * static_cast<std::ptrdiff_t>(i);
        const auto w = static_cast<unsigned>(p[0] | (p[1] << 8));
        // Five bits a channel, each read as 0 ... 248.
        return static_cast<SUM>(8 * (3 * ((w >> 10) & 31) + 6 * ((w >> 5) & 31) + (w & 31)));
    } else {
        // Direct pixels are stored blue, green, red.
        const BYTE* p = row + (Bpp / 8) * static_cast<std::ptrdiff_t>(i);
        return SumOfRGB(p[2], p[1], p[0]);
    }
}

// The grey sums of one source row, one per destination pixel that has a
// source.
template <ULONG Bpp>
void HtFetchRow(const HTSTRETCHSTATE& st, const BYTE* row) {
    SUM* sums = st.psSums;
    const LONG n = st.cxDst;
    if (const LONG* column = st.plSrcColumn) {
        for (LONG x = st.xFirst; x < st.xEnd; ++x) {
            sums[x] = HtSourceSum<Bpp>(st, row, column[x]);
        }
    } else if constexpr (Bpp == 24 || Bpp == 32) {
        HtSumsOfDirectRow(row, Bpp / 8, sums, n);
    } else {
        for (LONG x = 0; x < n; ++x) {
            sums[x] = HtSourceSum<Bpp>(st, row, x);
        }
    }
}

// A destination row of which only the pixels from xFirst to xEnd have a
// source; the others keep what the buffer holds.
void HtDitherSpan(const HTSTRETCHSTATE& st, const SUM* thresholds) {
    const LONG phase = PositiveMod12(st.xDitherOrg);
    BYTE* out = st.pjDstRow;
    for (LONG x = st.xFirst; x < st.xEnd; ++x) {
        const auto bit = static_cast<BYTE>(0x80u >> (x & 7));
        BYTE& b = out[x >> 3];
        const bool ink = st.psSums[x] < thresholds[(phase + x % DITHER_SIZE) % DITHER_SIZE];
        b = static_cast<BYTE>(ink ? b | bit : b & ~bit);
    }
    // HtEndDestRow, when the row's last pixel was drawn.
    const LONG rest = st.cxDst % 8;
    if (st.xEnd == st.cxDst && rest != 0) {
        const unsigned mask = 0xFFu >> rest;
        BYTE& last = out[st.cxDst >> 3];
        last = static_cast<BYTE>((last & ~mask) | (~last & mask));
    }
}

// One destination row from the sums at the row's screen phase.
void HtDitherRow(const HTSTRETCHSTATE& st, std::int64_t ditherRow) {
    const SUM* thresholds = st.awThreshold + PositiveMod12(ditherRow) * DITHER_SIZE;
    if (st.xFirst != 0 || st.xEnd != st.cxDst) {
        HtDitherSpan(st, thresholds);
        return;
    }
    const LONG phase = PositiveMod12(st.xDitherOrg);
    SUM line[HT_INK_LINE];
    for (LONG k = 0; k < HT_INK_LINE; ++k) {
        line[k] = thresholds[(phase + k) % DITHER_SIZE];
    }
    const LONG whole = st.cxDst / 8;
    HtInkBytes(st.psSums, line, st.pjDstRow, whole);
    const LONG rest = st.cxDst % 8;
    if (rest == 0) {
        return;
    }
    unsigned bits = 0;
    for (LONG j = 0; j < rest; ++j) {
        const LONG x = 8 * whole + j;
        if (st.psSums[x] < line[x % HT_INK_LINE]) {
            bits |= 0x80u >> j;
        }
    }
    // HtEndDestRow: the bits after the last pixel keep the complement of
    // what the buffer held there (1 in a zeroed buffer).
    const unsigned mask = 0xFFu >> rest;
    BYTE& last = st.pjDstRow[whole];
    last = static_cast<BYTE>((~last & mask) | (bits & ~mask));
}

// One destination row from a source row; the row's sums are fetched once
// for all the destination rows the source row fills.
template <ULONG Bpp>
void HtProduceRow(const HTSTRETCHSTATE& st, const BYTE* row, bool fetch, std::int64_t ditherRow) {
    if (fetch) {
        HtFetchRow<Bpp>(st, row);
    }
    HtDitherRow(st, ditherRow);
}

using PRODUCE_ROW = void (*)(const HTSTRETCHSTATE&, const BYTE*, bool, std::int64_t);

PRODUCE_ROW ProducerFor(ULONG bpp) {
    switch (bpp) {
        case 1:
            return HtProduceRow<1>;
        case 4:
            return HtProduceRow<4>;
        case 8:
            return HtProduceRow<8>;
        case 16:
            return HtProduceRow<16>;
        case 24:
            return HtProduceRow<24>;
        case 32:
            return HtProduceRow<32>;
        default:
            return nullptr;
    }
}

// HtStepSourceRows: how many source rows to advance, and the next repeat.
LONG HtStepSourceRows(HTSTRETCHSTATE& st) {
    st.yError += st.yRemainder;
    if (st.yRatio > 0) {
        st.yRepeat = st.yRatio;
        if (st.yError >= st.yModulus) {
            st.yError -= st.yModulus;
            ++st.yRepeat;
        }
        return 1;
    }
    st.yRepeat = 1;
    if (st.yError >= st.yModulus) {
        st.yError -= st.yModulus;
        return 1 - st.yRatio;
    }
    return -st.yRatio;
}

}  // namespace

LONG HalftoneStretchDIB(const PDEV* pdev, BITMAP* pbmDst, LONG xDitherOrg, LONG yDitherOrg, LONG cxDst, LONG cyDst,
                        LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc, const void* pvSrcBits,
                        const BITMAPINFOHEADER* pbmi, BYTE* pjBuffer) {
    if (pdev == nullptr || pbmDst == nullptr || pbmi == nullptr || pjBuffer == nullptr || pvSrcBits == nullptr) {
        return -1;
    }
    const ULONG bpp = pbmi->biBitCount;
    const PRODUCE_ROW produce = ProducerFor(bpp);
    if (produce == nullptr) {
        return -1;
    }
    pbmDst->bmBits = pjBuffer;
    if (cxDst <= 0 || cyDst <= 0) {
        return 0;
    }
    if (pbmDst->bmWidthBytes <= 0 || static_cast<std::int64_t>(cxDst) > std::int64_t{pbmDst->bmWidthBytes} * 8 ||
        cyDst > pbmDst->bmHeight) {
        return -1;
    }

    // InitHalftoneStretch, source side. The scale is that of the rectangle
    // asked for; where it reaches past the bitmap there are no pixels, and
    // the destination pixels mapped there are not drawn.
    const LONG bitmapWidth = pbmi->biWidth;
    const std::int64_t stride = (std::int64_t{bitmapWidth} * bpp + 31) / 32 * 4;
    std::int64_t bitmapHeight = pbmi->biHeight < 0 ? -std::int64_t{pbmi->biHeight} : pbmi->biHeight;
    if (pbmi->biSizeImage != 0 && stride > 0 && bitmapHeight > pbmi->biSizeImage / stride) {
        bitmapHeight = pbmi->biSizeImage / stride;
    }
    if (bitmapWidth <= 0 || cxSrc <= 0 || cySrc <= 0) {
        return 0;
    }
    const std::int64_t left = xSrc > 0 ? xSrc : 0;
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{xSrc} + cxSrc, bitmapWidth);
    const std::int64_t top = ySrc > 0 ? ySrc : 0;
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{ySrc} + cySrc, bitmapHeight);
    if (left >= right || top >= bottom) {
        return 0;
    }

    const bool cut = left != xSrc || right != std::int64_t{xSrc} + cxSrc;
    const bool mapped = cxDst != cxSrc || cut;
    const std::size_t cbState = (sizeof(HTSTRETCHSTATE) + 15) / 16 * 16;
    const std::size_t cbSums = (static_cast<std::size_t>(cxDst) * sizeof(SUM) + 15) / 16 * 16;
    const std::size_t cbColumns = mapped ? static_cast<std::size_t>(cxDst) * sizeof(LONG) : 0;
    auto* block = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, cbState + cbSums + cbColumns));
    if (block == nullptr) {
        return -1;
    }
    auto* st = reinterpret_cast<HTSTRETCHSTATE*>(block);
    st->psSums = reinterpret_cast<SUM*>(block + cbState);
    st->plSrcColumn = mapped ? reinterpret_cast<LONG*>(block + cbState + cbSums) : nullptr;
    st->xDitherOrg = xDitherOrg;
    st->cxDst = cxDst;
    st->cyDst = cyDst;
    st->cxSrc = cxSrc;
    st->cySrc = cySrc;
    st->bpp = bpp;
    st->bTopDown = pbmi->biHeight < 0;
    const std::int64_t firstBit = std::int64_t{bpp} * left;
    st->xSrcBit = static_cast<LONG>(firstBit % 8);
    const BYTE* firstColumn = static_cast<const BYTE*>(pvSrcBits) + firstBit / 8;
    for (int i = 0; i < DITHER_CELLS; ++i) {
        st->awThreshold[i] = static_cast<SUM>(pdev->DitherThresholds[i] * 10);
    }
    if (bpp <= 8) {
        // The colour table's entries are red, green, blue; entries beyond a
        // short table stay black.
        const ULONG cEntries = 1u << bpp;
        const ULONG cTable = pbmi->biClrUsed != 0 && pbmi->biClrUsed < cEntries ? pbmi->biClrUsed : cEntries;
        const BYTE* table = reinterpret_cast<const BYTE*>(pbmi) + pbmi->biSize;
        for (ULONG i = 0; i < cTable; ++i) {
            st->awTableSum[i] = SumOfRGB(table[4 * i], table[4 * i + 1], table[4 * i + 2]);
        }
    }
    st->xFirst = 0;
    st->xEnd = cxDst;
    if (mapped) {
        LONG* column = st->plSrcColumn;
        BuildColumnMap(column, cxSrc, cxDst);
        // The columns are in order, so those inside the bitmap are one run.
        LONG x = 0;
        while (x < cxDst && std::int64_t{xSrc} + column[x] < left) {
            ++x;
        }
        st->xFirst = x;
        for (; x < cxDst && std::int64_t{xSrc} + column[x] < right; ++x) {
            column[x] = static_cast<LONG>(std::int64_t{xSrc} + column[x] - left);
        }
        st->xEnd = x;
        if (st->xFirst == st->xEnd) {
            GlobalFree(reinterpret_cast<HGLOBAL>(block));
            return 0;
        }
    }

    // InitHalftoneStretch, rows.
    if (cyDst >= st->cySrc) {
        st->yRatio = st->yRepeat = cyDst / st->cySrc;
        st->yRemainder = cyDst % st->cySrc;
        st->yModulus = st->cySrc;
    } else {
        st->yRatio = -(st->cySrc / cyDst);
        st->yRemainder = st->cySrc % cyDst;
        st->yModulus = cyDst;
        st->yRepeat = 1;
    }
    st->yError = st->yRemainder;
    // The first stored row fills the first destination row: the bottom one
    // of a bottom-up source, which then fills upward.
    LONG row = st->bTopDown ? 0 : cyDst - 1;
    const LONG rowStep = st->bTopDown ? 1 : -1;
    const std::ptrdiff_t dstStride = pbmDst->bmWidthBytes;
    // The stored row the current destination rows come from.
    std::int64_t source = ySrc;
    std::int64_t consumed = 0;
    bool fetch = true;
    for (;;) {
        while (st->yRepeat > 0) {
            if (source >= top) {
                // HtBeginDestRow ... HtEndDestRow
                st->pjDstRow = pjBuffer + dstStride * row;
                st->yDither = std::int64_t{yDitherOrg} + row;
                produce(*st, firstColumn + stride * source, fetch, st->yDither);
                fetch = false;
            }
            --st->yRepeat;
            // HtNextDestRow
            row += rowStep;
            if (row < 0 || row >= cyDst) {
                GlobalFree(reinterpret_cast<HGLOBAL>(block));
                return 0;
            }
        }
        const LONG advance = HtStepSourceRows(*st);
        consumed += advance;
        // The rows past the bitmap's end have no pixels to draw either.
        if (consumed >= st->cySrc || source + advance >= bottom) {
            break;
        }
        source += advance;
        fetch = true;
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    return 0;
}

}  // namespace vdra::pcl5e
