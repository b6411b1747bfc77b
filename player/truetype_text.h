// Text in TrueType fonts from font files, as the engine hands it to a
// driver: the font realised at the call's size, angle and simulations, the
// string laid out in it, and DrvTextOut. A string the driver refuses is
// drawn by the engine itself, as glyph images through the driver's blits.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "ddi_table.h"
#include "job_script.h"
#include "platform/gdi.h"

namespace player {

class TrueTypeText {
public:
    TrueTypeText(const DdiTable& ddi, DHPDEV pdev, LONG dpi);
    ~TrueTypeText();
    TrueTypeText(const TrueTypeText&) = delete;
    TrueTypeText& operator=(const TrueTypeText&) = delete;

    enum class Result { Drawn, DrawnByEngine, Failed };
    // Draws the call with its coordinates moved up by bandTop, clipped to
    // the surface; a band's surface is a clip rectangle of its own, so that
    // a string reaching into two bands prints each part once, and a band
    // that no glyph, background or underline of the string reaches gets no
    // call.
    Result Draw(SURFOBJ* pso, const TextCall& call, LONG bandTop, RECTL surface, bool band, std::string& message);

private:
    using Key = std::tuple<std::string, double, double, bool, bool, std::string>;
    FONTOBJ* FontFor(const TextCall& call, std::string& error);

    const DdiTable& m_ddi;
    DHPDEV m_pdev;
    LONG m_dpi;
    std::map<Key, FONTOBJ*> m_fonts;
    bool m_glyphModeAsked = false;
};

}  // namespace player
