// Reads every resident-font metric record with a reader of its own, written from the
// PFM layout and independent of the generator, and checks it against the font table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "printer_common/nt/common/font_metric_resources.h"

namespace {

using vdra::FONT_METRIC_RESOURCE;
using vdra::gFontMetricResources;
using vdra::NUM_FONT_METRIC_RESOURCES;

// The last header field is a four-byte value at offset 113, so the fixed part ends at 117.
constexpr std::size_t kHeaderBytes = 117;
// One 16-bit size followed by seven 32-bit values: 2 + 7 * 4 = 30.
constexpr std::size_t kExtensionBytes = 30;
constexpr std::size_t kEtmBytes = 52;
constexpr std::size_t kDriverInfoBytes = 24;
constexpr int kExtentCount = 224;  // codes 32..255
// A proportional font has a width table between header and extension, with one entry more than
// there are codes: 117 + 2 * 225 = 567. A fixed-pitch font has none, and its extension starts at
// 117.
constexpr std::size_t kProportionalExtension = kHeaderBytes + 2 * (kExtentCount + 1);
// This is an array and not a pointer, so that sizeof counts the text with its terminating zero.
// The layout test relies on that.
constexpr char kDeviceName[] = "PCL / HP Laserjet";
// The two tails follow the 'T' of the select prefix in the stored string. HEIGHT and PITCH stand
// there as literal text, not as numbers, and both words contain a 'T' of their own.
constexpr char kProportionalTail[] = "\x1b(s#HEIGHTV";
constexpr char kFixedTail[] = "\x1b(s#PITCHH";

// The families occupy the high four bits of the pitch-and-family byte. The low bit is left free
// for the proportional flag, which the header test adds.
enum Family : int {
    kRoman = 0x10,
    kSwiss = 0x20,
    kModern = 0x30,
    kScript = 0x40,
    kDecorative = 0x50,
};

struct ExpectedFont {
    // Counted from 1; the resource of a font is found at index number - 1.
    int number;
    const char* face;
    const char* select;  // up to and including its 'T'
    // Given in the design units of the font's metric group, so 600 and 5291 are not on the same
    // scale.
    int pitch;           // 0 for proportional fonts
    int weight;
    bool italic;
    int family;
    // The value 2 is the Windows symbol character set. It also decides the driver-info flags
    // expected further down.
    int charset;
};

// Names the font in failure messages instead of dumping its bytes.
void PrintTo(const ExpectedFont& font, std::ostream* os) { *os << "font " << font.number << " (" << font.face << ")"; }

// In PCL terms "\x1b(19U" picks the symbol set, and in "\x1b(s1p0s3b16602T" the values are spacing
// (1 proportional, 0 fixed), style, stroke weight and typeface. The weight column cannot be worked
// out from the stroke weight: font 3 has 4b with weight 400, font 5 has 3b with weight 700.
constexpr ExpectedFont kFonts[] = {
    {1, "Coronet", "\x1b(19U\x1b(s1p1s0b4116T", 0, 400, false, kDecorative, 0},
    {2, "Antique Olive", "\x1b(19U\x1b(s1p0s0b4168T", 0, 400, false, kSwiss, 0},
    {3, "Albertus Extra Bold", "\x1b(19U\x1b(s1p0s4b4362T", 0, 400, false, kSwiss, 0},
    {4, "Albertus Medium", "\x1b(19U\x1b(s1p0s1b4362T", 0, 400, false, kSwiss, 0},
    {5, "Antique Olive Bold", "\x1b(19U\x1b(s1p0s3b4168T", 0, 700, false, kSwiss, 0},
    {6, "Antique Olive Italic", "\x1b(19U\x1b(s1p1s0b4168T", 0, 400, true, kSwiss, 0},
    {7, "Arial", "\x1b(19U\x1b(s1p0s0b16602T", 0, 400, false, kSwiss, 0},
    {8, "Arial Bold", "\x1b(19U\x1b(s1p0s3b16602T", 0, 700, false, kSwiss, 0},
    {9, "Arial Bold Italic", "\x1b(19U\x1b(s1p1s3b16602T", 0, 700, true, kSwiss, 0},
    {10, "Arial Italic", "\x1b(19U\x1b(s1p1s0b16602T", 0, 400, true, kSwiss, 0},
    {11, "AvantGarde-Book", "\x1b(19U\x1b(s1p0s0b24607T", 0, 400, false, kSwiss, 0},
    {12, "AvantGarde-BookOblique", "\x1b(19U\x1b(s1p1s0b24607T", 0, 400, true, kSwiss, 0},
    {13, "AvantGarde-Demi", "\x1b(19U\x1b(s1p0s2b24607T", 0, 700, false, kSwiss, 0},
    {14, "AvantGarde-DemiOblique", "\x1b(19U\x1b(s1p1s2b24607T", 0, 700, true, kSwiss, 0},
    {15, "Bookman-Demi", "\x1b(19U\x1b(s1p0s2b24623T", 0, 700, false, kRoman, 0},
    {16, "Bookman-DemiItalic", "\x1b(19U\x1b(s1p1s2b24623T", 0, 700, true, kRoman, 0},
    {17, "Bookman-Light", "\x1b(19U\x1b(s1p0s-b24623T", 0, 400, false, kRoman, 0},
    {18, "Bookman-LightItalic", "\x1b(19U\x1b(s1p1s-b24623T", 0, 400, true, kRoman, 0},
    {19, "CG Omega", "\x1b(19U\x1b(s1p0s0b4113T", 0, 400, false, kSwiss, 0},
    {20, "CG Omega Bold", "\x1b(19U\x1b(s1p0s3b4113T", 0, 700, false, kSwiss, 0},
    {21, "CG Omega Bold Italic", "\x1b(19U\x1b(s1p1s3b4113T", 0, 700, true, kSwiss, 0},
    {22, "CG Omega Italic", "\x1b(19U\x1b(s1p1s0b4113T", 0, 400, true, kSwiss, 0},
    {23, "CG Times", "\x1b(19U\x1b(s1p0s0b4101T", 0, 400, false, kRoman, 0},
    {24, "CG Times Bold", "\x1b(19U\x1b(s1p0s3b4101T", 0, 700, false, kRoman, 0},
    {25, "CG Times Bold Italic", "\x1b(19U\x1b(s1p1s3b4101T", 0, 700, true, kRoman, 0},
    {26, "CG Times Italic", "\x1b(19U\x1b(s1p1s0b4101T", 0, 400, true, kRoman, 0},
    {27, "Clarendon Condensed Bold", "\x1b(19U\x1b(s1p4s3b4140T", 0, 700, false, kRoman, 0},
    {28, "Courier", "\x1b(19U\x1b(s0p0s0b4099T", 5291, 400, false, kModern, 0},
    {29, "Courier Bold", "\x1b(19U\x1b(s0p0s3b4099T", 5291, 700, false, kModern, 0},
    {30, "Courier Bold Italic", "\x1b(19U\x1b(s0p1s3b4099T", 5291, 700, true, kModern, 0},
    {31, "Courier Italic", "\x1b(19U\x1b(s0p1s0b4099T", 5291, 400, true, kModern, 0},
    {32, "Courier-Bold", "\x1b(19U\x1b(s0p0s3b24579T", 600, 700, false, kModern, 0},
    {33, "Courier-BoldOblique", "\x1b(19U\x1b(s0p1s3b24579T", 600, 700, true, kModern, 0},
    {34, "Courier-Oblique", "\x1b(19U\x1b(s0p1s0b24579T", 600, 400, true, kModern, 0},
    {35, "Garamond Antiqua", "\x1b(19U\x1b(s1p0s0b4197T", 0, 400, false, kRoman, 0},
    {36, "Garamond Halbfett", "\x1b(19U\x1b(s1p0s3b4197T", 0, 700, false, kRoman, 0},
    {37, "Garamond Kursiv", "\x1b(19U\x1b(s1p1s0b4197T", 0, 400, true, kRoman, 0},
    {38, "Garamond Kursiv Halbfett", "\x1b(19U\x1b(s1p1s3b4197T", 0, 700, true, kRoman, 0},
    {39, "Helvetica", "\x1b(19U\x1b(s1p0s0b24580T", 0, 400, false, kSwiss, 0},
    {40, "Helvetica-Bold", "\x1b(19U\x1b(s1p0s3b24580T", 0, 700, false, kSwiss, 0},
    {41, "Helvetica-BoldOblique", "\x1b(19U\x1b(s1p1s3b24580T", 0, 700, true, kSwiss, 0},
    {42, "Helvetica-Narrow", "\x1b(19U\x1b(s1p4s0b24580T", 0, 400, false, kSwiss, 0},
    {43, "Helvetica-Narrow-Bold", "\x1b(19U\x1b(s1p4s3b24580T", 0, 700, false, kSwiss, 0},
    {44, "Helvetica-Narrow-BoldOblique", "\x1b(19U\x1b(s1p5s3b24580T", 0, 700, true, kSwiss, 0},
    {45, "Helvetica-Narrow-Oblique", "\x1b(19U\x1b(s1p5s0b24580T", 0, 400, true, kSwiss, 0},
    {46, "Helvetica-Oblique", "\x1b(19U\x1b(s1p1s0b24580T", 0, 400, true, kSwiss, 0},
    {47, "Letter Gothic", "\x1b(19U\x1b(s0p0s0b4102T", 4409, 400, false, kModern, 0},
    {48, "Letter Gothic Bold", "\x1b(19U\x1b(s0p0s3b4102T", 4409, 700, false, kModern, 0},
    {49, "Letter Gothic Italic", "\x1b(19U\x1b(s0p1s0b4102T", 4409, 400, true, kModern, 0},
    {50, "Marigold", "\x1b(19U\x1b(s1p0s0b4297T", 0, 400, false, kScript, 0},
    {51, "NewCenturySchlbk-Bold", "\x1b(19U\x1b(s1p0s3b24703T", 0, 700, false, kRoman, 0},
    {52, "NewCenturySchlbk-BoldItalic", "\x1b(19U\x1b(s1p1s3b24703T", 0, 700, true, kRoman, 0},
    {53, "NewCenturySchlbk-Italic", "\x1b(19U\x1b(s1p1s0b24703T", 0, 400, true, kRoman, 0},
    {54, "NewCenturySchlbk-Roman", "\x1b(19U\x1b(s1p0s0b24703T", 0, 400, false, kRoman, 0},
    {55, "Palatino-Bold", "\x1b(19U\x1b(s1p0s3b24591T", 0, 700, false, kRoman, 0},
    {56, "Palatino-BoldItalic", "\x1b(19U\x1b(s1p1s3b24591T", 0, 700, true, kRoman, 0},
    {57, "Palatino-Italic", "\x1b(19U\x1b(s1p1s0b24591T", 0, 400, true, kRoman, 0},
    {58, "Palatino-Roman", "\x1b(19U\x1b(s1p0s0b24591T", 0, 400, false, kRoman, 0},
    {59, "Symbol", "\x1b(19M\x1b(s1p0s0b16686T", 0, 400, false, kRoman, 2},
    {60, "Times New Roman", "\x1b(19U\x1b(s1p0s0b16901T", 0, 400, false, kRoman, 0},
    {61, "Times New Roman Bold", "\x1b(19U\x1b(s1p0s3b16901T", 0, 700, false, kRoman, 0},
    {62, "Times New Roman Bold Italic", "\x1b(19U\x1b(s1p1s3b16901T", 0, 700, true, kRoman, 0},
    {63, "Times New Roman Italic", "\x1b(19U\x1b(s1p1s0b16901T", 0, 400, true, kRoman, 0},
    {64, "Times-Bold", "\x1b(19U\x1b(s1p0s3b25093T", 0, 700, false, kRoman, 0},
    {65, "Times-BoldItalic", "\x1b(19U\x1b(s1p1s3b25093T", 0, 700, true, kRoman, 0},
    {66, "Times-Italic", "\x1b(19U\x1b(s1p1s0b25093T", 0, 400, true, kRoman, 0},
    {67, "Times-Roman", "\x1b(19U\x1b(s1p0s0b25093T", 0, 400, false, kRoman, 0},
    {68, "Univers Bold", "\x1b(19U\x1b(s1p0s3b4148T", 0, 700, false, kSwiss, 0},
    {69, "Univers Bold Italic", "\x1b(19U\x1b(s1p1s3b4148T", 0, 700, true, kSwiss, 0},
    {70, "Univers Condensed Bold", "\x1b(19U\x1b(s1p4s3b4148T", 0, 700, false, kSwiss, 0},
    {71, "Univers Condensed Bold Italic", "\x1b(19U\x1b(s1p5s3b4148T", 0, 700, true, kSwiss, 0},
    {72, "Univers Condensed Medium", "\x1b(19U\x1b(s1p4s0b4148T", 0, 400, false, kSwiss, 0},
    {73, "Univers Condensed Medium Italic", "\x1b(19U\x1b(s1p5s0b4148T", 0, 400, true, kSwiss, 0},
    {74, "Univers Medium", "\x1b(19U\x1b(s1p0s0b4148T", 0, 400, false, kSwiss, 0},
    {75, "Univers Medium Italic", "\x1b(19U\x1b(s1p1s0b4148T", 0, 400, true, kSwiss, 0},
    {76, "Wingdings", "\x1b(579L\x1b(s1p0s0b31402T", 0, 400, false, kDecorative, 2},
    {77, "ZapfChancery-MediumItalic", "\x1b(19U\x1b(s1p1s0b45099T", 0, 400, true, kSwiss, 0},
    {78, "ZapfDingbats", "\x1b(14L\x1b(s1p0s0b45101T", 0, 400, false, kDecorative, 2},
};
// A resource added without a row here, or the reverse, stops the build.
static_assert(std::size(kFonts) == NUM_FONT_METRIC_RESOURCES);

// The tests index the resources by number, while GroupOf works on ranges of numbers. A row out of
// place would compare one font with the record of another, so the order is proved when compiling.
constexpr bool NumberedInOrder() {
    for (int i = 0; i < NUM_FONT_METRIC_RESOURCES; ++i) {
        if (kFonts[i].number != i + 1) {
            return false;
        }
    }
    return true;
}
static_assert(NumberedInOrder());

// The values that are shared by all fonts designed on the same scale. In each group pointSize is
// twenty times points: 250 * 20 = 5000 and 72 * 20 = 1440.
struct MetricGroup {
    int points;
    int resolution;
    int pointSize;
    int units;
};

// The ranges follow the numbering of kFonts, so inserting a font shifts them. Courier, 28, lies in
// 19 to 31 and gets 8782 units; Helvetica, 39, matches no range and falls through to 1000.
MetricGroup GroupOf(int font) {
    // Both ends belong to the range.
    auto in = [font](int first, int last) { return font >= first && font <= last; };
    // The fonts listed here are those whose select string has a four-digit typeface number, which
    // gives a way to check the ranges against the table.
    if (in(1, 6) || in(19, 31) || in(35, 38) || in(47, 50) || in(68, 75)) {
        return {250, 2540, 5000, 8782};
    }
    if (in(7, 10) || in(59, 63) || font == 76) {
        return {72, 2048, 1440, 2048};
    }
    return {72, 1000, 1440, 1000};
}

// The order is the layout of the record: the field with index i is the signed 16-bit value at byte
// 2 * i, so kEtmCapHeight, index 7, is read from byte 14. Fields that no test reads must stay in
// place, or all later ones shift.
enum EtmField {
    kEtmSize,
    kEtmPointSize,
    kEtmOrientation,
    kEtmMasterHeight,
    kEtmMinScale,
    kEtmMaxScale,
    kEtmMasterUnits,
    kEtmCapHeight,
    kEtmXHeight,
    kEtmLowerCaseAscent,
    kEtmLowerCaseDescent,
    kEtmSlant,
    kEtmSuperScript,
    kEtmSubScript,
    kEtmSuperScriptSize,
    kEtmSubScriptSize,
    kEtmUnderlineOffset,
    kEtmUnderlineWidth,
    kEtmDoubleUpperUnderlineOffset,
    kEtmDoubleLowerUnderlineOffset,
    kEtmDoubleUpperUnderlineWidth,
    kEtmDoubleLowerUnderlineWidth,
    kEtmStrikeOutOffset,
    kEtmStrikeOutWidth,
    kEtmKernPairs,
    kEtmKernTracks,
    kEtmFieldCount,
};
// The 26 fields of two bytes make 52. A field lost or doubled in the list fails here, but two
// fields swapped would not.
static_assert(kEtmFieldCount * 2 == kEtmBytes);

// Little-endian reads that refuse to leave the record; the first refusal is kept.
class Reader {
public:
    // The reader keeps a view and copies nothing, so the bytes must outlive it.
    explicit Reader(std::span<const unsigned char> data) : data_(data) {}

