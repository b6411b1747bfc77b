// Text from outside input made safe to show on a terminal: control bytes
// (C0, DEL, and C1 as UTF-8) and bytes that are not UTF-8 are shown as \xHH,
// so an escape sequence in a script or a file name cannot reach the terminal
// and a message stays one line.
#pragma once

#include <cstdio>
#include <string>

namespace player {

inline std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char byte) {
        char hex[5];
        std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
        out += hex;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole, shortest UTF-8 sequence of a character that is no C1
        // control, surrogate or value past U+10FFFF stays as it is.
        std::size_t length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        char32_t cp = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        bool whole = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (whole && cp >= kSmallest[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000) &&
            !(cp >= 0x80 && cp < 0xA0)) {
            out.append(text, i, length);
            i += length;
        } else {
            escape(c);
            ++i;
        }
    }
    return out;
}

}  // namespace player
