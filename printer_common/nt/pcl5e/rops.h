// Raster operations: the ROP3 of each GDI mix, and the operands a ROP3
// depends on. Both drivers use these.
#pragma once

#include "platform/types.h"

namespace vdra {

// Indexed by mix & 0xF; R2_WHITE (16) lands on 0.
inline constexpr BYTE Rop2ToRop3Table[16] = {
    0xFF,  // R2_WHITE
    0x00,  // R2_BLACK
    0x05,  // R2_NOTMERGEPEN
    0x0A,  // R2_MASKNOTPEN
    0x0F,  // R2_NOTCOPYPEN
    0x50,  // R2_MASKPENNOT
    0x55,  // R2_NOT
    0x5A,  // R2_XORPEN
    0x5F,  // R2_NOTMASKPEN
    0xA0,  // R2_MASKPEN
    0xA5,  // R2_NOTXORPEN
    0xAA,  // R2_NOP
    0xAF,  // R2_MERGENOTPEN
    0xF0,  // R2_COPYPEN
    0xF5,  // R2_MERGEPENNOT
    0xFA,  // R2_MERGEPEN
};

// The ROP value of a mix: the foreground ROP3 in the low byte, the
// background's in the high byte.
inline constexpr ULONG RopFromMix(ULONG mix) {
    return (static_cast<ULONG>(Rop2ToRop3Table[(mix >> 8) & 0xF]) << 8) | Rop2ToRop3Table[mix & 0xF];
}

// Bit i of a ROP3 is its result for pattern = bit 2, source = bit 1 and
// destination = bit 0 of i: the result depends on an operand when swapping
// the halves that differ in that operand changes the code.
inline constexpr bool Rop3UsesPattern(BYTE r) { return static_cast<BYTE>((r >> 4) | (r << 4)) != r; }
inline constexpr bool Rop3UsesSource(BYTE r) { return static_cast<BYTE>(((r >> 2) & 0x33) | ((r << 2) & 0xCC)) != r; }
inline constexpr bool Rop3UsesDestination(BYTE r) {
    return static_cast<BYTE>(((r >> 1) & 0x55) | ((r << 1) & 0xAA)) != r;
}

enum class ROP3_CLASS {
    Constant,             // 0x00, 0xFF
    DestinationOnly,      // 0xAA
    DestinationInverted,  // 0x55
    Source,               // S, or S and D
    PatternCopy,          // 0x0F, 0xF0
    PatternDestination,   // P and D
    PatternSource,        // P and S, or P, S and D
};

inline constexpr ROP3_CLASS ClassifyRop3(BYTE r) {
    const bool p = Rop3UsesPattern(r);
    const bool s = Rop3UsesSource(r);
    const bool d = Rop3UsesDestination(r);
    if (!p && !s && !d) {
        return ROP3_CLASS::Constant;
    }
    if (!p && !s) {
        return r == 0xAA ? ROP3_CLASS::DestinationOnly : ROP3_CLASS::DestinationInverted;
    }
    if (!p) {
        return ROP3_CLASS::Source;
    }
    if (!s) {
        return d ? ROP3_CLASS::PatternDestination : ROP3_CLASS::PatternCopy;
    }
    return ROP3_CLASS::PatternSource;
}

}  // namespace vdra
