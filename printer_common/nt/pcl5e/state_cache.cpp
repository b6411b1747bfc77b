#include "state_cache.h"

#include <cstring>

#include "pcl_write.h"

namespace vdra::pcl5e {
namespace {

// Writes a number setting unless the cache already holds it.
BOOL SetCachedNumber(PDEV* pdev, LONG& slot, const char* format, LONG value) {
    if (slot == value) {
        return TRUE;
    }
    if (!PCL_WriteCommand(pdev, format, value)) {
        return FALSE;
    }
    // Stored only after the write succeeded, so a failed command is tried again on the next call.
    slot = value;
    return TRUE;
}

// Copies a command into its slot. A command too long for the slot still
// went out, so the slot is marked unknown rather than left holding
// something the printer was not sent.
template <std::size_t N>
void Remember(char (&slot)[N], const char* text) {
    std::size_t length = std::strlen(text);
    // The terminating zero has to fit as well: a text of N - 1 characters is kept, one of N
    // characters clears the slot.
    if (length + 1 > N) {
        slot[0] = 0;
        return;
    }
    std::memcpy(slot, text, length + 1);
}

// An empty slot matches nothing, not even an empty text, so an unknown state leads to a write.
template <std::size_t N>
bool Holds(const char (&slot)[N], const char* text) {
    return slot[0] != 0 && std::strcmp(slot, text) == 0;
}

void Write(PDEV* pdev, const char* text) { PCL_WriteString(pdev, text); }

}  // namespace

// Sent without looking at the cache: printing text moves the PCL cursor sideways, so an equal
// cached X would not prove that the cursor is still there.
BOOL PCL_SetCursorX(PDEV* pdev, LONG x) {
    if (!PCL_WriteCommand(pdev, "\x1b*p%dX", x)) {
        return FALSE;
    }
    pdev->StateCache.iCursorX = x;
    return TRUE;
}

BOOL PCL_SetCursorY(PDEV* pdev, LONG y) { return SetCachedNumber(pdev, pdev->StateCache.iCursorY, "\x1b*p%dY", y); }

BOOL PCL_SetTextParsing(PDEV* pdev, LONG method) {
    return SetCachedNumber(pdev, pdev->StateCache.iTextParsing, "\x1b&t%dP", method);
}

BOOL PCL_SetRop(PDEV* pdev, LONG rop) { return SetCachedNumber(pdev, pdev->StateCache.iRop, "\x1b*l%dO", rop); }

BOOL PCL_SetSourceTransparency(PDEV* pdev, LONG mode) {
    return SetCachedNumber(pdev, pdev->StateCache.iSourceTransparency, "\x1b*v%dN", mode);
}

// The value is fixed at 1, so after the first success this sends nothing until the cached value is
// changed or forgotten.
BOOL PCL_SetPatternTransparency(PDEV* pdev) {
    return SetCachedNumber(pdev, pdev->StateCache.iPatternTransparency, "\x1b*v%dO", 1);
}

// A bare SV; goes out first unless it is the last one recorded, so the pen does not draw with a
// screen left by an earlier stroke. This check runs even when the pen itself is unchanged.
void HPGL_SelectPen(PDEV* pdev, const char* text) {
    if (!Holds(pdev->StateCache.szScreenedVector, "SV;")) {
        HPGL_SetScreenedVector(pdev, "SV;");
    }
    if (!Holds(pdev->StateCache.szPen, text)) {
        Write(pdev, text);
        Remember(pdev->StateCache.szPen, text);
    }
}

void HPGL_SelectBlackPen(PDEV* pdev) {
    if (!Holds(pdev->StateCache.szPen, "SP1;")) {
        Write(pdev, "SP1;");
        Remember(pdev->StateCache.szPen, "SP1;");
    }
}

void HPGL_SetInputWindow(PDEV* pdev, const char* text) {
    Write(pdev, text);
    Remember(pdev->StateCache.szInputWindow, text);
}

void HPGL_SetLineAttributes(PDEV* pdev, const char* text) {
    if (!Holds(pdev->StateCache.szLineAttributes, text)) {
        Write(pdev, text);
        Remember(pdev->StateCache.szLineAttributes, text);
    }
}

void HPGL_SetScreenedVector(PDEV* pdev, const char* text) {
    Write(pdev, text);
    Remember(pdev->StateCache.szScreenedVector, text);
}

void HPGL_SetFillType(PDEV* pdev, const char* text) {
    Write(pdev, text);
    Remember(pdev->StateCache.szFillType, text);
}

void HPGL_SetLineType(PDEV* pdev, const char* text) {
    if (!Holds(pdev->StateCache.szLineType, text)) {
        Write(pdev, text);
        Remember(pdev->StateCache.szLineType, text);
    }
}

void HPGL_SetPenWidth(PDEV* pdev, const char* text) {
    Write(pdev, text);
    Remember(pdev->StateCache.szPenWidth, text);
}

void HPGL_SetLabelMode(PDEV* pdev, const char* text) {
    if (!Holds(pdev->StateCache.szLabelMode, text)) {
        Write(pdev, text);
        Remember(pdev->StateCache.szLabelMode, text);
    }
}

// Changes the cache without writing to the printer. The value counts for the number settings; an
// unknown type is ignored.
void UpdatePrinterStateCache(PDEV* pdev, LONG type, LONG value) {
    PCL_STATE_CACHE& cache = pdev->StateCache;
    switch (type) {
        case CACHE_CURSOR_X:
            cache.iCursorX = value;
            break;
        case CACHE_CURSOR_Y:
            cache.iCursorY = value;
            break;
        case CACHE_TEXT_PARSING:
            cache.iTextParsing = value;
            break;
        case CACHE_FONT_SELECT:
            cache.szFontSelect[0] = 0;
            break;
        case CACHE_ROP:
            cache.iRop = value;
            break;
        case CACHE_SOURCE_TRANSPARENCY:
            cache.iSourceTransparency = value;
            break;
        case CACHE_PATTERN_TRANSPARENCY:
            cache.iPatternTransparency = value;
            break;
        // Forgets everything, so the next call of each setter writes. This relies on
        // PCL_CACHE_UNKNOWN differing from every number a setter is asked to send.
        case CACHE_ALL:
            cache.iCursorX = PCL_CACHE_UNKNOWN;
            cache.iCursorY = PCL_CACHE_UNKNOWN;
            cache.iTextParsing = PCL_CACHE_UNKNOWN;
            cache.iRop = PCL_CACHE_UNKNOWN;
            cache.iSourceTransparency = PCL_CACHE_UNKNOWN;
            cache.iPatternTransparency = PCL_CACHE_UNKNOWN;
            cache.szFontSelect[0] = 0;
            cache.szPen[0] = 0;
            cache.szInputWindow[0] = 0;
            cache.szLineAttributes[0] = 0;
            cache.szScreenedVector[0] = 0;
            cache.szFillType[0] = 0;
            cache.szLineType[0] = 0;
            cache.szPenWidth[0] = 0;
            cache.szLabelMode[0] = 0;
            break;
        default:
            break;
    }
}

}  // namespace vdra::pcl5e
