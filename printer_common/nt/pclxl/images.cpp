#include "images.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#include <tmmintrin.h>
#define VDRA_XL_X86_VECTORS 1
#endif

#include "../common/wide_rect.h"
#include "debug_trace.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

constexpr std::size_t MAX_PALETTE_SIZE = 256;
constexpr std::int64_t XL_MAX_UINT16 = 0xFFFF;
constexpr std::int64_t XL_MIN_SINT16 = -0x8000;
constexpr std::int64_t XL_MAX_SINT16 = 0x7FFF;

// Control bytes of the run-length form: one value, and the most repeats one
// pair holds (0x82 stands for 127).
constexpr BYTE RUN_SINGLE = 0x00;
constexpr BYTE RUN_LONGEST = 0x82;

struct IMAGE_FORMAT {
    ULONG bitsPerPixel;
    BYTE colorMapping;
    BYTE colorDepth;
};

bool FormatOf(ULONG iBitmapFormat, IMAGE_FORMAT& format) {
    using namespace enums;
    switch (iBitmapFormat) {
        case BMF_1BPP:
            format = {1, ColorMapping::eIndexedPixel, ColorDepth::e1Bit};
            return true;
        case BMF_4BPP:
            format = {4, ColorMapping::eIndexedPixel, ColorDepth::e4Bit};
            return true;
        case BMF_8BPP:
            format = {8, ColorMapping::eIndexedPixel, ColorDepth::e8Bit};
            return true;
        case BMF_16BPP:
            format = {16, ColorMapping::eDirectPixel, ColorDepth::e8Bit};
            return true;
        case BMF_24BPP:
            format = {24, ColorMapping::eDirectPixel, ColorDepth::e8Bit};
            return true;
        case BMF_32BPP:
            format = {32, ColorMapping::eDirectPixel, ColorDepth::e8Bit};
            return true;
        default:
            return false;
    }
}

// Output bytes of a row of w pixels: packed indices, or one grey byte per
// pixel for the direct depths.
std::size_t OutputRowBytes(ULONG bpp, std::size_t w) {
    switch (bpp) {
        case 1:
            return (w + 7) / 8;
        case 4:
            return (w + 1) / 2;
        default:
            return w;
    }
}

// Bytes a stored row of w pixels takes in the bitmap itself.
std::int64_t StoredRowBytes(ULONG bpp, std::int64_t w) { return (w * bpp + 7) / 8; }

inline BYTE GreyOf(ULONG colour) {
    return static_cast<BYTE>((3 * (colour & 0xFF) + 6 * ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF)) / 10);
}

// Pixels stored blue, green, red.
inline BYTE GreyOfStored(const BYTE* p) { return static_cast<BYTE>((3 * p[2] + 6 * p[1] + p[0]) / 10); }

// W packed pixels of bits bits each that start at pixel index first of in,
// moved to the start of out; the bits past the last pixel are cleared. The
// byte after one is read only while pixels of the row remain in it.
void ShiftPacked(const BYTE* in, BYTE* out, std::int64_t first, std::size_t w, ULONG bits) {
    const std::size_t perByte = 8 / bits;
    const std::size_t n = OutputRowBytes(bits, w);
    in += first / static_cast<std::int64_t>(perByte);
    const auto shift = static_cast<unsigned>((first % static_cast<std::int64_t>(perByte)) * bits);
    if (shift == 0) {
        std::memcpy(out, in, n);
    } else {
        // The last input byte that holds a pixel of the row.
        const std::size_t last = (shift + w * bits - 1) / 8;
        for (std::size_t i = 0; i < n; ++i) {
            unsigned v = static_cast<unsigned>(in[i]) << shift;
            if (i + 1 <= last) {
                v |= static_cast<unsigned>(in[i + 1]) >> (8 - shift);
            }
            out[i] = static_cast<BYTE>(v);
        }
    }
    const auto tail = static_cast<unsigned>((w * bits) % 8);
    if (tail != 0) {
        out[n - 1] &= static_cast<BYTE>(0xFF00u >> tail);
    }
}

// The greys of n direct pixels, bytesPerPixel (3 or 4) apart, stored blue
// first, the way any processor takes them, from pixel from on.
void GreysFrom(const BYTE* in, BYTE* out, std::size_t bytesPerPixel, std::size_t from, std::size_t n) {
    const BYTE* p = in + from * bytesPerPixel;
    for (std::size_t x = from; x < n; ++x, p += bytesPerPixel) {
        out[x] = GreyOfStored(p);
    }
}

