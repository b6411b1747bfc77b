#include "pfm.h"

#include <cstring>

namespace vdra {
namespace {

constexpr std::size_t OFF_PIX_WIDTH = 86;
constexpr std::size_t OFF_FIRST_CHAR = 95;
constexpr std::size_t OFF_LAST_CHAR = 96;
constexpr std::size_t OFF_FACE = 105;
constexpr std::size_t EXT_EXTTEXTMETRIC = 2;
constexpr std::size_t EXT_EXTENT_TABLE = 6;
constexpr std::size_t EXT_DRIVER_INFO = 22;
constexpr std::size_t ETM_KERN_PAIRS = 48;
constexpr std::size_t DRIVERINFO_SELECT_STRING = 8;

std::size_t ReadDword(const BYTE* data, std::size_t offset) {
    DWORD value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

bool Inside(std::size_t offset, std::size_t length, DWORD size) {
    return offset <= size && length <= size - offset;
}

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
    view.chFirst = data[OFF_FIRST_CHAR];
    view.chLast = data[OFF_LAST_CHAR];
    if (view.chLast < view.chFirst) {
        return false;
    }
    USHORT pixWidth;
    std::memcpy(&pixWidth, data + OFF_PIX_WIDTH, sizeof(pixWidth));
    std::size_t characters = static_cast<std::size_t>(view.chLast - view.chFirst) + 1;
    view.offExtension = pixWidth != 0 ? PFM_HEADER_SIZE : PFM_HEADER_SIZE + 2 * (characters + 1);
    if (!Inside(view.offExtension, PFM_EXTENSION_SIZE, size)) {
        return false;
    }
    view.offFace = ReadDword(data, OFF_FACE);
    view.offExtTextMetric = ReadDword(data, view.offExtension + EXT_EXTTEXTMETRIC);
    view.offExtentTable = ReadDword(data, view.offExtension + EXT_EXTENT_TABLE);
    view.offDriverInfo = ReadDword(data, view.offExtension + EXT_DRIVER_INFO);
    if (!StringEndsInside(data, view.offFace, size) || !Inside(view.offExtTextMetric, PFM_EXTTEXTMETRIC_SIZE, size) ||
        !Inside(view.offExtentTable, 2 * characters, size) || !Inside(view.offDriverInfo, PFM_DRIVERINFO_SIZE, size)) {
        return false;
    }
    view.offSelectString = ReadDword(data, view.offDriverInfo + DRIVERINFO_SELECT_STRING);
    if (!StringEndsInside(data, view.offSelectString, size)) {
        return false;
    }
    view.etmKernPairs = PfmShort(view, view.offExtTextMetric + ETM_KERN_PAIRS);
    return view.etmKernPairs >= 0;
}

USHORT PfmWord(const PFM_VIEW& view, std::size_t offset) {
    USHORT value = 0;
    if (Inside(offset, sizeof(value), view.cbData)) {
        std::memcpy(&value, view.pData + offset, sizeof(value));
    }
    return value;
}

SHORT PfmShort(const PFM_VIEW& view, std::size_t offset) {
    return static_cast<SHORT>(PfmWord(view, offset));
}

DWORD PfmDword(const PFM_VIEW& view, std::size_t offset) {
    DWORD value = 0;
    if (Inside(offset, sizeof(value), view.cbData)) {
        std::memcpy(&value, view.pData + offset, sizeof(value));
    }
    return value;
}

const char* PfmFaceName(const PFM_VIEW& view) {
    return reinterpret_cast<const char*>(view.pData + view.offFace);
}

}  // namespace vdra
