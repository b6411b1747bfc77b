// A checked view of a printer-font-metrics record.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace vdra {

inline constexpr std::size_t PFM_HEADER_SIZE = 117;
inline constexpr std::size_t PFM_EXTENSION_SIZE = 30;
inline constexpr std::size_t PFM_EXTTEXTMETRIC_SIZE = 52;
inline constexpr std::size_t PFM_DRIVERINFO_SIZE = 24;

struct PFM_VIEW {
    const BYTE* pData;
    DWORD cbData;
    std::size_t offExtension;      // E
    std::size_t offFace;
    std::size_t offExtTextMetric;
    std::size_t offExtentTable;
    std::size_t offDriverInfo;
    std::size_t offSelectString;
    BYTE chFirst;
    BYTE chLast;
    SHORT etmKernPairs;
};

// Checks that every offset lies inside the record, the names and the select
// string end inside it, and the counts are in range. False for a bad record.
bool OpenPfmRecord(const BYTE* data, DWORD size, PFM_VIEW& view);

// Little-endian fields of the record; the view has checked the offsets.
USHORT PfmWord(const PFM_VIEW& view, std::size_t offset);
SHORT PfmShort(const PFM_VIEW& view, std::size_t offset);
DWORD PfmDword(const PFM_VIEW& view, std::size_t offset);
const char* PfmFaceName(const PFM_VIEW& view);

}  // namespace vdra