#ifdef VDRA_XL_X86_VECTORS

bool HasByteShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

// Sums of 3 red + 6 green + blue (at most 2550) divided by ten: the high
// half of the product with 6554 is the exact quotient in that range.
__attribute__((target("ssse3"))) __m128i Tenths(__m128i sums) { return _mm_mulhi_epu16(sums, _mm_set1_epi16(6554)); }

// Four blue-green-red pixels of a 16-byte load as the words blue + 6 green
// (four) and 3 red (four).
__attribute__((target("ssse3"))) __m128i FourPixelParts(const BYTE* p) {
    const __m128i order = _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 2, -1, 5, -1, 8, -1, 11, -1);
    const __m128i weights = _mm_setr_epi8(1, 6, 1, 6, 1, 6, 1, 6, 3, 0, 3, 0, 3, 0, 3, 0);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_maddubs_epi16(_mm_shuffle_epi8(bytes, order), weights);
}

__attribute__((target("ssse3"))) __m128i EightSums24(const BYTE* p) {
    const __m128i first = FourPixelParts(p);
    const __m128i second = FourPixelParts(p + 12);
    return _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
}

// Sixteen pixels (48 bytes) a step; the last load reads 4 bytes past them,
// so the loop stops while that stays inside the row. Returns how many
// pixels it did.
__attribute__((target("ssse3"))) std::size_t Greys24Shuffled(const BYTE* in, BYTE* out, std::size_t n) {
    std::size_t x = 0;
    for (; x + 18 <= n; x += 16) {
        const BYTE* p = in + 3 * x;
        _mm_prefetch(reinterpret_cast<const char*>(p) + 2048, _MM_HINT_T0);
        const __m128i low = Tenths(EightSums24(p));
        const __m128i high = Tenths(EightSums24(p + 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}

__attribute__((target("ssse3"))) __m128i FourSums32Pairs(const BYTE* p) {
    const __m128i weights = _mm_setr_epi8(1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0);
    return _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), weights);
}

__attribute__((target("ssse3"))) std::size_t Greys32Shuffled(const BYTE* in, BYTE* out, std::size_t n) {
    std::size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const BYTE* p = in + 4 * x;
        const __m128i low = Tenths(_mm_hadd_epi16(FourSums32Pairs(p), FourSums32Pairs(p + 16)));
        const __m128i high = Tenths(_mm_hadd_epi16(FourSums32Pairs(p + 32), FourSums32Pairs(p + 48)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}

#endif

// The greys of a row of 24- or 32-bit pixels.
void GreysOfDirectRow(const BYTE* in, BYTE* out, std::size_t bytesPerPixel, std::size_t n) {
    std::size_t done = 0;
#ifdef VDRA_XL_X86_VECTORS
    if (HasByteShuffles()) {
        done = bytesPerPixel == 3 ? Greys24Shuffled(in, out, n) : Greys32Shuffled(in, out, n);
    }
#endif
    GreysFrom(in, out, bytesPerPixel, done, n);
}

void ConvertRow(const BYTE* in, BYTE* out, std::int64_t left, std::size_t w, ULONG bpp, XLATEOBJ* pxlo) {
    switch (bpp) {
        case 1:
        case 4:
            ShiftPacked(in, out, left, w, bpp);
            break;
        case 8:
            std::memcpy(out, in + left, w);
            break;
        case 16: {
            const BYTE* p = in + 2 * left;
            for (std::size_t x = 0; x < w; ++x, p += 2) {
                const ULONG pixel = static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8);
                out[x] = GreyOf(XLATEOBJ_iXlate(pxlo, pixel));
            }
            break;
        }
        case 24:
            GreysOfDirectRow(in + 3 * left, out, 3, w);
            break;
        default:
            GreysOfDirectRow(in + 4 * left, out, 4, w);
            break;
    }
}

// Two blocks from GlobalAlloc, freed on every way out.
struct IMAGE_BLOCKS {
    BYTE* pjRaw = nullptr;
    BYTE* pjOut = nullptr;

    IMAGE_BLOCKS() = default;
    IMAGE_BLOCKS(const IMAGE_BLOCKS&) = delete;
    IMAGE_BLOCKS& operator=(const IMAGE_BLOCKS&) = delete;
    ~IMAGE_BLOCKS() {
        GlobalFree(reinterpret_cast<HGLOBAL>(pjOut));
        GlobalFree(reinterpret_cast<HGLOBAL>(pjRaw));
    }
};

// a shortened in proportion to how much of b's span [b0, b1) the cut
// [c0, c1) removed at each end; the result runs from start to end in a's
// own units.
void CutInProportion(std::int64_t& a0, std::int64_t& a1, std::int64_t b0, std::int64_t b1, std::int64_t c0,
                     std::int64_t c1) {
    const std::int64_t span = b1 - b0;
    const std::int64_t extent = a1 - a0;
    const std::int64_t newA0 = a0 + ScaleWide(c0 - b0, extent, span);
    const std::int64_t newA1 = a1 - ScaleWide(b1 - c1, extent, span);
    a0 = newA0;
    a1 = newA1;
}

// How many bytes of a row differ from the byte before them.
std::size_t ByteChanges(const BYTE* row, std::size_t n) {
    if (n < 2) {
        return 0;
    }
    std::size_t equal = 0;
    std::size_t i = 1;
#ifdef VDRA_XL_X86_VECTORS
    // Equal neighbours counted in byte lanes, gathered before a lane can
    // overflow.
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i lanes = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 1));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(prev, next));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        equal += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i) {
        equal += row[i] == row[i - 1] ? 1 : 0;
    }
    return n - 1 - equal;
}

