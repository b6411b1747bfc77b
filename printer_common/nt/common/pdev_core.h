// The part of the per-device record that both drivers share, and the frame
// helpers that work on it.
#pragma once

#include <cstddef>

#include "devmode_private.h"
#include "paper.h"
#include "platform/gdi.h"
#include "platform/types.h"

namespace vdra {

// The characters 'ZPCL' as one 32-bit constant.
inline constexpr DWORD PDEV_SIGNATURE = 0x5A50434C;
inline constexpr LONG BAND_HEIGHT = 1100;
inline constexpr int NUM_DEVICE_FONTS = 78;
inline constexpr ULONG FONT_METRICS_RESOURCE_TYPE = 258;
inline constexpr LONG DLFONT_SLOTS = 5;
inline constexpr LONG FIRST_SOFTFONT_ID = 0x4000;

struct BOOKLET_REVERSE_INFO;

// The fields both drivers' soft-font records begin with.
struct DLFONT_HEAD {
    ULONG iUniq;
    ULONG_PTR iTTUniq;
    FLONG flDLFont;
    ULONG cFontGlyphs;
    HGLYPH* phgVector;
    LONG iPointSize;
    char szFaceName[80];
    BYTE* DefinedGlyphs;
    ULONG iFontId;
    USHORT wCmapState;
    DWORD* adwMappedIndex;
};

struct DEVICE_FONT_ENTRY {
    const BYTE* pPfmResource;
    DWORD cbPfmResource;
    BYTE* pIfiMetrics;
    DWORD cbIfiMetrics;
    FD_KERNINGPAIR* pKernPairs;
    USHORT ausCharWidths[256];
};

// The allocation list: a head cell that holds the newest block; each block
// starts with a link to the one allocated before it.
struct HEAP_LIST {
    void* pNewest;
};

struct PDEV_CORE {
    DWORD dwSignature;
    HANDLE hPrinter;
    HDEV hdev;
    HEAP_LIST* hHeap;
    LONG iPageCount;
    POINTL ptlBandOrigin;
    RECTL rclBand;
    LONG iResolution;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    // Printable size of the fit-to-paper target (page layout).
    LONG cxFitPrintable;
    LONG cyFitPrintable;
    SHORT sPaperCode;
    LONG iPaperLength;
    LONG iPaperWidth;
    LONG iDitherFormat;
    WCHAR* pwszDocName;
    HPALETTE hpalDefault;
    HSURF hsurf;
    DRIVER_DEVMODE dm;

    // Resident fonts.
    DEVICE_FONT_ENTRY* pDeviceFonts;
    LONG cFonts;
    LONG cDeviceFonts;
    HMODULE hFontModule;

    // Soft-font cache; the entries are the renderer's DLFONT records.
    void* pDLFonts;
    LONG cDLFontSlots;
    LONG cDLFontsUsed;
    LONG iNextDLFontSlot;
    LONG iNextDLFontId;

    XFORML xfFont;
    LONG iFontPointSize;
    // The ANSI face name of the soft font last made current.
    char szDLFaceName[80];

    // Printable page in device pixels before any N-up, zoom or fit scaling.
    LONG cxPrintable;
    LONG cyPrintable;
    // This PDEV's rows 21, 22, 44 and 45 of the paper table.
    PAPER_INFO aVariablePaperRows[NUM_VARIABLE_PAPER_ROWS];

    LONG iBooklet_Reverse_State;
    BOOKLET_REVERSE_INFO* pBooklet_Reverse_Info;

    DWORD dwSignature2;
};

inline PDEV_CORE* CoreOf(DHPDEV dhpdev) { return reinterpret_cast<PDEV_CORE*>(dhpdev); }

inline DHPDEV HandleOf(PDEV_CORE* pdev) { return reinterpret_cast<DHPDEV>(pdev); }

BOOL bValidatePDEV(const PDEV_CORE* pdev);

// The allocation list.
HEAP_LIST* HEAPCREATE();
void* HEAPALLOC(HEAP_LIST* list, std::size_t size);
// Takes one block off the list and frees it; a block the list does not
// hold is left alone.
void HEAPFREE(HEAP_LIST* list, void* block);
// Frees every block of the list and the head cell. Reads nothing from pdev
// once the sweep has started, since the PDEV is one of the blocks.
void FreePDEVResources(PDEV_CORE* pdev);
void FreeHeapList(HEAP_LIST* list);

// Whether fit-to-paper prints onto the user's own size: only when the target
// paper is none of the listed ones, since the settings always give both
// sides of a user size. Everything that reads the target asks this.
bool FitTargetIsUserSize(const PRIVATE_DEVMODE& priv);
// The source and target rows of fit-to-paper: the page's paper (the custom
// row for a custom or unlisted size) and the fit target (the listed target
// paper, else the user-size row when one is given), both in the page's
// orientation.
void FitToPaperRows(const PDEV_CORE* pdev, int& source, int& target);
// Whether fit-to-paper scales the page: it is asked for and both rows have
// a printable area. An unlisted paper selects the custom row, which is empty
// without a custom size; scaling to or from it would make the page vanish.
bool FitToPaperApplies(const PDEV_CORE* pdev);

// A row of the paper table as this PDEV sees it.
const PAPER_INFO& PaperRow(const PDEV_CORE* pdev, int row);
PAPER_INFO& VariablePaperRow(PDEV_CORE* pdev, int row);
// The row of the current paper.
int CurrentPaperRow(const PDEV_CORE* pdev);

// Process-wide state.
extern LONG gbEngineVersion3;
extern FD_GLYPHSET* gpGlyphSet;
extern HINSTANCE ghModule;

}  // namespace vdra
