// The drivers' own formatter for command strings.
//
// Conversions: %d and %l signed decimal, %u unsigned decimal, %x and %X
// upper-case hexadecimal of at least two digits, %c one byte, %s a string,
// %b "true" or "false", %f a 24.8 fixed-point value; '%' before any other
// character gives that character, and a '%' at the end gives nothing.
// Integer conversions use the low 32 bits of their argument.
//
// The output is bounded by the destination and the arguments are checked
// against the conversions: a result that does not fit, a missing argument
// or one of the wrong kind gives -1 (the buffer then holds a terminated
// prefix that must not be sent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "platform/types.h"

namespace vdra {

struct FORMAT_ARG {
    enum class Kind { Integer, String } kind;
    std::int64_t integer;
    const char* string;
};

template <typename T>
FORMAT_ARG MakeFormatArg(const T& value) {
    if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>) {
        return FORMAT_ARG{FORMAT_ARG::Kind::String, 0, value};
    } else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "command arguments are integers or strings");
        return FORMAT_ARG{FORMAT_ARG::Kind::Integer, static_cast<std::int64_t>(value), nullptr};
    }
}

LONG DrvVSprintf(char* buffer, std::size_t size, const char* format, std::span<const FORMAT_ARG> args);

template <std::size_t N, typename... Args>
LONG DrvSprintf(char (&buffer)[N], const char* format, const Args&... args) {
    const FORMAT_ARG list[] = {MakeFormatArg(args)..., FORMAT_ARG{FORMAT_ARG::Kind::Integer, 0, nullptr}};
    return DrvVSprintf(buffer, N, format, std::span<const FORMAT_ARG>(list, sizeof...(Args)));
}

// Text in the ANSI code page to UTF-16 and back. Each takes the room of its
// destination in characters and fails (FALSE) when the text does not fit
// or, for WideToAnsi, when a character has no single form in the code page.
BOOL AnsiToWide(WCHAR* wide, std::size_t cchWide, const char* ansi);
BOOL WideToAnsi(char* ansi, std::size_t cbAnsi, const WCHAR* wide);

// The length of (x, y) rounded up to a whole number: ceil(sqrt(x^2 + y^2)).
LONG GetVectorLength(LONG x, LONG y);

}  // namespace vdra