// One row of stride bytes encoded into room bytes at dst: its length, or -1
// when it does not fit.
std::int64_t CompressRow(const BYTE* in, BYTE* out, std::size_t room, std::size_t stride) {
    if (stride == 0) {
        return 0;
    }
    if (room <= 2) {
        DebugTrace("Exiting CompressRle. cbBuffer <= 2. return value -1\n");
        return -1;
    }
    const BYTE* end = in + stride;
    std::size_t length = 2;
    BYTE control = RUN_SINGLE;
    BYTE value = *in++;
    while (in < end) {
#ifdef VDRA_XL_X86_VECTORS
        // Sixteen bytes none of which repeats the one before: the pair in
        // hand and fifteen more of one byte each, written at once.
        if (control == RUN_SINGLE && end - in >= 16 && length + 32 <= room) {
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in - 1));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(prev, next)) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length - 2), _mm_unpacklo_epi8(zero, prev));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length + 14), _mm_unpackhi_epi8(zero, prev));
                length += 32;
                value = in[15];
                in += 16;
                continue;
            }
        }
#endif
        const BYTE b = *in;
        if (b == value && (control == RUN_SINGLE || control > RUN_LONGEST)) {
            // A whole run of equal bytes at once: as many as the pair still
            // takes, the rest opens the next pair.
            const std::size_t held = control == RUN_SINGLE ? 1 : 0x101u - control;
            const std::size_t limit = std::min<std::size_t>(127 - held, static_cast<std::size_t>(end - in));
            std::size_t n = 1;
            while (n < limit && in[n] == value) {
                ++n;
            }
            control = static_cast<BYTE>(0x101u - (held + n));
            in += n;
            continue;
        }
        if (length + 2 > room) {
            DebugTrace("Exiting CompressRle. cbDestLength+2 > cbBuffer. return value -1\n");
            return -1;
        }
        out[length - 2] = control;
        out[length - 1] = value;
        control = RUN_SINGLE;
        value = b;
        length += 2;
        ++in;
    }
    out[length - 2] = control;
    out[length - 1] = value;
    return static_cast<std::int64_t>(length);
}

}  // namespace

std::int64_t CompressImage(const BYTE* src, BYTE* dst, std::size_t capacity, std::size_t stride, std::size_t rows) {
    std::size_t total = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::int64_t length = CompressRow(src + row * stride, dst + total, capacity - total, stride);
        if (length < 0) {
            return -1;
        }
        total += static_cast<std::size_t>(length);
    }
    return static_cast<std::int64_t>(total);
}

