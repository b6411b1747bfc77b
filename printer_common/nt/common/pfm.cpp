/*
 * Checks a font metrics record once and then serves its fields from a view. OpenPfmRecord follows
 * the offsets stored in the record, from header to extension to the tables behind it, and tests
 * each range before reading through it. The view points into the caller's bytes, so the record
 * must outlive it. The readers can be used once the view's pointer and size are set.
 */
#include "pfm.h"

#include <bit>
#include <cstring>

namespace vdra {
namespace {

// Fields are copied byte for byte into integers, so a big-endian host would get them reversed.
static_assert(std::endian::native == std::endian::little, "the records are read in host order");

constexpr std::size_t EXT_EXTTEXTMETRIC = 2;
constexpr std::size_t EXT_EXTENT_TABLE = 6;
constexpr std::size_t EXT_DRIVER_INFO = 22;
constexpr std::size_t DRIVERINFO_SELECT_STRING = 8;

// Has no range check; the caller must already have proved that four bytes lie at offset.
std::size_t ReadDword(const BYTE* data, std::size_t offset) {
    DWORD value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

// Subtracting instead of adding offset and length keeps a huge offset from wrapping around and
// passing.
bool Inside(std::size_t offset, std::size_t length, DWORD size) { return offset <= size && length <= size - offset; }

// A NUL-terminated string starting inside the record ends inside it.
bool StringEndsInside(const BYTE* data, std::size_t offset, DWORD size) {
    if (offset >= size) {
        return false;
    }
    return std::memchr(data + offset, 0, size - offset) != nullptr;
}

}  // namespace

bool OpenPfmRecord(const BYTE* data, DWORD size, PFM_VIEW& view) {
    if (data == nullptr || size < PFM_HEADER_SIZE) {
        return false;
    }
    std::memset(&view, 0, sizeof(view));
    view.pData = data;
    view.cbData = size;
    view.chFirst = data[pfm::dfFirstChar];
    view.chLast = data[pfm::dfLastChar];
    if (view.chLast < view.chFirst) {
        return false;
    }
    const std::size_t characters = static_cast<std::size_t>(view.chLast - view.chFirst) + 1;
    // Both characters are stored relative to chFirst, so they are compared with the count and not
    // with chLast.
    if (data[pfm::dfDefaultChar] >= characters || data[pfm::dfBreakChar] >= characters) {
        return false;
    }
    const USHORT pixWidth = PfmWord(view, pfm::dfPixWidth);
    // A zero dfPixWidth means that a width table of characters + 1 words precedes the extension.
    // For characters 32 to 255 that is 117 + 2 * 225 = 567.
    view.offExtension = pixWidth != 0 ? PFM_HEADER_SIZE : PFM_HEADER_SIZE + 2 * (characters + 1);
    if (!Inside(view.offExtension, PFM_EXTENSION_SIZE, size)) {
        return false;
    }
    view.offFace = ReadDword(data, pfm::dfFace);
    view.offExtTextMetric = ReadDword(data, view.offExtension + EXT_EXTTEXTMETRIC);
    view.offExtentTable = ReadDword(data, view.offExtension + EXT_EXTENT_TABLE);
    view.offDriverInfo = ReadDword(data, view.offExtension + EXT_DRIVER_INFO);
    if (!StringEndsInside(data, view.offFace, size) || !Inside(view.offExtTextMetric, PFM_EXTTEXTMETRIC_SIZE, size) ||
        !Inside(view.offExtentTable, 2 * characters, size) || !Inside(view.offDriverInfo, PFM_DRIVERINFO_SIZE, size)) {
        return false;
    }
    // strlen relies on the check above having found a NUL inside the record.
    if (std::strlen(PfmFaceName(view)) > PFM_MAX_FACE_LENGTH) {
        return false;
    }
    view.offSelectString = ReadDword(data, view.offDriverInfo + DRIVERINFO_SELECT_STRING);
    if (!StringEndsInside(data, view.offSelectString, size)) {
        return false;
    }
    const EXTTEXTMETRIC etm = PfmExtTextMetric(view);
    view.etmKernPairs = etm.etmKernPairs;
    return etm.etmMasterUnits > 0 && etm.etmKernPairs == 0;
}

BYTE PfmByte(const PFM_VIEW& view, std::size_t offset) { return offset < view.cbData ? view.pData[offset] : BYTE{0}; }

// A word that straddles the end reads as 0 as a whole. The copy also handles odd offsets such as
// dfWeight at 83.
USHORT PfmWord(const PFM_VIEW& view, std::size_t offset) {
    USHORT value = 0;
    if (Inside(offset, sizeof(value), view.cbData)) {
        std::memcpy(&value, view.pData + offset, sizeof(value));
    }
    return value;
}

SHORT PfmShort(const PFM_VIEW& view, std::size_t offset) { return static_cast<SHORT>(PfmWord(view, offset)); }

DWORD PfmDword(const PFM_VIEW& view, std::size_t offset) {
    DWORD value = 0;
    if (Inside(offset, sizeof(value), view.cbData)) {
        std::memcpy(&value, view.pData + offset, sizeof(value));
    }
    return value;
}

// Unchecked, so the view must have passed OpenPfmRecord; the pointer refers to the record itself.
const char* PfmFaceName(const PFM_VIEW& view) { return reinterpret_cast<const char*>(view.pData + view.offFace); }

EXTTEXTMETRIC PfmExtTextMetric(const PFM_VIEW& view) {
    EXTTEXTMETRIC etm{};
    if (Inside(view.offExtTextMetric, sizeof(etm), view.cbData)) {
        std::memcpy(&etm, view.pData + view.offExtTextMetric, sizeof(etm));
    }
    return etm;
}

SHORT PfmExtent(const PFM_VIEW& view, std::size_t k) {
    const std::size_t characters = static_cast<std::size_t>(view.chLast - view.chFirst) + 1;
    // Testing k first also keeps 2 * k from wrapping.
    if (k >= characters) {
        return 0;
    }
    return PfmShort(view, view.offExtentTable + 2 * k);
}

}  // namespace vdra
