// The scalable soft-font header: the format-16 descriptor, the PANOSE and
// global TrueType segments, and the checksum over them.
#include <algorithm>
#include <cstring>

#include "pcl_write.h"
#include "softfont_cache.h"

namespace vdra::pcl5e {
namespace {

// ---- Descriptor fields (offsets in the 72 bytes) ------------------------------------
constexpr ULONG kChecksumFrom = 64;
constexpr USHORT kCellHeight = 2723;
constexpr USHORT kSymbolSet19U = 629;
constexpr BYTE kWidthType = 0xE1;
constexpr BYTE kTypeface = 100;
constexpr USHORT kLastCode = 0xFFFF;
constexpr BYTE kScalingTrueType = 1;
constexpr BYTE kFontTypeUnicode = 3;
constexpr BYTE kHeaderFormat = 16;
constexpr BYTE kProportional = 1;
constexpr std::size_t kFontNameSize = 16;

// The bytes around the segments: "PA", its size, the PANOSE bytes; "GT"
// and its size; the null segment; the reserved and checksum bytes.
constexpr ULONG kPanoseSegment = 2 + 4 + 10;
constexpr BYTE kNullSegment[6] = {0xFF, 0xFF, 0, 0, 0, 0};
constexpr ULONG kHeaderExtra = TRUETYPE_DESCRIPTOR_SIZE + kPanoseSegment + 6 + sizeof(kNullSegment) + 2;
static_assert(kHeaderExtra == 102);

// usWidthClass 1 .. 9 to the PCL width code; other classes are normal (0).
constexpr BYTE kWidthMap[10] = {0, 3, 2, 1, 1, 0, 6, 6, 7, 7};

// usWinWeight 100 .. 900 (in hundreds) to the PCL stroke weight.
constexpr signed char kWeightMap[10] = {0, -5, -4, -3, 0, 0, 2, 3, 4, 6};

constexpr USHORT kStructureOutlined = 1;
constexpr USHORT kStructureNegative = 16;
constexpr USHORT kStructureSolid = 31;

void PutBe16(BYTE* p, ULONG value) {
    p[0] = static_cast<BYTE>(value >> 8);
    p[1] = static_cast<BYTE>(value);
}

// What goes out after the font header command, with the running sum the
// checksum closes.
struct HeaderSink {
    PDEV* pdev;
    ULONG sum;
};

BOOL Send(void* context, const BYTE* bytes, DWORD count) {
    auto* sink = static_cast<HeaderSink*>(context);
    for (DWORD i = 0; i < count; ++i) {
        sink->sum += bytes[i];
    }
    return PCL_Write(sink->pdev, bytes, count);
}

}  // namespace

USHORT TrueTypeStyle(USHORT fsSelection, bool hasWidthClass, USHORT usWidthClass) {
    if (!hasWidthClass) {
        return 0;
    }
    const USHORT posture = (fsSelection & FM_SEL_ITALIC) != 0 ? 1 : 0;
    const USHORT width = usWidthClass < 10 ? kWidthMap[usWidthClass] : 0;
    USHORT structure = kStructureSolid;
    if ((fsSelection & FM_SEL_OUTLINED) != 0) {
        structure = kStructureOutlined;
    } else if ((fsSelection & FM_SEL_NEGATIVE) != 0) {
        structure = kStructureNegative;
    }
    return static_cast<USHORT>(structure * 32 + width * 4 + posture);
}

BYTE TrueTypeStrokeWeight(USHORT usWinWeight) {
    // Other weights: the nearest hundred within 100 .. 900.
    const int hundreds = std::clamp((usWinWeight + 50) / 100, 1, 9);
    return static_cast<BYTE>(kWeightMap[hundreds]);
}

BOOL SendTrueTypeFontHeader(PDEV* pdev, FONTOBJ* pfo, IFIMETRICS* pifi, const char* faceName) {
    if (pdev == nullptr || pifi == nullptr) {
        return FALSE;
    }
    const FONT_VIEW file = TrueTypeFontView(pfo);
    ULONG directory = 0;
    if (!FindMemberDirectory(file, faceName, FALSE, directory)) {
        return FALSE;
    }
    // Cell width in font units, from 'hhea'; without one, the font box.
    USHORT cellWidth = 0;
    FONT_TABLE hhea{};
    if (FindTable(file, directory, "hhea", "HHEA", hhea) && hhea.length >= 16) {
        USHORT advanceMax = 0;
        USHORT minLeft = 0;
        USHORT minRight = 0;
        file.Be16(std::uint64_t{hhea.offset} + 10, advanceMax);
        file.Be16(std::uint64_t{hhea.offset} + 12, minLeft);
        file.Be16(std::uint64_t{hhea.offset} + 14, minRight);
        cellWidth = static_cast<USHORT>(advanceMax - minLeft - minRight);
    } else {
        const LONG box = pifi->rclFontBox.right - pifi->rclFontBox.left;
        cellWidth = static_cast<USHORT>(box > 0 && box <= 0xFFFF ? box : static_cast<USHORT>(pifi->fwdUnitsPerEm));
    }
    FONT_TABLE os2{};
    USHORT widthClass = 0;
    const bool hasOs2 = FindTable(file, directory, "os/2", "OS/2", os2) && os2.length >= 8 &&
                        file.Be16(std::uint64_t{os2.offset} + 6, widthClass);
    const USHORT style = TrueTypeStyle(pifi->fsSelection, hasOs2, widthClass);

    BYTE d[TRUETYPE_DESCRIPTOR_SIZE] = {};
    PutBe16(d + 0, TRUETYPE_DESCRIPTOR_SIZE);
    d[2] = kHeaderFormat;
    d[3] = kFontTypeUnicode;
    d[4] = static_cast<BYTE>(style >> 8);
    PutBe16(d + 8, cellWidth);
    PutBe16(d + 10, kCellHeight);
    d[13] = kProportional;
    PutBe16(d + 14, kSymbolSet19U);
    PutBe16(d + 16, static_cast<USHORT>(pifi->fwdAveCharWidth));
    PutBe16(d + 20, static_cast<USHORT>(pifi->fwdXHeight));
    d[22] = kWidthType;
    d[23] = static_cast<BYTE>(style & 0xFF);
    d[24] = TrueTypeStrokeWeight(pifi->usWinWeight);
    d[25] = kTypeface;
    PutBe16(d + 32, static_cast<USHORT>(pifi->fwdUnitsPerEm));
    PutBe16(d + 34, static_cast<USHORT>(pifi->fwdAveCharWidth));
    PutBe16(d + 38, kLastCode);
    if (faceName != nullptr) {
        std::memcpy(d + 48, faceName, strnlen(faceName, kFontNameSize));
    }
    PutBe16(d + 64, static_cast<USHORT>(pifi->fwdUnitsPerEm));
    d[70] = kScalingTrueType;
    return SendTrueTypeGlobalData(pdev, pifi, pfo, d, faceName);
}

BOOL SendTrueTypeGlobalData(PDEV* pdev, IFIMETRICS* pifi, FONTOBJ* pfo, const BYTE* descriptor, const char* faceName) {
    if (pdev == nullptr || pifi == nullptr || descriptor == nullptr) {
        return FALSE;
    }
    const FONT_VIEW file = TrueTypeFontView(pfo);
    GLOBAL_TRUETYPE_DATA data{};
    if (!PrepareGlobalTrueTypeData(file, faceName, FALSE, kHeaderExtra, data)) {
        return FALSE;
    }
    HeaderSink sink{pdev, 0};
    BYTE panose[kPanoseSegment] = {'P', 'A', 0, 0, 0, 10};
    std::memcpy(panose + 6, &pifi->panose, 10);
    BYTE global[6] = {'G', 'T'};
    global[2] = static_cast<BYTE>(data.size >> 24);
    global[3] = static_cast<BYTE>(data.size >> 16);
    global[4] = static_cast<BYTE>(data.size >> 8);
    global[5] = static_cast<BYTE>(data.size);
    const BYTE reserved = 0;
    bool ok = PCL_WriteCommand(pdev, "\x1b)s%uW", kHeaderExtra + data.size) != FALSE &&
              PCL_Write(pdev, descriptor, kChecksumFrom) != FALSE &&
              Send(&sink, descriptor + kChecksumFrom, TRUETYPE_DESCRIPTOR_SIZE - kChecksumFrom) != FALSE &&
              Send(&sink, panose, sizeof(panose)) != FALSE && Send(&sink, global, sizeof(global)) != FALSE &&
              WriteGlobalTrueTypeData(file, data, &Send, &sink) &&
              Send(&sink, kNullSegment, sizeof(kNullSegment)) != FALSE && Send(&sink, &reserved, 1) != FALSE;
    if (ok) {
        const BYTE checksum = static_cast<BYTE>((256 - sink.sum % 256) % 256);
        ok = PCL_Write(pdev, &checksum, 1) != FALSE;
    }
    ReleaseGlobalTrueTypeData(data);
    return ok ? TRUE : FALSE;
}

}  // namespace vdra::pcl5e