BOOL PreparePrinterForImage(PDEV* pdev, XLATEOBJ* pxlo, ULONG bitsPerPixel) {
    if (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) {
        XL_SetGrayColorSpace(pdev->pStream);
        pdev->bGraySpaceSet = 1;
        return TRUE;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) {
        return FALSE;
    }
    // An indexed image needs a palette of exactly 2, 16 or 256 entries: a
    // longer translation is cut, a shorter one padded with black, and an
    // image without one gets a grey ramp from black to white.
    const std::size_t entries = std::size_t{1} << bitsPerPixel;
    BYTE palette[MAX_PALETTE_SIZE] = {};
    if (pxlo == nullptr || pxlo->cEntries == 0) {
        for (std::size_t i = 0; i < entries; ++i) {
            palette[i] = static_cast<BYTE>(i * 255 / (entries - 1));
        }
    } else {
        ULONG colours[MAX_PALETTE_SIZE] = {};
        const auto wanted = static_cast<ULONG>(std::min<std::size_t>(pxlo->cEntries, entries));
        ULONG got = wanted;
        if (pxlo->pulXlate != nullptr) {
            std::memcpy(colours, pxlo->pulXlate, wanted * sizeof(ULONG));
        } else {
            got = std::min(XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, wanted, colours), wanted);
        }
        for (ULONG i = 0; i < got; ++i) {
            palette[i] = GreyOf(colours[i]);
        }
    }
    XL_SetPaletteColorSpace(pdev->pStream, palette, entries);
    // The palette replaces the plain grey space: the next solid brush must
    // bring the grey space and its level back.
    pdev->bGraySpaceSet = 0;
    pdev->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel = -1;
    return TRUE;
}

