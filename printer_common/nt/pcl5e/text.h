// Text: how each string reaches the printer (resident font, Japanese
// resident font, soft font or glyph outlines), the font selection, and the
// runs of PCL text and HP-GL/2 labels that print its characters.
#pragma once

#include <cstddef>

#include "pdev.h"
#include "platform/fonts.h"
#include "platform/gdi.h"
#include "softfont_cache.h"

namespace vdra::pcl5e {

enum TEXT_FONT_KIND : LONG {
    TEXT_FONT_OTHER = 0,     // neither device nor TrueType: downloaded
    TEXT_FONT_SOFT = 1,      // downloaded as a soft font
    TEXT_FONT_RESIDENT = 2,  // a resident font, chosen or substituted
    TEXT_FONT_JAPANESE = 3,  // a resident Japanese font, substituted
};

// How the current string's font was chosen; all zero at the start.
struct FONTSELECTINFO {
    LONG bSubstituted;
    // The row of the resident or (bJapanese) Japanese font table.
    LONG iTableIndex;
    // A glyph lay outside the clip or page: the rest goes out as labels.
    LONG bUseHPGL;
    LONG bJapanese;
    LONG bNotInCodePage932;
    LONG iSymbolSetValue;
};

inline constexpr std::size_t FONT_ESCAPE_SIZE = 112;
inline constexpr std::size_t SELECT_STRING_SIZE = 112;
// A select string without 'T' is cut after this many characters.
inline constexpr std::size_t SELECT_STRING_CUT = 20;
inline constexpr LONG TEXT_PITCH_LIMIT = 576;
// Soft-font codes sent as transparent print data.
inline constexpr int TRANSPARENT_CODE_COUNT = 76;
extern const LONG TransparentCodeTable[TRANSPARENT_CODE_COUNT];
inline constexpr LONG TEXT_PARSING_ONE_BYTE = 1;
inline constexpr LONG TEXT_PARSING_TWO_BYTE = 38;

DOWNLOAD_FORM GetTrueTypeDownloadMode(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro);
BOOL DrawGlyphOutlines(PDEV* pdev, FONTOBJ* pfo, SURFOBJ* pso, STROBJ* pstro, BRUSHOBJ* pboFore, CLIPOBJ* pco, MIX mix);
// iFontPointSize and xfFont of the font object.
void GetPointSize(PDEV* pdev, FONTOBJ* pfo);
BOOL SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form, FONTSELECTINFO& selection,
                TEXT_FONT_KIND kind);
// The resident font's selection escape; FALSE (out empty) for a font that
// is not loaded.
BOOL MakeDeviceFontEsc(PDEV* pdev, FONTOBJ* pfo, char (&out)[FONT_ESCAPE_SIZE], FONTSELECTINFO& selection);
// The select string of resident font n up to its first 'T'; FALSE (out
// empty) for a font that is not loaded or an empty buffer.
BOOL GetDeviceFontSelectString(PDEV_CORE* pdev, ULONG font, char* out, std::size_t cbOut);
template <std::size_t N>
BOOL GetDeviceFontSelectString(PDEV_CORE* pdev, ULONG font, char (&out)[N]) {
    return GetDeviceFontSelectString(pdev, font, out, N);
}
BOOL AppendFontPitch(PDEV* pdev, IFIMETRICS* pifi, char (&text)[FONT_ESCAPE_SIZE], XFORMOBJ* pxo);

// The characters per inch of the font's average character: 0 when it is
// narrower than a dot or the transform fails.
LONG TextPitch(PDEV* pdev, IFIMETRICS* pifi, XFORMOBJ* pxo);

BOOL OutputTextBatch(PDEV* pdev, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwsz,
                     BRUSHOBJ* pboFore, CLIPOBJ* pco, const RECTL& page, DOWNLOAD_FORM form, FONTSELECTINFO& selection,
                     TEXT_FONT_KIND kind);
BOOL OutputTextRun(PDEV* pdev, FONTOBJ* pfo, ULONG fontId, const USHORT* codes, ULONG count, GLYPHPOS* pgp,
                   BOOL softFont, DOWNLOAD_FORM form, BRUSHOBJ* pboFore, CLIPOBJ* pco, const RECTL& page, STROBJ* pstro,
                   FONTSELECTINFO& selection, BOOL rotated, LONG angle);
BOOL IsGlyphInsideClip(PDEV* pdev, POINTL origin, CLIPOBJ* pco, const RECTL& page, STROBJ* pstro);
// mode 1: a rectangle of the clip walk, moved to the page when banding.
BOOL SetTextClipWindow(PDEV* pdev, const RECTL& page, RECTL& rect, LONG mode);
LONG GetTextAngle(PDEV* pdev);

// The string's background rectangle on the page.
RECTL TextBackground(const PDEV* pdev, const STROBJ* pstro);
// What is added to band coordinates to place them on the page.
LONG TextBandOffset(const PDEV* pdev);
// The offset of a whole number of bands.
LONG WholeBandOffset(const PDEV* pdev);

}  // namespace vdra::pcl5e
