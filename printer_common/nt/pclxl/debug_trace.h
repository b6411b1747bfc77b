// The PCL XL driver's trace: entry, exit and failure texts, handed to the
// engine's debug output, which drops them unless it is switched on.
#pragma once

#include <cstdarg>

#include "platform/engine.h"

namespace vdra::pclxl {

[[gnu::format(printf, 1, 2)]] inline void DebugTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    EngDebugPrint("vdrax: ", format, args);
    va_end(args);
}

}  // namespace vdra::pclxl
