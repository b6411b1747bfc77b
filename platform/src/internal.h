// Shared state of the stand-in's parts.
#pragma once

#include <string>
#include <vector>

#include "platform/standin.h"

namespace standin::detail {

void CountUp(Account kind);
void CountDown(Account kind);

// Maps a code point sequence to UTF-8 for the operating system.
std::string ToUtf8(const char16_t* text);
std::u16string FoldCase(std::u16string_view text);

// A string object whose glyph i has the bitmap bits[i] (a GLYPHBITS in
// ULONG cells; empty: pgdf stays as given), kept with the string.
STROBJ* CreateStringWithBits(const StringObjectConfig& config, std::vector<std::vector<ULONG>> bits);

}  // namespace standin::detail
