// A checked view of a printer-font-metrics record.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace vdra {

inline constexpr std::size_t PFM_HEADER_SIZE = 117;
inline constexpr std::size_t PFM_EXTENSION_SIZE = 30;
inline constexpr std::size_t PFM_EXTTEXTMETRIC_SIZE = 52;
inline constexpr std::size_t PFM_DRIVERINFO_SIZE = 24;
// The IFIMETRICS buffer is sized for a face of this many characters.
inline constexpr std::size_t PFM_MAX_FACE_LENGTH = 111;

// Offsets of the header fields the drivers read. The record is packed, so
// they are read byte-wise, never through a cast.
namespace pfm {
inline constexpr std::size_t dfVertRes = 70;
inline constexpr std::size_t dfHorizRes = 72;
inline constexpr std::size_t dfAscent = 74;
inline constexpr std::size_t dfInternalLeading = 76;
inline constexpr std::size_t dfExternalLeading = 78;
inline constexpr std::size_t dfItalic = 80;
inline constexpr std::size_t dfUnderline = 81;
inline constexpr std::size_t dfStrikeOut = 82;
inline constexpr std::size_t dfWeight = 83;
inline constexpr std::size_t dfCharSet = 85;
inline constexpr std::size_t dfPixWidth = 86;
inline constexpr std::size_t dfPixHeight = 88;
inline constexpr std::size_t dfPitchAndFamily = 90;
inline constexpr std::size_t dfAvgWidth = 91;
inline constexpr std::size_t dfMaxWidth = 93;
inline constexpr std::size_t dfFirstChar = 95;
inline constexpr std::size_t dfLastChar = 96;
inline constexpr std::size_t dfDefaultChar = 97;
inline constexpr std::size_t dfBreakChar = 98;
inline constexpr std::size_t dfFace = 105;
}  // namespace pfm

// The 26 signed words of the record's EXTTEXTMETRIC.
struct EXTTEXTMETRIC {
    SHORT etmSize;
    SHORT etmPointSize;
    SHORT etmOrientation;
    SHORT etmMasterHeight;
    SHORT etmMinScale;
    SHORT etmMaxScale;
    SHORT etmMasterUnits;
    SHORT etmCapHeight;
    SHORT etmXHeight;
    SHORT etmLowerCaseAscent;
    SHORT etmLowerCaseDescent;
    SHORT etmSlant;
    SHORT etmSuperScript;
    SHORT etmSubScript;
    SHORT etmSuperScriptSize;
    SHORT etmSubScriptSize;
    SHORT etmUnderlineOffset;
    SHORT etmUnderlineWidth;
    SHORT etmDoubleUpperUnderlineOffset;
    SHORT etmDoubleLowerUnderlineOffset;
    SHORT etmDoubleUpperUnderlineWidth;
    SHORT etmDoubleLowerUnderlineWidth;
    SHORT etmStrikeOutOffset;
    SHORT etmStrikeOutWidth;
    SHORT etmKernPairs;
    SHORT etmKernTracks;
};
static_assert(sizeof(EXTTEXTMETRIC) == PFM_EXTTEXTMETRIC_SIZE);

struct PFM_VIEW {
    const BYTE* pData;
    DWORD cbData;
    std::size_t offExtension;  // E
    std::size_t offFace;
    std::size_t offExtTextMetric;
    std::size_t offExtentTable;
    std::size_t offDriverInfo;
    std::size_t offSelectString;
    BYTE chFirst;
    BYTE chLast;
    SHORT etmKernPairs;
};

// Checks once, when the record is loaded, everything the readers rely on:
// every offset lies inside the record, the face name (at most 111
// characters) and the select string end inside it, the default and break
// characters lie in the character range, the units per em are positive and
// there are no kerning pairs, since the drivers offer none. False for a bad
// record.
bool OpenPfmRecord(const BYTE* data, DWORD size, PFM_VIEW& view);

// Little-endian fields of the record; a field outside it reads as 0.
BYTE PfmByte(const PFM_VIEW& view, std::size_t offset);
USHORT PfmWord(const PFM_VIEW& view, std::size_t offset);
SHORT PfmShort(const PFM_VIEW& view, std::size_t offset);
DWORD PfmDword(const PFM_VIEW& view, std::size_t offset);
const char* PfmFaceName(const PFM_VIEW& view);
EXTTEXTMETRIC PfmExtTextMetric(const PFM_VIEW& view);
// Entry k of the extent table, k = 0 for chFirst; 0 outside the table.
SHORT PfmExtent(const PFM_VIEW& view, std::size_t k);

}  // namespace vdra
