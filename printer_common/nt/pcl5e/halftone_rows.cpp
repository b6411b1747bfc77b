#include "halftone_rows.h"

#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#include <tmmintrin.h>
#include <xmmintrin.h>
#define VDRA_X86_VECTORS 1
#endif

namespace vdra::pcl5e {
namespace {

// The sums of the pixels from from up to n, the way any processor takes them.
void SumsFrom(const BYTE* row, int bytesPerPixel, HT_SUM* sums, LONG from, LONG n) {
    for (LONG x = from; x < n; ++x) {
        const BYTE* p = row + bytesPerPixel * static_cast<std::ptrdiff_t>(x);
        sums[x] = static_cast<HT_SUM>(3 * p[2] + 6 * p[1] + p[0]);
    }
}

// Eight ink flags (0 or 1, the first pixel's first) into one byte, the
// first pixel in the most significant bit: the multiplication moves flag i
// to bit 63 - i and leaves nothing else in the top byte.
BYTE PackFlags(const BYTE* flags) {
    std::uint64_t word = 0;
    for (int j = 0; j < 8; ++j) {
        word |= std::uint64_t{flags[j]} << (8 * j);
    }
    return static_cast<BYTE>((word * 0x8040201008040201ull) >> 56);
}

void InkBytesFrom(const HT_SUM* sums, const HT_SUM* line, BYTE* out, LONG from, LONG cBytes) {
    BYTE flags[8];
    LONG phase = 8 * from % HT_INK_LINE;
    for (LONG i = from; i < cBytes; ++i) {
        const HT_SUM* s = sums + 8 * i;
        const HT_SUM* t = line + phase;
        phase = phase + 8 == HT_INK_LINE ? 0 : phase + 8;
        for (int j = 0; j < 8; ++j) {
            flags[j] = s[j] < t[j] ? 1 : 0;
        }
        out[i] = PackFlags(flags);
    }
}

#ifdef VDRA_X86_VECTORS

bool HasByteShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

// Four blue-green-red pixels in a 16-byte load become the words blue + 6
// green (four of them) and 3 red (four of them).
__attribute__((target("ssse3"))) __m128i FourPixelParts(const BYTE* p) {
    const __m128i order = _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 2, -1, 5, -1, 8, -1, 11, -1);
    const __m128i weights = _mm_setr_epi8(1, 6, 1, 6, 1, 6, 1, 6, 3, 0, 3, 0, 3, 0, 3, 0);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_maddubs_epi16(_mm_shuffle_epi8(bytes, order), weights);
}

// Returns how many pixels it summed. Eight pixels take 24 bytes, but the
// second load reads 28: the loop stops while that stays inside the row.
__attribute__((target("ssse3"))) LONG Sums24Shuffled(const BYTE* row, HT_SUM* sums, LONG n) {
    LONG x = 0;
    for (; x + 10 <= n; x += 8) {
        const BYTE* p = row + 3 * static_cast<std::ptrdiff_t>(x);
        // A page-wide picture comes from memory, not the cache: asking for
        // the bytes a little ahead keeps the loop from waiting on them (a
        // prefetch past the bitmap's end reads nothing and cannot fault).
        _mm_prefetch(reinterpret_cast<const char*>(p) + 2048, _MM_HINT_T0);
        const __m128i first = FourPixelParts(p);
        const __m128i second = FourPixelParts(p + 12);
        const __m128i greenBlue = _mm_unpacklo_epi64(first, second);
        const __m128i red = _mm_unpackhi_epi64(first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), _mm_add_epi16(greenBlue, red));
    }
    return x;
}

// Blue + 6 green and 3 red + 0 alpha in neighbouring words, added pairwise.
__attribute__((target("ssse3"))) LONG Sums32Shuffled(const BYTE* row, HT_SUM* sums, LONG n) {
    const __m128i weights = _mm_setr_epi8(1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0);
    LONG x = 0;
    for (; x + 8 <= n; x += 8) {
        const BYTE* p = row + 4 * static_cast<std::ptrdiff_t>(x);
        const __m128i first = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), weights);
        const __m128i second = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), weights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), _mm_hadd_epi16(first, second));
    }
    return x;
}

// Sixteen pixels a step; the sums and thresholds are at most 2550, so the
// signed compare is exact. The flags of each byte are put in reverse order
// before they are gathered, the first pixel going to the top bit. Returns
// how many bytes it wrote.
__attribute__((target("ssse3"))) LONG InkBytesShuffled(const HT_SUM* sums, const HT_SUM* line, BYTE* out, LONG cBytes) {
    const __m128i reverse = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    LONG i = 0;
    LONG phase = 0;
    for (; i + 2 <= cBytes; i += 2) {
        const auto* s = reinterpret_cast<const __m128i*>(sums + 8 * i);
        const auto* u = reinterpret_cast<const __m128i*>(line + phase);
        phase = phase + 16 == HT_INK_LINE ? 0 : phase + 16;
        const __m128i low = _mm_cmpgt_epi16(_mm_loadu_si128(u), _mm_loadu_si128(s));
        const __m128i high = _mm_cmpgt_epi16(_mm_loadu_si128(u + 1), _mm_loadu_si128(s + 1));
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(_mm_packs_epi16(low, high), reverse)));
        out[i] = static_cast<BYTE>(mask);
        out[i + 1] = static_cast<BYTE>(mask >> 8);
    }
    return i;
}

#endif

}  // namespace

void HtSumsOfDirectRow(const BYTE* row, int bytesPerPixel, HT_SUM* sums, LONG n) {
    LONG done = 0;
#ifdef VDRA_X86_VECTORS
    if (HasByteShuffles()) {
        done = bytesPerPixel == 3 ? Sums24Shuffled(row, sums, n) : Sums32Shuffled(row, sums, n);
    }
#endif
    SumsFrom(row, bytesPerPixel, sums, done, n);
}

void HtInkBytes(const HT_SUM* sums, const HT_SUM* line, BYTE* out, LONG cBytes) {
    LONG done = 0;
#ifdef VDRA_X86_VECTORS
    if (HasByteShuffles()) {
        done = InkBytesShuffled(sums, line, out, cBytes);
    }
#endif
    InkBytesFrom(sums, line, out, done, cBytes);
}

void HtSumsOfDirectRowPortable(const BYTE* row, int bytesPerPixel, HT_SUM* sums, LONG n) {
    SumsFrom(row, bytesPerPixel, sums, 0, n);
}

void HtInkBytesPortable(const HT_SUM* sums, const HT_SUM* line, BYTE* out, LONG cBytes) {
    InkBytesFrom(sums, line, out, 0, cBytes);
}

}  // namespace vdra::pcl5e
