#include "sprintf.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "helpers.h"
#include "platform/system.h"

namespace vdra {
namespace {

// Collects the characters of one formatting call. The length goes on counting after the buffer is
// full, so overflow shows in the result and not as a write past the end. Finish must be the last
// call, because nothing is terminated before it.
class Output {
public:
    Output(char* buffer, std::size_t size) : m_buffer(buffer), m_size(size) {}

    void Put(char c) {
        // The extra 1 keeps a byte for the terminator: with a size of 4, three characters are
        // stored and the fourth only sets the overflow flag.
        if (m_length + 1 < m_size) {
            m_buffer[m_length] = c;
        } else {
            m_overflow = true;
        }
        ++m_length;
    }
    void Put(const char* text) {
        while (*text != 0) {
            Put(*text++);
        }
    }
    void Decimal(std::uint32_t value) {
        // Ten digits hold the largest 32-bit value, 4294967295. They are produced lowest first and
        // then written backwards; the do loop makes 0 come out as one digit.
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) {
            Put(digits[--count]);
        }
    }
    void Hex(std::uint32_t value) {
        static const char kDigits[] = "0123456789ABCDEF";
        char digits[8];
        int count = 0;
        do {
            digits[count++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        // Pads to two digits, so 5 gives 05 while 0x1A3 stays 1A3. The zero goes in last because
        // the digits are written in reverse.
        if (count < 2) {
            digits[count++] = '0';
        }
        while (count > 0) {
            Put(digits[--count]);
        }
    }
    // 24.8 fixed point: the fraction in thousandths, rounded, trailing zeros
    // dropped.
    void Fixed(std::int32_t value) {
        std::uint32_t magnitude = static_cast<std::uint32_t>(value);
        if (value < 0) {
            Put('-');
            // Negating as unsigned also works for the smallest 32-bit value, whose magnitude has
            // no signed form.
            magnitude = 0u - magnitude;
        }
        Decimal(magnitude >> 8);
        std::uint32_t fraction = magnitude & 0xFF;
        if (fraction == 0) {
            return;
        }
        Put('.');
        // A fraction of 128 gives 50000, then 500, printed as .5; a fraction of 1 gives 390, then
        // 4, printed as .004. The largest, 255, gives 996, so rounding never carries into the
        // whole part, and the product stays within 32 bits.
        std::uint32_t thousandths = (((fraction * 100000u) >> 8) + 50u) / 100u;
        for (std::uint32_t unit = 100; unit != 0; unit /= 10) {
            Put(static_cast<char>('0' + thousandths / unit));
            thousandths %= unit;
            if (thousandths == 0) {
                break;
            }
        }
    }
    LONG Finish(bool argumentsOk) {
        if (m_size > 0) {
            // After an overflow the length lies past the buffer, so the terminator goes into the
            // last byte instead.
            m_buffer[m_length < m_size ? m_length : m_size - 1] = 0;
        }
        if (m_overflow || !argumentsOk || m_length > static_cast<std::size_t>(INT32_MAX)) {
            return -1;
        }
        return static_cast<LONG>(m_length);
    }

private:
    char* m_buffer;
    std::size_t m_size;
    std::size_t m_length = 0;
    bool m_overflow = false;
};

}  // namespace

LONG DrvVSprintf(char* buffer, std::size_t size, const char* format, std::span<const FORMAT_ARG> args) {
    if (buffer == nullptr || size == 0 || format == nullptr) {
        return -1;
    }
    Output out(buffer, size);
    std::size_t next = 0;
    bool ok = true;
    // Takes the next argument only if it is an integer. On a mismatch the position stays where it
    // is and the conversion prints nothing, but ok stays false for the rest of the call. Arguments
    // left over at the end are not an error.
    auto integer = [&](std::uint32_t& value) {
        if (next >= args.size() || args[next].kind != FORMAT_ARG::Kind::Integer) {
            ok = false;
            return false;
        }
        value = static_cast<std::uint32_t>(args[next++].integer);
        return true;
    };
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        char conversion = *++p;
        // Leaving here matters: p already stands on the terminator, and the loop's own step would
        // carry it past the end of the format.
        if (conversion == 0) {
            break;
        }
        std::uint32_t value = 0;
        switch (conversion) {
            case 'd':
            // The l is a whole conversion and not a length prefix, so %ld prints the number
            // followed by a letter d.
            case 'l':
                if (integer(value)) {
                    if (static_cast<std::int32_t>(value) < 0) {
                        out.Put('-');
                        value = 0u - value;
                    }
                    out.Decimal(value);
                }
                break;
            case 'u':
                if (integer(value)) {
                    out.Decimal(value);
                }
                break;
            case 'x':
            case 'X':
                if (integer(value)) {
                    out.Hex(value);
                }
                break;
            case 'c':
                if (integer(value)) {
                    // A value of 0 puts a zero byte inside the text; the returned length counts
                    // it, though a string function would stop there.
                    out.Put(static_cast<char>(value & 0xFF));
                }
                break;
            case 'b':
                if (integer(value)) {
                    out.Put(value != 0 ? "true" : "false");
                }
                break;
            case 'f':
                if (integer(value)) {
                    out.Fixed(static_cast<std::int32_t>(value));
                }
                break;
            case 's':
                if (next >= args.size() || args[next].kind != FORMAT_ARG::Kind::String) {
                    ok = false;
                } else {
                    const char* text = args[next++].string;
                    // A null string prints as nothing but still uses up its argument.
                    out.Put(text != nullptr ? text : "");
                }
                break;
            default:
                out.Put(conversion);
                break;
        }
    }
    return out.Finish(ok);
}

BOOL AnsiToWide(WCHAR* wide, std::size_t cchWide, const char* ansi) {
    if (wide == nullptr || ansi == nullptr || cchWide == 0 || cchWide > static_cast<std::size_t>(INT32_MAX)) {
        return FALSE;
    }
    // The length of -1 converts the terminator too, so the count returned includes it. Text that
    // does not fit makes the call return 0, and the partial result is then cut to an empty string.
    INT converted = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi, -1, wide, static_cast<INT>(cchWide));
    if (converted <= 0) {
        wide[0] = 0;
        return FALSE;
    }
    wide[converted - 1] = 0;
    return TRUE;
}

BOOL WideToAnsi(char* ansi, std::size_t cbAnsi, const WCHAR* wide) {
    if (ansi == nullptr || wide == nullptr || cbAnsi == 0 || cbAnsi > static_cast<std::size_t>(INT32_MAX)) {
        return FALSE;
    }
    BOOL usedDefault = FALSE;
    INT converted = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, ansi, static_cast<INT>(cbAnsi), nullptr,
                                        &usedDefault);
    // A name with a character the code page cannot hold would name another
    // file: refuse it.
    if (converted <= 0 || usedDefault) {
        ansi[0] = 0;
        return FALSE;
    }
    ansi[converted - 1] = 0;
    return TRUE;
}

LONG GetVectorLength(LONG x, LONG y) {
    // Magnitudes in 64 bits, where even the least LONG has its negation.
    auto magnitude = [](LONG v) { return static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(v))); };
    const std::uint64_t ax = magnitude(x);
    const std::uint64_t ay = magnitude(y);
    std::uint64_t sum = ax * ax + ay * ay;  // below 2^63
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(sum)));
    while (root * root > sum) {
        --root;
    }
    while (root * root < sum) {
        ++root;
    }
    // root is now the smallest value whose square reaches the sum.
    return root > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<LONG>(root);
}

}  // namespace vdra
