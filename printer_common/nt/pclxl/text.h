// Text of the PCL XL driver: how each string reaches the printer (resident
// font, soft font, or one 1-bit image per glyph), the resident font's
// selection and attributes, and one Text operator per glyph run.
#pragma once

#include <array>
#include <cstddef>

#include "../common/truetype_tables.h"
#include "pdev.h"
#include "platform/fonts.h"
#include "platform/gdi.h"
#include "softfonts.h"
#include "xl_device_fonts.h"

namespace vdra::pclxl {

enum TEXT_FONT_KIND : LONG {
    TEXT_FONT_OTHER = 0,     // neither device nor TrueType: downloaded
    TEXT_FONT_SOFT = 1,      // downloaded as a soft font
    TEXT_FONT_RESIDENT = 2,  // a resident font, chosen or substituted
};

// How the current string's font was chosen; all zero at the start.
struct FONTSELECTINFO {
    LONG bSubstituted;
    // The row of the resident fonts (0 ... 77) substituted for the face.
    LONG iTableIndex;
    LONG bJapanese;
};

inline constexpr LONG TEXT_ROP = 0xFC;
inline constexpr LONG TEXT_GRAPHICS_ROP = 0xE2;
inline constexpr FLOATL TEXT_ITALIC_SHEAR = 0.31623f;
inline constexpr FLOATL TEXT_BOLD_VALUE = 0.015f;

// The GDI face names of the resident fonts, row j for font j + 1: the 78
// resident faces, then the four Japanese ANSI names.
extern const std::array<const char*, NUM_XL_DEVICE_FONTS> DeviceFontFaceNames;

// iFontPointSize (24.8) and xfFont of the font object; -1 when it has no
// transform or metrics.
void GetPointSize(PDEV* pdev, FONTOBJ* pfo);

// SetFont and the character attributes of a resident font. FALSE for a
// face index outside the resident fonts.
BOOL MakeDeviceFontEsc(PDEV* pdev, FONTOBJ* pfo, const FONTSELECTINFO& selection);

// The character code a substituted resident font prints a character as.
USHORT ResidentCharCode(WCHAR c);

// The character angle of a font transform, in degrees counter-clockwise.
LONG TextAngle(const XFORML& xf);

// One glyph run: codes and advances, then XL_OutputText. face: the ANSI
// face name with its leading '@' kept.
BOOL DrawGlyphs(PDEV* pdev, ULONG count, const GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwsz,
                const FONTSELECTINFO& selection, const char* face, TEXT_FONT_KIND kind, DOWNLOAD_FORM form);

// Character scale and angle, the cursor and the Text operator of one run.
BOOL XL_OutputText(PDEV* pdev, FONTOBJ* pfo, const BYTE* codes, const SHORT* xSpacing, const SHORT* ySpacing,
                   ULONG count, const GLYPHPOS* pgp, TEXT_FONT_KIND kind, DOWNLOAD_FORM form, BOOL oneByte,
                   const char* face);

// The string as 1-bit images with ROP3 0xE2; TRUE when at least one glyph
// was sent.
BOOL DownloadTextAsGraphics(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                            BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

}  // namespace vdra::pclxl
