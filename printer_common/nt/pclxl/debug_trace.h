// The PCL XL driver's trace: entry, exit and failure texts, which it
// discards. One place to route them should a debug log ever be wanted.
#pragma once

namespace vdra::pclxl {

inline void DebugTrace(const char* /*text*/) {}

}  // namespace vdra::pclxl
