// Records and constants of the graphics engine's driver interface: the
// objects the engine hands to a driver and the descriptions a driver hands
// back (GDIINFO, DEVINFO, the function table).
#pragma once

#include <cstddef>

#include "platform/types.h"

// ---- Function table --------------------------------------------------------

using PFN = void (*)();

// The index says which entry point it is, and the pointer is stored without its real signature. It
// must be cast back to the type that belongs to the index before it is called.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};
// 4 bytes of index, 4 of padding and an 8-byte pointer, so the check holds only for 64-bit builds.
static_assert(sizeof(DRVFN) == 16);

// What DrvEnableDriver fills in: the table has c entries and stays the driver's property, so it
// must remain valid after the call returns. Entries are found by index, not by position, and a
// function that is absent is one the driver does not offer.
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};
static_assert(sizeof(DRVENABLEDATA) == 16);

inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x20000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x30000;
inline constexpr DWORD DRVQUERY_USERMODE = 1;

// The numbers are fixed by the interface and have gaps, such as 5 and 6, so they cannot serve as
// positions in a table without holes.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;

// ---- Surfaces ----------------------------------------------------------------

inline constexpr ULONG BMF_1BPP = 1;
// Format codes, not bit counts: 24 bits a pixel is code 5.
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;

// A flag of fjBitmap. When it is clear the bitmap is stored bottom-up and lDelta is negative.
inline constexpr USHORT BMF_TOPDOWN = 0x0001;

// DrvEndDoc's flag for a document the application abandoned.
inline constexpr FLONG ED_ABORTDOC = 0x00000001;

// Tells whether the engine can reach the pixels: a device surface is drawn through the driver, and
// pvScan0 gives no bits to read.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;

// Passed to EngAssociateSurface to name the calls the driver wants for itself; the engine does the
// others. A hooked call needs its function in the driver's table. Text and copying together are
// 0x00000408.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    // The lowest address of the pixel memory, which for a bottom-up bitmap is the last row of the
    // picture.
    PVOID pvBits;
    // The top row of the picture, whatever the storage order. Row y starts at pvScan0 + y *
    // lDelta.
    PVOID pvScan0;
    // Signed, and to be used in signed arithmetic. A bottom-up bitmap of 5100 pixels at 24 bits
    // has rows of 15,300 bytes, already a multiple of 4, so lDelta is -15300.
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// ---- Clip regions ------------------------------------------------------------

inline constexpr BYTE DC_TRIVIAL = 0;
// With DC_TRIVIAL nothing needs clipping, with DC_RECT rclBounds is the whole clip region, and
// with DC_COMPLEX its rectangles have to be enumerated.
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;

inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;

// Values of the clip object's iMode. The TC_ names further down are text capabilities and have
// nothing to do with these.
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;

inline constexpr BYTE OC_BANK_CLIP = 1;

inline constexpr ULONG CT_RECTANGLES = 0;

// For the first four values bit 0 means right to left and bit 1 bottom to top, so both together
// give CD_LEFTUP = 3. An order matters when source and target overlap; otherwise CD_ANY leaves the
// choice open.
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

struct CLIPOBJ {
    ULONG iUniq;
    // The right and bottom edges are exclusive: 0 to 5100 covers pixels 0 to 5099.
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

// A header for a list of variable length: arcl is declared with one element, but the caller's
// buffer holds more. Room for n rectangles is 4 + 16 * n bytes, so 10 of them need 164.
struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};
static_assert(offsetof(ENUMRECTS, arcl) == 4 && sizeof(RECTL) == 16);

// ---- Brushes and colour translation -------------------------------------------

struct BRUSHOBJ {
    // 0xFFFFFFFF marks a brush that is not a solid colour; its pattern is then found through
    // pvRbrush.
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;
};

inline constexpr ULONG HS_HORIZONTAL = 0;
inline constexpr ULONG HS_VERTICAL = 1;
inline constexpr ULONG HS_FDIAGONAL = 2;
inline constexpr ULONG HS_BDIAGONAL = 3;
inline constexpr ULONG HS_CROSS = 4;
inline constexpr ULONG HS_DIAGCROSS = 5;
// The number of hatch patterns, not a pattern. Valid indices are 0 to 5, and DrvEnablePDEV
// receives this many pattern surfaces.
inline constexpr ULONG HS_DDI_MAX = 6;

