// The driver's settings record: the public DEVMODEW followed by the private
// part. It is a stored format, so every offset is pinned below.
#pragma once

#include <cstddef>

#include "platform/devmode.h"
#include "platform/types.h"

namespace vdra {

// Lays out the stored settings as one fixed record: DRIVER_DEVMODE joins the public DEVMODEW to
// PRIVATE_DEVMODE, which embeds the cached printer state and the table of custom forms. The
// assertions at the end check sizes and field offsets at compile time, so an edit that moves a
// checked field stops the build. Offsets, including the numbers in many field names, count from
// the start of the whole record and not of the private part.
inline constexpr WORD PRIVATE_DEVMODE_SIZE = 3856;
// The 220 bytes of the public part plus the 3856 of the private one.
inline constexpr std::size_t DRIVER_DEVMODE_SIZE = 4076;
// A private part of this size or less is the older layout without the two
// duplex fields.
inline constexpr WORD OLD_PRIVATE_DEVMODE_SIZE = 3820;
// The older size plus the two 16-bit duplex fields: 3820 + 4.
inline constexpr WORD DUPLEX_PRIVATE_DEVMODE_SIZE = 3824;

// The bytes "PRIV" as they stand in the record.
inline constexpr DWORD PRIVATE_DEVMODE_SIGNATURE = 0x56495250;

inline constexpr int NUM_CUSTOM_FORMS = 50;
// Both ends are included, 310 - 261 + 1 = 50, so the range must change together with
// NUM_CUSTOM_FORMS.
inline constexpr SHORT FIRST_CUSTOM_PAPER = 261;
inline constexpr SHORT LAST_CUSTOM_PAPER = 310;

struct CUSTOM_FORM {
    // The name is held as bytes, not WCHARs. Each entry takes 44 + 3 x 4 = 56 bytes, so the 50
    // forms fill 2800 bytes, from 1188 up to iDensity at 3988.
    BYTE abName[44];
    FLOATL fWidth;
    FLOATL fLength;
    LONG iUnit;  // 2 millimetres, anything else inches
};
static_assert(sizeof(CUSTOM_FORM) == 56);

// Graphics-state cache of the PCL XL driver, kept inside the settings: what
// the printer holds as far as the driver knows.
struct XL_STATE_CACHE {
    char szFontName[100];
    LONG iSymbolSet;
    FLOATL fCharSize;
    BYTE bCharBold;
    BYTE bCharShear;
    BYTE bWritingMode;
    // Spelled-out padding: it fills the byte before iCharAngle, which needs four-byte alignment.
    BYTE bReserved1147;
    LONG iCharAngle;
    FLOATL fCharScaleX;
    FLOATL fCharScaleY;
    SHORT sRop3;
    SHORT sGrayLevel;
    BYTE bClipKind;
    // Three filler bytes that bring rclClip to 1168.
    BYTE abReserved1165[3];
    RECTL rclClip;
    ULONG iClipUniq;
};
static_assert(sizeof(XL_STATE_CACHE) == 152);
// Subtracting 1036, where the cache starts in the whole record, turns a record offset into one
// within this structure.
static_assert(offsetof(XL_STATE_CACHE, bCharBold) == 1144 - 1036);
static_assert(offsetof(XL_STATE_CACHE, sRop3) == 1160 - 1036);
static_assert(offsetof(XL_STATE_CACHE, sGrayLevel) == 1162 - 1036);
static_assert(offsetof(XL_STATE_CACHE, bClipKind) == 1164 - 1036);
static_assert(offsetof(XL_STATE_CACHE, rclClip) == 1168 - 1036);
static_assert(offsetof(XL_STATE_CACHE, iClipUniq) == 1184 - 1036);

// Reserved and UI fields hold their place even where nothing reads them: removing or resizing one
// would shift every later field of records already stored.
struct PRIVATE_DEVMODE {
    DWORD dwPrivSignature;
    LONG bFirstPageSource;
    LONG iPaperListIndex;
    LONG iInputTray;
    LONG iMediaType;
    LONG iFirstPageSource;
    LONG iOutputBin;
    LONG iUiField248;
    WCHAR wszEasySetName[16];
    LONG iEconoMode;
    LONG iUiField288;
    LONG TrueTypeMode;
    LONG bFontSubstitution;
    LONG aiUiFields300[3];
    LONG iModelOption;
    LONG aiUiFields316[5];
    BYTE abReserved336[40];
    LONG bFitToPaper;
    LONG iFitPaperSize;
    LONG iFitPaperIndex;
    LONG iFitPaperWidth;
    LONG iFitPaperLength;
    LONG iZoom;
    LONG iFitMode;
    LONG iGraphicsMode;
    LONG iPagesPerSheet;
    LONG iNupOrder;
    LONG iNupOption;
    LONG iUiField420;
    LONG bNupBorder;
    LONG bWatermark;
    LONG bWatermarkFirstPage;
    LONG bWatermarkBehind;
    LONG iUiField440;
    WCHAR wszUiText444[50];
    WCHAR wszWatermarkText[50];
    LONG iWatermarkColor;
    WCHAR wszWatermarkFont[52];
    LONG iWatermarkSize;
    LONG bWatermarkBold;
    BYTE bWatermarkItalic;
    // Fills up after the single byte at 760, so that the angle starts at 764.
    BYTE abPad761[3];
    LONG iWatermarkAngle;
    LONG iWatermarkPosition;
    LONG iWatermarkX;
    LONG iWatermarkY;
    LONG bWatermarkAutoAngle;
    // 31 entries of 4 bytes reach from 784 to 908; the array cannot grow without moving what
    // follows.
    LONG aiWatermarkAdvances[31];
    LONG aiUiFields908[2];
    LONG iReserved916;
    LONG bUiNoXlWatermarkText;
    LONG bBooklet;
    LONG iReserved928;
    LONG iBookletPaperSize;
    LONG iStackingMode;
    LONG iReserved940;
    LONG iUiUnit944;
    LONG aiUiFields948[2];
    LONG iUiUnit956;
    LONG aiUiFields960[2];
    BYTE abReserved968[12];
    LONG bShift;
    LONG iReserved984;
    LONG iStaple;
    LONG iPunch;
    LONG bTray3Installed;
    LONG iReserved1000;
    LONG bTray4Installed;
    LONG bLargeTrayInstalled;
    LONG iReserved1012;
    LONG iGutterUnit;
    FLOATL fFrontGutter;
    FLOATL fBackGutter;
    BYTE abReserved1028[4];
    LONG bCollate;
    // The member has the same name as its type, so the struct keyword is needed to name the type
    // here.
    struct XL_STATE_CACHE XL_STATE_CACHE;
    CUSTOM_FORM CustomForms[NUM_CUSTOM_FORMS];
    LONG iDensity;
    BYTE abReserved3992[16];
    LONG iBindingSide;
    LONG aiUiFields4012[3];
    LONG bReversePrint;
    LONG bPJLSent;
    LONG bEngineVersion3;
    LONG bCrissCross;
    // The two duplex fields begin where the older layout ends. A record whose private size is 3820
    // or less does not contain them, so the size has to be checked before they are read.
    SHORT FDuplex;
    SHORT sPrivateDuplex;
    BYTE abReserved4044[32];
};

struct DRIVER_DEVMODE {
    DEVMODEW dmPublic;
    PRIVATE_DEVMODE dmPrivate;
};

static_assert(sizeof(PRIVATE_DEVMODE) == PRIVATE_DEVMODE_SIZE);
static_assert(sizeof(DRIVER_DEVMODE) == DRIVER_DEVMODE_SIZE);

// Takes offsets from the start of DRIVER_DEVMODE and puts the field name into the error message.
#define VDRA_AT(field, offset) static_assert(offsetof(DRIVER_DEVMODE, dmPrivate.field) == (offset), #field)
VDRA_AT(dwPrivSignature, 220);
VDRA_AT(bFirstPageSource, 224);
VDRA_AT(iPaperListIndex, 228);
VDRA_AT(iInputTray, 232);
VDRA_AT(iMediaType, 236);
VDRA_AT(iFirstPageSource, 240);
VDRA_AT(iOutputBin, 244);
VDRA_AT(wszEasySetName, 252);
VDRA_AT(iEconoMode, 284);
VDRA_AT(TrueTypeMode, 292);
VDRA_AT(bFontSubstitution, 296);
VDRA_AT(iModelOption, 312);
VDRA_AT(abReserved336, 336);
VDRA_AT(bFitToPaper, 376);
VDRA_AT(iFitPaperSize, 380);
VDRA_AT(iFitPaperIndex, 384);
VDRA_AT(iFitPaperWidth, 388);
VDRA_AT(iFitPaperLength, 392);
VDRA_AT(iZoom, 396);
VDRA_AT(iFitMode, 400);
VDRA_AT(iGraphicsMode, 404);
VDRA_AT(iPagesPerSheet, 408);
VDRA_AT(iNupOrder, 412);
VDRA_AT(iNupOption, 416);
VDRA_AT(iUiField420, 420);
VDRA_AT(bNupBorder, 424);
VDRA_AT(bWatermark, 428);
VDRA_AT(bWatermarkFirstPage, 432);
VDRA_AT(bWatermarkBehind, 436);
VDRA_AT(wszUiText444, 444);
VDRA_AT(wszWatermarkText, 544);
VDRA_AT(iWatermarkColor, 644);
VDRA_AT(wszWatermarkFont, 648);
VDRA_AT(iWatermarkSize, 752);
VDRA_AT(bWatermarkBold, 756);
VDRA_AT(bWatermarkItalic, 760);
VDRA_AT(iWatermarkAngle, 764);
VDRA_AT(iWatermarkPosition, 768);
VDRA_AT(iWatermarkX, 772);
VDRA_AT(iWatermarkY, 776);
VDRA_AT(bWatermarkAutoAngle, 780);
VDRA_AT(aiWatermarkAdvances, 784);
VDRA_AT(aiUiFields908, 908);
VDRA_AT(bUiNoXlWatermarkText, 920);
VDRA_AT(bBooklet, 924);
VDRA_AT(iBookletPaperSize, 932);
VDRA_AT(iStackingMode, 936);
VDRA_AT(iUiUnit944, 944);
VDRA_AT(iUiUnit956, 956);
VDRA_AT(abReserved968, 968);
VDRA_AT(bShift, 980);
VDRA_AT(iStaple, 988);
VDRA_AT(iPunch, 992);
VDRA_AT(bTray3Installed, 996);
VDRA_AT(bTray4Installed, 1004);
VDRA_AT(bLargeTrayInstalled, 1008);
VDRA_AT(iGutterUnit, 1016);
VDRA_AT(fFrontGutter, 1020);
VDRA_AT(fBackGutter, 1024);
VDRA_AT(bCollate, 1032);
VDRA_AT(XL_STATE_CACHE, 1036);
VDRA_AT(CustomForms, 1188);
VDRA_AT(iDensity, 3988);
VDRA_AT(iBindingSide, 4008);
VDRA_AT(aiUiFields4012, 4012);
VDRA_AT(bReversePrint, 4024);
VDRA_AT(bPJLSent, 4028);
VDRA_AT(bEngineVersion3, 4032);
VDRA_AT(bCrissCross, 4036);
VDRA_AT(FDuplex, 4040);
VDRA_AT(sPrivateDuplex, 4042);
VDRA_AT(abReserved4044, 4044);
#undef VDRA_AT
// Ties the older size to the layout: 220 + 3820 = 4040, the record offset of FDuplex. A field
// inserted earlier would break the size test for old records.
static_assert(offsetof(PRIVATE_DEVMODE, FDuplex) == OLD_PRIVATE_DEVMODE_SIZE);

}  // namespace vdra
