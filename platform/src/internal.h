// Shared state of the stand-in's parts.
#pragma once

#include <string>

#include "platform/standin.h"

namespace standin::detail {

void CountUp(Account kind);
void CountDown(Account kind);

// Maps a code point sequence to UTF-8 for the operating system.
std::string ToUtf8(const char16_t* text);
std::u16string FoldCase(std::u16string_view text);

}  // namespace standin::detail