BOOL SendBitmap(SURFOBJ* pso, XLATEOBJ* pxlo, const RECTL* prclDest, const RECTL* prclSrc, PDEV* pdev) {
    DebugTrace("Entering SendBitmap\n");
    if (pso == nullptr) {
        DebugTrace("pso NULL in SendBitmap\n");
        return TRUE;
    }
    if (prclDest == nullptr || prclSrc == nullptr || pdev == nullptr) {
        return FALSE;
    }
    IMAGE_FORMAT format{};
    if (!FormatOf(pso->iBitmapFormat, format)) {
        DebugTrace("Un-known Image type \n");
        return FALSE;
    }
    // A device surface has no pixels to read.
    if (pso->iType != STYPE_BITMAP || pso->pvScan0 == nullptr) {
        return FALSE;
    }
    const std::int64_t cx = pso->sizlBitmap.cx;
    const std::int64_t cy = pso->sizlBitmap.cy;
    const std::int64_t delta = pso->lDelta;
    // Rows at least as long as the bitmap's width, and no more of them than
    // its bits hold.
    const std::int64_t step = delta < 0 ? -delta : delta;
    if (cx <= 0 || cy <= 0 || step < StoredRowBytes(format.bitsPerPixel, cx) ||
        (pso->cjBits != 0 && step * cy > static_cast<std::int64_t>(pso->cjBits))) {
        return FALSE;
    }

    // Both rectangles in order; the destination's turn is kept apart.
    const WIDE_RECT wideSrc = Widened(*prclSrc);
    WIDE_RECT src{std::min(wideSrc.left, wideSrc.right), std::min(wideSrc.top, wideSrc.bottom),
                  std::max(wideSrc.left, wideSrc.right), std::max(wideSrc.top, wideSrc.bottom)};
    const bool upsideDown = prclDest->bottom < prclDest->top;
    const WIDE_RECT wideDest = Widened(*prclDest);
    WIDE_RECT dest{std::min(wideDest.left, wideDest.right), std::min(wideDest.top, wideDest.bottom),
                   std::max(wideDest.left, wideDest.right), std::max(wideDest.top, wideDest.bottom)};
    if (src.left == src.right || src.top == src.bottom || dest.left == dest.right || dest.top == dest.bottom) {
        return TRUE;
    }
    // Only the bitmap's own pixels are read; the target loses what the cut
    // source covered.
    const WIDE_RECT inside = IntersectWide(src, WIDE_RECT{0, 0, cx, cy});
    if (IsEmptyWide(inside)) {
        return TRUE;
    }
    CutInProportion(dest.left, dest.right, src.left, src.right, inside.left, inside.right);
    if (upsideDown) {
        // The source's top rows land at the bottom of the target.
        std::int64_t top = dest.top;
        std::int64_t bottom = dest.bottom;
        CutInProportion(top, bottom, -src.bottom, -src.top, -inside.bottom, -inside.top);
        dest.top = top;
        dest.bottom = bottom;
    } else {
        CutInProportion(dest.top, dest.bottom, src.top, src.bottom, inside.top, inside.bottom);
    }
    src = inside;
    const std::int64_t w = src.right - src.left;
    const std::int64_t h = src.bottom - src.top;
    const std::int64_t dw = dest.right - dest.left;
    const std::int64_t dh = dest.bottom - dest.top;
    if (dw <= 0 || dh <= 0) {
        return TRUE;
    }
    // The wire carries sizes as uint16 and the corner as sint16.
    if (w > XL_MAX_UINT16 || h > XL_MAX_UINT16 || dw > XL_MAX_UINT16 || dh > XL_MAX_UINT16 ||
        dest.left < XL_MIN_SINT16 || dest.left > XL_MAX_SINT16 || dest.top < XL_MIN_SINT16 ||
        dest.top > XL_MAX_SINT16) {
        return FALSE;
    }

    const auto width = static_cast<std::size_t>(w);
    const auto height = static_cast<std::size_t>(h);
    const std::size_t rowBytes = OutputRowBytes(format.bitsPerPixel, width);
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    // At most 65535 rows of 65536 bytes: within 32 bits, as the block's
    // length on the wire must be.
    const std::size_t rawSize = height * stride;
    IMAGE_BLOCKS blocks;
    blocks.pjRaw = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, rawSize));
    if (blocks.pjRaw == nullptr) {
        return FALSE;
    }

    // Each row is converted and compared while it is at hand, and its
    // changes of byte counted: a row takes at least one pair per change, so
    // when those pairs alone reach the raw size the encoding cannot be
    // shorter and is not tried.
    const BYTE* scan0 = static_cast<const BYTE*>(pso->pvScan0);
    bool allEqual = true;
    std::size_t leastPacked = 0;
    for (std::size_t i = 0; i < height; ++i) {
        const std::int64_t row =
            upsideDown ? src.bottom - 1 - static_cast<std::int64_t>(i) : src.top + static_cast<std::int64_t>(i);
        const BYTE* in = scan0 + row * delta;
        BYTE* out = blocks.pjRaw + i * stride;
        ConvertRow(in, out, src.left, width, format.bitsPerPixel, pxlo);
        if (i > 0 && allEqual && std::memcmp(out, out - stride, rowBytes) != 0) {
            allEqual = false;
        }
        if (leastPacked < rawSize) {
            leastPacked += 2 * (ByteChanges(out, stride) + 1);
        }
    }
    // Equal rows go as one, which the printer repeats over the target.
    const std::size_t sent = allEqual ? 1 : height;
    const std::size_t sentSize = sent * stride;
    std::int64_t packed = -1;
    if (allEqual || leastPacked < rawSize) {
        blocks.pjOut = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, sentSize));
        if (blocks.pjOut == nullptr) {
            return FALSE;
        }
        packed = CompressImage(blocks.pjRaw, blocks.pjOut, sentSize, stride, sent);
    }

    if (!PreparePrinterForImage(pdev, pxlo, format.bitsPerPixel)) {
        DebugTrace("Returning false in PreparePrinterForImage\n");
    }
    XL_STREAM* stream = pdev->pStream;
    XL_AttrSInt16XY(stream, static_cast<LONG>(dest.left), static_cast<LONG>(dest.top), attr::Point);
    XL_WriteOperator(stream, op::SetCursor);
    XL_BeginImage(stream, format.colorMapping, format.colorDepth, static_cast<LONG>(w), static_cast<LONG>(sent),
                  static_cast<LONG>(dw), static_cast<LONG>(dh));
    if (packed >= 0 && static_cast<std::size_t>(packed) < sentSize) {
        XL_ReadImage(stream, static_cast<LONG>(sent), enums::CompressMode::eRLECompression, 4, packed);
        XL_WriteEmbeddedData(stream, blocks.pjOut, static_cast<std::size_t>(packed));
    } else {
        XL_ReadImage(stream, static_cast<LONG>(sent), enums::CompressMode::eNoCompression, 4,
                     static_cast<std::int64_t>(sentSize));
        XL_WriteEmbeddedData(stream, blocks.pjRaw, sentSize);
    }
    XL_WriteOperator(stream, op::EndImage);
    return TRUE;
}

}  // namespace vdra::pclxl
