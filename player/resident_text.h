// Text in the printer's resident fonts, as the engine hands it to a driver:
// it finds the face among the driver's fonts, turns the characters into
// glyph handles through the driver's glyph set, asks the driver for the
// font's extents and the advances, and calls DrvTextOut.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ddi_table.h"
#include "job_script.h"
#include "platform/fonts.h"
#include "platform/gdi.h"

namespace player {

// A script's UTF-8 text as UTF-16; characters beyond 16 bits become '?'.
std::u16string Utf8ToUtf16(const std::string& text);

class ResidentText {
public:
    ResidentText(const DdiTable& ddi, DHPDEV pdev, ULONG fontCount, LONG dpi, RECTL surface);
    ~ResidentText();
    ResidentText(const ResidentText&) = delete;
    ResidentText& operator=(const ResidentText&) = delete;

    enum class Result { Drawn, NotAvailable, Refused };
    // Draws the call with its coordinates moved up by bandTop; in a band of
    // bandHeight rows (0: the whole page) clipped to the band, so that a
    // string reaching into two bands prints each part once, and not drawn
    // at all in a band its background does not reach.
    Result Draw(SURFOBJ* pso, const TextCall& call, LONG bandTop, LONG bandHeight, std::string& message);

private:
    struct Face {
        ULONG index = 0;
        std::vector<BYTE> metrics;  // the IFIMETRICS the driver gave
    };
    // A realised font and the extents the driver gave for it.
    struct Font {
        FONTOBJ* object = nullptr;
        FD_DEVICEMETRICS extents{};
    };
    bool FindFace(const std::string& name, Face& face);
    // The font of the face at the size; nullptr when the driver gives no
    // extents for it.
    const Font* FontFor(const Face& face, double points);

    const DdiTable& m_ddi;
    DHPDEV m_pdev;
    ULONG m_fontCount;
    LONG m_dpi;
    RECTL m_surface;
    bool m_facesRead = false;
    std::map<std::u16string, Face> m_faces;
    std::map<std::pair<ULONG, double>, Font> m_fonts;
    std::map<ULONG, bool> m_glyphModeAsked;
};

}  // namespace player
