/*
 * Builds the name a soft font goes by from its iUniq, face and simulation flags, for example
 * OT:1f:Face:bi.
 */
#include "softfont_names.h"

#include <cstdio>
#include <cstring>

#include "platform/gdi.h"

namespace vdra::pclxl {

void ConstructTTFName(DLFONT* font, BOOL outline) {
    const bool bold = (font->flDLFont & FO_SIM_BOLD) != 0;
    const bool italic = (font->flDLFont & FO_SIM_ITALIC) != 0;
    const char* suffix = bold && italic ? "bi" : italic ? "i" : bold ? "b" : "n";
    // One byte longer than szFaceName, so that the format finds a terminator even when the face
    // fills its array.
    char face[sizeof(font->szFaceName) + 1];
    std::memcpy(face, font->szFaceName, sizeof(font->szFaceName));
    face[sizeof(font->szFaceName)] = 0;
    // A name that does not fit is cut, never overrun.
    std::snprintf(font->szXLFontName, sizeof(font->szXLFontName), "%s:%x:%s:%s", outline ? "OT" : "BM",
                  static_cast<unsigned>(font->iUniq), face, suffix);
}

}  // namespace vdra::pclxl