    bool Has(std::size_t offset, std::size_t size) const {
        return offset <= data_.size() && size <= data_.size() - offset;
    }
    std::uint8_t U8(std::size_t offset) { return Take(offset, 1) ? data_[offset] : 0; }
    std::uint16_t U16(std::size_t offset) {
        if (!Take(offset, 2)) {
            return 0;
        }
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::int16_t S16(std::size_t offset) { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) {
        return static_cast<std::uint32_t>(U16(offset)) | static_cast<std::uint32_t>(U16(offset + 2)) << 16;
    }
    // A zero-terminated string that ends inside the record.
    std::string String(std::size_t offset) {
        for (std::size_t end = offset; Has(end, 1); ++end) {
            if (data_[end] == 0) {
                return std::string(data_.begin() + static_cast<std::ptrdiff_t>(offset),
                                   data_.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
        Fail(offset, 1);
        return {};
    }
    const std::string& Error() const { return error_; }

private:
    bool Take(std::size_t offset, std::size_t size) {
        if (Has(offset, size)) {
            return true;
        }
        Fail(offset, size);
        return false;
    }
    void Fail(std::size_t offset, std::size_t size) {
        if (error_.empty()) {
            error_ = "read of " + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                     " leaves the record of " + std::to_string(data_.size()) + " bytes";
        }
    }

    std::span<const unsigned char> data_;
    std::string error_;
};

// A decoded copy of one record that holds no pointers into it. Offsets are kept beside the parts
// they lead to, because the layout test compares the offsets and the other tests the contents.
struct Pfm {
    std::uint16_t version;
    std::uint32_t size;
    std::array<std::uint8_t, 60> vendor;
    std::uint16_t type;
    std::uint16_t points;
    std::uint16_t vertRes;
    std::uint16_t horizRes;
    std::int16_t ascent;
    std::int16_t internalLeading;
    std::int16_t externalLeading;
    std::uint8_t italic;
    std::uint8_t underline;
    std::uint8_t strikeOut;
    std::uint16_t weight;
    std::uint8_t charSet;
    // Zero marks a proportional font; any other value is the advance shared by all codes. This
    // field alone decides whether the width table is present.
    std::uint16_t pixWidth;
    std::uint16_t pixHeight;
    std::uint8_t pitchAndFamily;
    std::uint16_t avgWidth;
    std::uint16_t maxWidth;
    std::uint8_t firstChar;
    std::uint8_t lastChar;
    std::uint8_t defaultChar;
    std::uint8_t breakChar;
    std::uint16_t widthBytes;
    std::uint32_t device;
    std::uint32_t face;
    std::uint32_t bitsPointer;
    std::uint32_t bitsOffset;
    // One entry per code plus a closing one; left empty for fixed-pitch fonts.
    std::vector<std::uint16_t> widthTable;  // proportional fonts only

    // Worked out by the parser and not stored in the record: it is the place where the extension
    // must start, given the pixWidth that was read.
    std::size_t extension;
    std::uint16_t sizeFields;
    // This and the offsets after it count from the start of the record, not from the extension.
    std::uint32_t extMetricsOffset;
    std::uint32_t extentTable;
    std::uint32_t originTable;
    std::uint32_t pairKernTable;
    std::uint32_t trackKernTable;
    std::uint32_t driverInfo;
    std::uint32_t reserved;

    std::string deviceName;
    std::string faceName;
    std::array<std::int16_t, kEtmFieldCount> etm;
    // Filled for fixed-pitch and proportional fonts alike, one entry for each code from firstChar
    // to lastChar.
    std::vector<std::uint16_t> extents;

    std::uint16_t driverInfoSize;
    std::uint16_t driverInfoVersion;
    // The bytes between the version and selectOffset, kept so that a test can require them to be
    // zero. The same goes for driverInfoTail.
    std::array<std::uint8_t, 4> driverInfoGap;
    std::uint32_t selectOffset;
    std::uint16_t driverInfoFlags;
    std::array<std::uint8_t, 10> driverInfoTail;
    std::string select;
};

// Parsing goes from the fixed header through the optional width table to the extension, and from
// there along the offsets it holds. On failure the result is empty and *error says why; on success
// *error is left alone. Values are only decoded here, and whether they are the right ones is left
// to the tests.
std::optional<Pfm> ParsePfm(const FONT_METRIC_RESOURCE& resource, std::string* error) {
    if (resource.pData == nullptr) {
        *error = "no data";
        return std::nullopt;
    }
    Reader r({resource.pData, resource.cbData});
    // The braces zero all plain fields, so nothing is left undefined whichever branch is taken.
    Pfm p{};
    p.version = r.U16(0);
    p.size = r.U32(2);
    // The 60 vendor bytes fill offsets 6 to 65, and the next field starts at 66.
    for (std::size_t i = 0; i < p.vendor.size(); ++i) {
        p.vendor[i] = r.U8(6 + i);
    }
    p.type = r.U16(66);
    p.points = r.U16(68);
    p.vertRes = r.U16(70);
    p.horizRes = r.U16(72);
    p.ascent = r.S16(74);
    p.internalLeading = r.S16(76);
    p.externalLeading = r.S16(78);
    p.italic = r.U8(80);
    p.underline = r.U8(81);
    p.strikeOut = r.U8(82);
    p.weight = r.U16(83);
    p.charSet = r.U8(85);
    p.pixWidth = r.U16(86);
    p.pixHeight = r.U16(88);
    p.pitchAndFamily = r.U8(90);
    p.avgWidth = r.U16(91);
    p.maxWidth = r.U16(93);
    p.firstChar = r.U8(95);
    p.lastChar = r.U8(96);
    p.defaultChar = r.U8(97);
    p.breakChar = r.U8(98);
    p.widthBytes = r.U16(99);
    p.device = r.U32(101);
    p.face = r.U32(105);
    p.bitsPointer = r.U32(109);
    p.bitsOffset = r.U32(113);
    // The header is checked before going on, because the character range and pixWidth from it set
    // the lengths and positions of everything that follows.
    if (!r.Error().empty()) {
        *error = r.Error();
        return std::nullopt;
    }
    // Without this test the count below could wrap. A difference of -2 plus 1u is 4294967295, and
    // the loops would run that many times.
    if (p.lastChar < p.firstChar) {
        *error = "dfLastChar below dfFirstChar";
        return std::nullopt;
    }
    // Both ends are included: codes 32 to 255 give 224. Since both are bytes, the count cannot
    // exceed 256, which bounds the loops even if an offset is wild.
    const std::size_t count = p.lastChar - p.firstChar + 1u;

    p.extension = kHeaderBytes;
    // With 224 codes the table takes 2 * 225 = 450 bytes and moves the extension from 117 to 567.
    if (p.pixWidth == 0) {
        p.extension += 2 * (count + 1);
        for (std::size_t i = 0; i < count + 1; ++i) {
            p.widthTable.push_back(r.U16(kHeaderBytes + 2 * i));
        }
    }
    // The extension and the parts behind it are read without a check after each step. Refused
    // reads give zeros, and the one check at the end drops the whole result.
    const std::size_t e = p.extension;
    p.sizeFields = r.U16(e);
    p.extMetricsOffset = r.U32(e + 2);
    p.extentTable = r.U32(e + 6);
    p.originTable = r.U32(e + 10);
    p.pairKernTable = r.U32(e + 14);
    p.trackKernTable = r.U32(e + 18);
    p.driverInfo = r.U32(e + 22);
    p.reserved = r.U32(e + 26);

    // From here on the stored offsets are followed, wherever they lead inside the record. That
    // they lead to the expected places is checked by PartsFollowOneAnotherWithoutGaps.
    p.deviceName = r.String(p.device);
    p.faceName = r.String(p.face);
    for (std::size_t i = 0; i < p.etm.size(); ++i) {
        p.etm[i] = r.S16(p.extMetricsOffset + 2 * i);
    }
    for (std::size_t i = 0; i < count; ++i) {
        p.extents.push_back(r.U16(p.extentTable + 2 * i));
    }
    // The driver info has no fixed place either; its fields lie at 0, 2, 4, 8, 12 and 14 from this
    // offset and end at 24.
    const std::size_t di = p.driverInfo;
    p.driverInfoSize = r.U16(di);
    p.driverInfoVersion = r.U16(di + 2);
    for (std::size_t i = 0; i < p.driverInfoGap.size(); ++i) {
        p.driverInfoGap[i] = r.U8(di + 4 + i);
    }
    p.selectOffset = r.U32(di + 8);
    p.driverInfoFlags = r.U16(di + 12);
    for (std::size_t i = 0; i < p.driverInfoTail.size(); ++i) {
        p.driverInfoTail[i] = r.U8(di + 14 + i);
    }
    // selectOffset again counts from the start of the record and not from the driver info that
    // contains it.
    p.select = r.String(p.selectOffset);
    if (!r.Error().empty()) {
        *error = r.Error();
        return std::nullopt;
    }
    return p;
}

class FontRecord : public ::testing::TestWithParam<ExpectedFont> {
protected:
    void SetUp() override {
        const ExpectedFont& font = GetParam();
        // Only the pointer and the length are copied; the bytes stay where the resource table has
        // them.
        resource_ = gFontMetricResources[font.number - 1];
        std::string error;
        parsed_ = ParsePfm(resource_, &error);
        // A failed parse ends the case here, which is why the tests may dereference parsed_
        // without asking again.
        ASSERT_TRUE(parsed_.has_value()) << "font " << font.number << ": " << error;
    }

    FONT_METRIC_RESOURCE resource_{};
    std::optional<Pfm> parsed_;
};

// Each offset is compared with the end of the part before it, so an overlap or a hole shows at the
// spot where it begins. For Courier the extension is at 117, the device name at 147, the face at
// 165, the metrics at 173, the extents at 225, the driver info at 673 and the select string at
// 697.
TEST_P(FontRecord, PartsFollowOneAnotherWithoutGaps) {
    const ExpectedFont& font = GetParam();
    const Pfm& p = *parsed_;
    EXPECT_EQ(p.size, resource_.cbData);
    // The parser placed the extension by the pixWidth in the record; here the place is compared
    // with what the pitch in kFonts calls for.
    EXPECT_EQ(p.extension, font.pitch == 0 ? kProportionalExtension : kHeaderBytes);
    EXPECT_EQ(p.sizeFields, kExtensionBytes);
    EXPECT_EQ(p.device, p.extension + kExtensionBytes);
    EXPECT_EQ(p.deviceName, kDeviceName);
    // sizeof already includes the terminating zero, while the face name, a std::string, needs the
    // + 1 on the next line.
    EXPECT_EQ(p.face, p.device + sizeof kDeviceName);
    EXPECT_EQ(p.extMetricsOffset, p.face + p.faceName.size() + 1);
    EXPECT_EQ(p.extentTable, p.extMetricsOffset + kEtmBytes);
    EXPECT_EQ(p.driverInfo, p.extentTable + 2 * kExtentCount);
    EXPECT_EQ(p.selectOffset, p.driverInfo + kDriverInfoBytes);
    // The last part must end exactly with the record. For Courier that is 697 + 29 + 1 = 727
    // bytes.
    EXPECT_EQ(resource_.cbData, p.selectOffset + p.select.size() + 1);
    // A zero offset means that the part is absent. Together with the chain above this leaves no
    // bytes unaccounted for.
    EXPECT_EQ(p.originTable, 0u);
    EXPECT_EQ(p.pairKernTable, 0u);
    EXPECT_EQ(p.trackKernTable, 0u);
    EXPECT_EQ(p.reserved, 0u);
}

TEST_P(FontRecord, HeaderDescribesTheFont) {
    const ExpectedFont& font = GetParam();
    const MetricGroup group = GroupOf(font.number);
    const Pfm& p = *parsed_;
    EXPECT_EQ(p.faceName, font.face);
    EXPECT_EQ(p.version, 0x0100);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.points, group.points);
    EXPECT_EQ(p.horizRes, group.resolution);
    EXPECT_EQ(p.vertRes, group.resolution);
    EXPECT_EQ(p.italic, font.italic ? 1 : 0);
    EXPECT_EQ(p.underline, 0);
    EXPECT_EQ(p.strikeOut, 0);
    EXPECT_EQ(p.weight, font.weight);
    EXPECT_EQ(p.charSet, font.charset);
    EXPECT_EQ(p.pixWidth, font.pitch);
    EXPECT_EQ(p.pixHeight, 0);
    // Proportional fonts set the low bit: Arial has 0x20 | 1 = 0x21, while Courier stays at 0x30.
    EXPECT_EQ(p.pitchAndFamily, font.family | (font.pitch == 0 ? 1 : 0));
    EXPECT_EQ(p.firstChar, 32);
    EXPECT_EQ(p.lastChar, 255);
    // Default and break character are stored relative to firstChar: 32 + 14 is code 46, the full
    // stop, and 32 + 0 is the space.
    EXPECT_EQ(p.defaultChar, 14);
    EXPECT_EQ(p.breakChar, 0);
    EXPECT_EQ(p.widthBytes, 0);
    EXPECT_EQ(p.bitsPointer, 0u);
    EXPECT_EQ(p.bitsOffset, 0u);
    EXPECT_GT(p.ascent, 0);
    EXPECT_GT(p.avgWidth, 0);
    // Equality has to be allowed, since in Courier the average and the maximum are both 5291.
    EXPECT_LE(p.avgWidth, p.maxWidth);

    // The vendor text is zero-padded: nothing follows its first zero.
    bool ended = false;
    for (std::uint8_t byte : p.vendor) {
        // Once a zero has been seen the flag stays set, so any later byte that is not zero fails
        // the check.
        ended = ended || byte == 0;
        EXPECT_TRUE(!ended || byte == 0);
    }
    // Fails if all 60 bytes are used and the text has no terminator.
    EXPECT_TRUE(ended);
}

// The scale values are the same for all fonts of a group and are compared exactly. Cap height and
// underline width differ from font to font, so only their plausible range is tested here;
// KnownPrinterMetricsAreExact covers exact values for a few fonts.
TEST_P(FontRecord, ExtTextMetricsCarryTheGroupScale) {
    const MetricGroup group = GroupOf(GetParam().number);
    const auto& etm = parsed_->etm;
    // The cast keeps the comparison between signed values, as kEtmBytes is unsigned and the fields
    // are not.
    EXPECT_EQ(etm[kEtmSize], static_cast<int>(kEtmBytes));
    EXPECT_EQ(etm[kEtmPointSize], group.pointSize);
    EXPECT_EQ(etm[kEtmOrientation], 0);
    EXPECT_EQ(etm[kEtmMasterHeight], group.units);
    EXPECT_EQ(etm[kEtmMinScale], 4);
    EXPECT_EQ(etm[kEtmMaxScale], 999);
    EXPECT_EQ(etm[kEtmMasterUnits], group.units);
    EXPECT_EQ(etm[kEtmKernPairs], 0);
    EXPECT_EQ(etm[kEtmKernTracks], 0);
    EXPECT_GT(etm[kEtmCapHeight], 0);
    // Capitals must be lower than the full design height, as 6330 is below 8782 for Coronet.
    EXPECT_LT(etm[kEtmCapHeight], group.units);
    EXPECT_GT(etm[kEtmUnderlineWidth], 0);
}

TEST_P(FontRecord, ExtentTableCoversCodes32To255) {
    const ExpectedFont& font = GetParam();
    const Pfm& p = *parsed_;
    // The size is asserted first because the loop indexes the vector without a bounds check.
    ASSERT_EQ(p.extents.size(), static_cast<std::size_t>(kExtentCount));
    for (int i = 0; i < kExtentCount; ++i) {
        SCOPED_TRACE("code " + std::to_string(32 + i));
        // In a fixed-pitch font each code has the same advance, the space included, so the table
        // must repeat the pitch throughout.
        if (font.pitch != 0) {
            EXPECT_EQ(p.extents[i], font.pitch);
        } else {
            EXPECT_GT(p.extents[i], 0);
            // maxWidth is an upper limit and is not required to be reached by any code.
            EXPECT_LE(p.extents[i], p.maxWidth);
        }
    }
    if (font.pitch == 0) {
        // The width table in front repeats the extents and ends in a zero.
        ASSERT_EQ(p.widthTable.size(), p.extents.size() + 1);
        // std::equal takes its length from the extents. The assertion above makes sure that the
        // width table is long enough for it.
        EXPECT_TRUE(std::equal(p.extents.begin(), p.extents.end(), p.widthTable.begin()));
        EXPECT_EQ(p.widthTable.back(), 0);
    }
}

TEST_P(FontRecord, DriverInfoLeadsToTheSelectString) {
    const ExpectedFont& font = GetParam();
    const Pfm& p = *parsed_;
    EXPECT_EQ(p.driverInfoSize, kDriverInfoBytes);
    EXPECT_EQ(p.driverInfoVersion, 1);
    // The three fonts with charset 2, Symbol, Wingdings and ZapfDingbats, carry no flag; the
    // others carry 16.
    EXPECT_EQ(p.driverInfoFlags, font.charset == 2 ? 0 : 16);
    for (std::uint8_t byte : p.driverInfoGap) {
        EXPECT_EQ(byte, 0);
    }
    for (std::uint8_t byte : p.driverInfoTail) {
        EXPECT_EQ(byte, 0);
    }
    const std::string prefix = font.select;
    // The whole stored string is compared, including the tail with its placeholder word, which
    // differs between scalable proportional fonts and fixed-pitch ones.
    EXPECT_EQ(p.select, prefix + (font.pitch == 0 ? kProportionalTail : kFixedTail));
    // Only the text up to the first 'T' is ever sent.
    EXPECT_EQ(p.select.find('T'), prefix.size() - 1);
}

std::string FontTestName(const ::testing::TestParamInfo<ExpectedFont>& info) {
    std::string name = "Font" + std::to_string(info.param.number) + "_";
    for (const char* c = info.param.face; *c != '\0'; ++c) {
        const bool alnum = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
        name += alnum ? *c : '_';
    }
    return name;
}

// Each of the five tests runs once per font, 390 cases in all.
INSTANTIATE_TEST_SUITE_P(AllResidentFonts, FontRecord, ::testing::ValuesIn(kFonts), FontTestName);

// The rows whose printer metrics are known exactly.
struct KnownMetrics {
    // Counted from 1, as in kFonts.
    int font;
    int ascent;
    int externalLeading;
    int avgWidth;
    int maxWidth;
    int capHeight;
    int xHeight;
    int lowerCaseAscent;
    // Negative in each row, which also makes it a check on the signed reading of the metrics.
    int underlineOffset;
    int underlineWidth;
    int strikeOutWidth;
    int widthOfA;
    int widthOfSpace;
};

// The rows touch every metric group: 1 and 28 have 8782 units, 7 has 2048 and 39 has 1000. Courier
// is the fixed-pitch case, where average, maximum and both sample widths are all 5291.
constexpr KnownMetrics kKnownMetrics[] = {
    {1, 6330, 21, 2445, 8782, 6330, 2015, 6667, -1747, 449, 503, 7806, 1789},
    {7, 1466, 16, 986, 2079, 1466, 1062, 1498, -217, 150, 265, 1366, 569},
    {28, 5020, 9, 5291, 5291, 5020, 3815, 5504, -1747, 449, 953, 5291, 5291},
    {39, 718, 12, 481, 1015, 718, 523, 729, -100, 50, 130, 667, 278},
};

TEST(FontMetricResources, KnownPrinterMetricsAreExact) {
    for (const KnownMetrics& known : kKnownMetrics) {
        SCOPED_TRACE("font " + std::to_string(known.font));
        std::string error;
        // This is a plain test over a few fonts, without the fixture, so it parses the records
        // itself.
        const std::optional<Pfm> parsed = ParsePfm(gFontMetricResources[known.font - 1], &error);
        // A failed parse ends the whole test, not just this round, so the rows after it go
        // unchecked in that run.
        ASSERT_TRUE(parsed.has_value()) << error;
        const Pfm& p = *parsed;
        EXPECT_EQ(p.ascent, known.ascent);
        EXPECT_EQ(p.externalLeading, known.externalLeading);
        EXPECT_EQ(p.avgWidth, known.avgWidth);
        EXPECT_EQ(p.maxWidth, known.maxWidth);
        EXPECT_EQ(p.etm[kEtmCapHeight], known.capHeight);
        EXPECT_EQ(p.etm[kEtmXHeight], known.xHeight);
        EXPECT_EQ(p.etm[kEtmLowerCaseAscent], known.lowerCaseAscent);
        EXPECT_EQ(p.etm[kEtmUnderlineOffset], known.underlineOffset);
        EXPECT_EQ(p.etm[kEtmUnderlineWidth], known.underlineWidth);
        EXPECT_EQ(p.etm[kEtmStrikeOutWidth], known.strikeOutWidth);
        ASSERT_EQ(p.extents.size(), static_cast<std::size_t>(kExtentCount));
        // The extents start at code 32, so 'A', code 65, is at index 33 and the space at index 0.
        EXPECT_EQ(p.extents['A' - 32], known.widthOfA);
        EXPECT_EQ(p.extents[' ' - 32], known.widthOfSpace);
    }
}

// Their widest advance is wider than their pitch; the width fill uses the former.
TEST(FontMetricResources, PostScriptCourierMaximumExceedsItsPitch) {
    // The extent test requires 600 for every code of these fonts, so 602 cannot be recovered from
    // the table and has to come from maxWidth. In font 28, by contrast, both values are 5291.
    for (int font : {32, 33, 34}) {
        SCOPED_TRACE("font " + std::to_string(font));
        std::string error;
        const std::optional<Pfm> parsed = ParsePfm(gFontMetricResources[font - 1], &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        EXPECT_EQ(parsed->pixWidth, 600);
        EXPECT_EQ(parsed->maxWidth, 602);
    }
}

}  // namespace
