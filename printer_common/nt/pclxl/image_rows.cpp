#include "image_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#include <tmmintrin.h>
#include <xmmintrin.h>
#define VDRA_XL_X86_VECTORS 1
#endif

namespace vdra::pclxl {
namespace {

// Pixels stored blue, green, red.
inline BYTE GreyOfStored(const BYTE* p) { return static_cast<BYTE>((3 * p[2] + 6 * p[1] + p[0]) / 10); }

// The greys of the pixels from from up to n, the way any processor takes
// them.
void GreysFrom(const BYTE* in, BYTE* out, std::size_t bytesPerPixel, std::size_t from, std::size_t n) {
    const BYTE* p = in + from * bytesPerPixel;
    for (std::size_t x = from; x < n; ++x, p += bytesPerPixel) {
        out[x] = GreyOfStored(p);
    }
}

std::size_t ChangesFrom(const BYTE* row, std::size_t from, std::size_t n) {
    std::size_t changes = 0;
    for (std::size_t i = from; i < n; ++i) {
        changes += row[i] != row[i - 1] ? 1 : 0;
    }
    return changes;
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
// so the loop stops while that stays inside the row. The same place of the
// next row is asked for as this one is read (a prefetch reads nothing into
// the program and cannot fault). Returns how many pixels it did.
__attribute__((target("ssse3"))) std::size_t Greys24Shuffled(const BYTE* in, BYTE* out, std::size_t n,
                                                             std::ptrdiff_t ahead) {
    std::size_t x = 0;
    for (; x + 18 <= n; x += 16) {
        const BYTE* p = in + 3 * x;
        _mm_prefetch(reinterpret_cast<const char*>(p) + ahead, _MM_HINT_T0);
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

__attribute__((target("ssse3"))) std::size_t Greys32Shuffled(const BYTE* in, BYTE* out, std::size_t n,
                                                             std::ptrdiff_t ahead) {
    std::size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const BYTE* p = in + 4 * x;
        _mm_prefetch(reinterpret_cast<const char*>(p) + ahead, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p) + ahead + 32, _MM_HINT_T0);
        const __m128i low = Tenths(_mm_hadd_epi16(FourSums32Pairs(p), FourSums32Pairs(p + 16)));
        const __m128i high = Tenths(_mm_hadd_epi16(FourSums32Pairs(p + 32), FourSums32Pairs(p + 48)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}

#endif

}  // namespace

void XlGreysOfDirectRow(const BYTE* row, std::size_t bytesPerPixel, BYTE* out, std::size_t n, std::ptrdiff_t nextRow) {
    std::size_t done = 0;
#ifdef VDRA_XL_X86_VECTORS
    if (HasByteShuffles()) {
        done = bytesPerPixel == 3 ? Greys24Shuffled(row, out, n, nextRow) : Greys32Shuffled(row, out, n, nextRow);
    }
#else
    (void)nextRow;
#endif
    GreysFrom(row, out, bytesPerPixel, done, n);
}

std::size_t XlByteChanges(const BYTE* row, std::size_t n) {
    if (n < 2) {
        return 0;
    }
    std::size_t i = 1;
    std::size_t equal = 0;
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
    return (i - 1 - equal) + ChangesFrom(row, i, n);
}

void XlGreysOfDirectRowPortable(const BYTE* row, std::size_t bytesPerPixel, BYTE* out, std::size_t n) {
    GreysFrom(row, out, bytesPerPixel, 0, n);
}

std::size_t XlByteChangesPortable(const BYTE* row, std::size_t n) { return n < 2 ? 0 : ChangesFrom(row, 1, n); }

}  // namespace vdra::pclxl