// XO_TRIVIAL means source pixels can be used as they are; with XO_TABLE each one is an index into
// pulXlate.
inline constexpr FLONG XO_TRIVIAL = 0x00000001;
inline constexpr FLONG XO_TABLE = 0x00000002;
inline constexpr FLONG XO_FROM_CMYK = 0x00000004;
inline constexpr FLONG XO_DEVICE_ICM = 0x00000008;
inline constexpr FLONG XO_HOST_ICM = 0x00000010;

inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;

inline constexpr ULONG PAL_INDEXED = 0x00000001;
inline constexpr ULONG PAL_BITFIELDS = 0x00000002;
inline constexpr ULONG PAL_RGB = 0x00000004;
inline constexpr ULONG PAL_BGR = 0x00000008;

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    // Bounds the table: an index from a source pixel must be below this value before it is used on
    // pulXlate.
    ULONG cEntries;
    ULONG* pulXlate;
};

struct COLORADJUSTMENT;

// ---- Paths, lines and transforms -------------------------------------------------

inline constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
// PD_ flags describe one PATHDATA record. A subpath can be spread over several records, so the
// begin and end bits need not be in the same one.
inline constexpr FLONG PD_ENDSUBPATH = 0x00000002;
inline constexpr FLONG PD_RESETSTYLE = 0x00000004;
inline constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
// The points are taken in threes, two control points and an end point, starting from the current
// position. With PD_BEGINSUBPATH the first point is the start, so 7 points make 1 + 2 * 3, two
// curves.
inline constexpr FLONG PD_BEZIERS = 0x00000010;

// PO_ flags describe the path as a whole, unlike the PD_ flags of its records.
inline constexpr FLONG PO_BEZIERS = 0x00000001;
inline constexpr FLONG PO_ELLIPSE = 0x00000002;

// With two nested squares drawn in the same direction, alternate mode leaves the inner one empty
// and winding mode fills it.
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};

struct PATHDATA {
    FLONG flags;
    ULONG count;
    // Coordinates have four fraction bits: 100.5 pixels is 1608.
    POINTFIX* pptfx;
};

// Decides how the FLOAT_LONG members are read: as e, in world units, for a geometric line and as
// l, in device units, for a cosmetic one.
inline constexpr FLONG LA_GEOMETRIC = 0x00000001;
inline constexpr FLONG LA_ALTERNATE = 0x00000002;
inline constexpr FLONG LA_STARTGAP = 0x00000004;
inline constexpr FLONG LA_STYLED = 0x00000008;

inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// Both members share the same four bytes and nothing converts between them: a width of 1.0 read as
// l gives 1065353216.
union FLOAT_LONG {
    FLOATL e;
    LONG l;
};

struct LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    // cstyle lengths, dashes and gaps by turns, beginning with a dash unless LA_STARTGAP is set.
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};

// The transform is opaque: drivers read it through XFORMOBJ_iGetXform.
struct XFORMOBJ;

// These rise from simple to general. 0 is a valid answer, so failure has to be tested against
// DDI_ERROR.
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
inline constexpr ULONG DDI_ERROR = 0xFFFFFFFF;

inline constexpr ULONG XF_LTOL = 0;
inline constexpr ULONG XF_INV_LTOL = 1;
inline constexpr ULONG XF_LTOFX = 2;
inline constexpr ULONG XF_INV_FXTOL = 3;

// ---- Fonts and text ------------------------------------------------------------------

inline constexpr ULONG FO_TYPE_RASTER = 1;
inline constexpr ULONG FO_TYPE_DEVICE = 2;
inline constexpr ULONG FO_TYPE_TRUETYPE = 4;
inline constexpr FLONG FO_SIM_BOLD = 0x00002000;
inline constexpr FLONG FO_SIM_ITALIC = 0x00004000;
inline constexpr FLONG FO_EM_HEIGHT = 0x00008000;

inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

inline constexpr ULONG QFT_LIGATURES = 1;
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;

inline constexpr ULONG QFD_GLYPHANDBITMAP = 1;
inline constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
inline constexpr ULONG QFD_MAXEXTENTS = 3;

// The same 32 bits as DDI_ERROR, but signed, for queries that return a LONG.
inline constexpr LONG FD_ERROR = -1;

struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZEL sizLogResPpi;
    ULONG ulStyleSize;
    // Room for the driver that draws with the font, for example to remember what it has
    // downloaded; pvProducer belongs to the side that supplies the font.
    PVOID pvConsumer;
    PVOID pvProducer;
};

struct GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    // The first byte of the bitmap, which runs on past the end of the struct. Rows of 1-bit glyphs
    // are padded to whole bytes only: 13 by 20 pixels take 2 * 20 = 40 bytes.
    BYTE aj[1];
};

// Nothing in the union tells which pointer is set; it follows from whether bitmaps or outlines
// were asked for.
union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
};

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    // Left bearing plus ink width, measured from the glyph's origin. With fxA at 16 and fxAB at
    // 176, in sixteenths of a pixel, the ink begins at pixel 1 and is 10 wide.
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
};

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    // Nonzero for fixed-pitch text, and then only the first glyph carries a position; the others
    // are computed. Starting at 300 with an increment of 60, glyph number 5 counted from 0 stands
    // at 600.
    ULONG ulCharInc;
    RECTL rclBkGround;
    // Can be null, in which case the glyphs have to be fetched in batches by enumeration.
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
};

// Covers the characters wcLow to wcLow + cGlyphs - 1. phg holds one handle for each in the same
// order; if it is null, the character code itself is the handle.
struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};

struct FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    // The first of cRuns runs. The struct's own size covers just one, so cjThis is the length to
    // use when copying.
    WCRUN awcrun[1];
};

// A list of pairs has no count of its own and ends with a pair whose members are all zero.
struct FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    SHORT fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// Declared with the font queries.
struct IFIMETRICS;
struct FD_DEVICEMETRICS;

// ---- Device descriptions ----------------------------------------------------------------

inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
inline constexpr ULONG GDIINFO_VERSION = 0x400;

// Bits for flTextCaps. They promise what the device's text output can do, so a bit without code
// behind it leads to wrong text.
inline constexpr FLONG TC_OP_CHARACTER = 0x00000001;
inline constexpr FLONG TC_OP_STROKE = 0x00000002;
inline constexpr FLONG TC_CP_STROKE = 0x00000004;
inline constexpr FLONG TC_CR_90 = 0x00000008;
inline constexpr FLONG TC_CR_ANY = 0x00000010;
inline constexpr FLONG TC_SF_X_YINDEP = 0x00000020;
inline constexpr FLONG TC_SA_DOUBLE = 0x00000040;
inline constexpr FLONG TC_SA_INTEGER = 0x00000080;
inline constexpr FLONG TC_SA_CONTIN = 0x00000100;
inline constexpr FLONG TC_EA_DOUBLE = 0x00000200;
inline constexpr FLONG TC_IA_ABLE = 0x00000400;
inline constexpr FLONG TC_UA_ABLE = 0x00000800;
inline constexpr FLONG TC_SO_ABLE = 0x00001000;
inline constexpr FLONG TC_RA_ABLE = 0x00002000;
inline constexpr FLONG TC_VA_ABLE = 0x00004000;

// Bits for flGraphicsCaps. Where a capability such as curves is absent, the engine breaks the
// drawing down into simpler calls.
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
inline constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
inline constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
inline constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;

using LDECI4 = LONG;

// LDECI4 is a decimal fraction with four places: 0.3127 is stored as 3127, and a gamma of 2.2 as
// 22000.
struct CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
};

struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
};

struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    // The printable area in pixels, while ulHorzSize and ulVertSize give a physical size. The
    // values have to agree with ulLogPixelsX and ulLogPixelsY: 8 inches at 600 dpi is 4800.
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    // Where the printable area begins on the sheet, in pixels: a margin of a quarter inch at 600
    // dpi is 150. szlPhysSize is the full sheet, margins included.
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    BYTE* pHTPatA;
    BYTE* pHTPatB;
    BYTE* pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    // Negative asks for that em height, positive for a cell height with internal leading included.
    // 12 points at 600 dpi is -100.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

inline constexpr BYTE DEFAULT_CHARSET = 1;

struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    // One of the BMF_ codes, not a number of bits.
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    // Created by the driver with EngCreatePalette, and deleted by it when the PDEV goes away.
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};

// Results of the dither query.
inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG DCR_DRIVER = 1;
inline constexpr ULONG DCR_HALFTONE = 2;
