// Last error, MulDiv and the pseudo-random numbers.
#include <cstdint>

#include "platform/system.h"

namespace {
// One value per thread, so a failure on one thread does not replace the code another is about to
// read.
thread_local DWORD tLastError = ERROR_SUCCESS;
std::uint32_t gRandomState = 1;
}  // namespace

void SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

DWORD GetLastError() { return tLastError; }

INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator) {
    if (nDenominator == 0) {
        return -1;
    }
    // Two 32-bit factors cannot overflow 64 bits.
    std::int64_t product = static_cast<std::int64_t>(nNumber) * nNumerator;
    std::int64_t divisor = nDenominator;
    bool negative = (product < 0) != (divisor < 0);
    std::uint64_t magnitude = product < 0 ? static_cast<std::uint64_t>(-product) : product;
    // Rounding works on magnitudes and the sign is put back afterwards: 7 * 1 / 2 gives (7 + 1) /
    // 2 = 4, and -7 gives -4.
    std::uint64_t divisorMagnitude = divisor < 0 ? static_cast<std::uint64_t>(-divisor) : divisor;
    // Half away from zero.
    std::uint64_t quotient = (magnitude + divisorMagnitude / 2) / divisorMagnitude;
    std::int64_t result = negative ? -static_cast<std::int64_t>(quotient) : static_cast<std::int64_t>(quotient);
    // A result beyond 32 bits returns -1, as a zero divisor does.
    if (result > INT32_MAX || result < INT32_MIN) {
        return -1;
    }
    return static_cast<INT>(result);
}

INT rand15() {
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, and its bits
    // 16 to 30 give 41.
    gRandomState = gRandomState * 214013u + 2531011u;
    return static_cast<INT>((gRandomState >> 16) & 0x7FFF);
}

void srand15(UINT seed) { gRandomState = seed; }
