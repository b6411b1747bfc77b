// The font descriptions a driver hands to the engine: IFIMETRICS (the
// face's metrics, followed by its names) and FD_DEVICEMETRICS (the metrics
// of one realisation), with their flag values.
#pragma once

#include <cstddef>

#include "platform/types.h"

using FWORD = SHORT;
// Byte offset from the start of the record that holds the field.
using PTRDIFF = LONG;

// ---- PANOSE ---------------------------------------------------------------

struct PANOSE {
    // The family type decides how the other nine digits are read, so they can be compared only
    // between faces of the same family type.
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};
// Single bytes need no padding, which lets the record sit at any offset inside IFIMETRICS.
static_assert(sizeof(PANOSE) == 10);

// 0 and 1 have the same meaning for each digit. The two values below belong to one digit each: 11
// to bSerifStyle, 9 to bProportion.
inline constexpr BYTE PAN_ANY = 0;
inline constexpr BYTE PAN_NO_FIT = 1;
inline constexpr BYTE PAN_SERIF_NORMAL_SANS = 11;
inline constexpr BYTE PAN_PROP_MONOSPACED = 9;

// ---- Pitch, family and character sets -----------------------------------------

inline constexpr BYTE DEFAULT_PITCH = 0;
// The pitch sits in the low two bits and the family in the high four, so one of each is combined
// into jWinPitchAndFamily: FF_MODERN with FIXED_PITCH is 0x31, FF_SWISS with VARIABLE_PITCH is
// 0x22.
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;

inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;

// Plain values, not bits: a face names one of them in jWinCharSet.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE OEM_CHARSET = 255;

// ---- IFIMETRICS flags ------------------------------------------------------------

inline constexpr FLONG FM_INFO_TECH_TRUETYPE = 0x00000001;
// Bits for flInfo, combined freely: a 1-bit bitmap face that returns bitmaps has at least
// 0x00020022.
inline constexpr FLONG FM_INFO_TECH_BITMAP = 0x00000002;
inline constexpr FLONG FM_INFO_TECH_STROKE = 0x00000004;
inline constexpr FLONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008;
inline constexpr FLONG FM_INFO_ARB_XFORMS = 0x00000010;
inline constexpr FLONG FM_INFO_1BPP = 0x00000020;
inline constexpr FLONG FM_INFO_INTEGER_WIDTH = 0x00000800;
inline constexpr FLONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
inline constexpr FLONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
inline constexpr FLONG FM_INFO_RETURNS_OUTLINES = 0x00008000;
inline constexpr FLONG FM_INFO_RETURNS_BITMAPS = 0x00020000;
inline constexpr FLONG FM_INFO_RIGHT_HANDED = 0x00080000;
inline constexpr FLONG FM_INFO_INTEGRAL_SCALING = 0x00100000;
inline constexpr FLONG FM_INFO_90DEGREE_ROTATIONS = 0x00200000;
inline constexpr FLONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
inline constexpr FLONG FM_INFO_DO_NOT_ENUMERATE = 0x00800000;

// The selection bits are those of the OS/2 table's fsSelection.
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
inline constexpr USHORT FM_SEL_OUTLINED = 0x0008;
inline constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
// Bold italic is 0x0021. The regular bit is set only when both bold and italic are clear.
inline constexpr USHORT FM_SEL_BOLD = 0x0020;
inline constexpr USHORT FM_SEL_REGULAR = 0x0040;

inline constexpr USHORT FM_TYPE_LICENSED = 0x0002;
// Another name for the same bit, so testing either gives the same answer.
inline constexpr USHORT FM_NO_EMBEDDING = FM_TYPE_LICENSED;
inline constexpr USHORT FM_READONLY_EMBED = 0x0004;

// ---- IFIMETRICS --------------------------------------------------------------------

// 192 bytes followed by the face's UTF-16 names; every dpwsz* field counts
// from the start of the record. The 10 bytes after panose pad the record to
// a multiple of 8; drivers use its last two bytes (190, 191) as an empty
// name.
struct IFIMETRICS {
    // Counts the whole block, names included, so a copy of sizeof(IFIMETRICS) bytes would lose the
    // names.
    ULONG cjThis;
    ULONG cjIfiExtra;
    // A byte offset, not a count of characters: the name is read at the record's address plus this
    // value. A name placed directly behind the record has offset 192. Because offsets are
    // relative, the block can be moved or copied as a whole without changes.
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    // 0 when there is no list and jWinCharSet alone describes the face.
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    // On the usual scale from 0 to 1000, with 400 for normal and 700 for bold.
    USHORT usWinWeight;
    FLONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    // The size of the em square in design units. The fwd* measures after fwdLowestPPEm are in the
    // same units and scale by it: an ascender of 1536 with 2048 units to the em is 75 pixels high
    // at 100 pixels per em. It must not be zero, as it is the divisor.
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    // The four ch* members are codes in the face's 8-bit character set; the four wc* members below
    // give the same characters in Unicode.
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
    // These bytes lie at 182 to 191. The last two must be zero for an offset of 190 to read as an
    // empty string.
    BYTE ajPadding[10];
};

inline constexpr std::size_t IFIMETRICS_EMPTY_NAME_OFFSET = 190;

static_assert(sizeof(IFIMETRICS) == 192);
// The record holds offsets instead of pointers, so its layout is the same in 32-bit and 64-bit
// builds.
static_assert(alignof(IFIMETRICS) == 4);
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 40);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, fwdStrikeoutPosition) == 106);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcFirstChar) == 112);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144);
static_assert(offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, panose) == 172);
// Ties the constant to the real position of the padding: 182 + 8 = 190. A member added before it
// would otherwise make the empty name point into other data.
static_assert(offsetof(IFIMETRICS, ajPadding) + 8 == IFIMETRICS_EMPTY_NAME_OFFSET);

// ---- FD_DEVICEMETRICS ------------------------------------------------------------------

struct FD_XFORM {
    // A 2 by 2 matrix without translation: x' = x * eXX + y * eYX and y' = x * eXY + y * eYY.
    FLOATL eXX;
    FLOATL eXY;
    FLOATL eYX;
    FLOATL eYY;
};

struct FD_DEVICEMETRICS {
    FLONG flRealizedType;
    // Unit vectors in device space: along the baseline here, in the direction of ascent in
    // pteSide. They keep the metrics usable for rotated text.
    POINTE pteBase;
    POINTE pteSide;
    // The common advance width in pixels for a fixed-pitch realisation, 0 when widths differ.
    LONG lD;
    // FIX has four fraction bits, so 12.5 pixels is stored as 200. The extents further down are
    // whole pixels; mixing the two is wrong by a factor of 16.
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading;
    LONG lNonLinearIntLeading;
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinC;
    LONG lMinD;
    LONG alReserved[1];
};

// 31 members of 4 bytes each, with the two-part vectors and the matrix counted by their parts.
static_assert(sizeof(FD_DEVICEMETRICS) == 124);
static_assert(offsetof(FD_DEVICEMETRICS, lD) == 20);
static_assert(offsetof(FD_DEVICEMETRICS, cxMax) == 64);
static_assert(offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76);
static_assert(offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92);
