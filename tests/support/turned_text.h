// Turned TrueType strings that cross band edges, and the check that a job
// prints every glyph of them once: each ink pixel of a glyph, at the place
// the engine lays it out, lies inside the clip of exactly one of the
// characters the job prints for that glyph. The stream readers of the two
// languages tell which characters a job prints, where, and through which
// clip; a character printed where no glyph of the strings lies is a fault
// too.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "platform/standin.h"

namespace turnedtext {

inline constexpr double kPoints = 20;
inline constexpr LONG kDpi = 600;
inline constexpr char kText[] = "Turned a quarter";

// A string's baseline angle, counter-clockwise, and its first origin on a
// portrait Letter page at 600 dots per inch; each one reaches into at least
// two of the bands of 1100 rows the raster mode draws the page in.
struct Case {
    double angle;
    LONG x;
    LONG y;
};
inline constexpr Case kCases[] = {
    {0, 600, 1120},     // across the edge at 1100
    {45, 600, 2400},    // up and to the right across 2200
    {90, 3000, 3400},   // up across 3300 and 2200
    {180, 4300, 4410},  // upside down, across 4400
    {270, 4000, 4500},  // down across 5500
};

inline std::string Script(const std::string& font) {
    std::string script = "page\n";
    for (const Case& c : kCases) {
        script += "text truetype \"" + font + "\" " + std::to_string(static_cast<int>(kPoints)) + " " +
                  std::to_string(c.x) + " " + std::to_string(c.y) + " \"" + kText + "\" angle " +
                  std::to_string(static_cast<int>(c.angle)) + "\n";
    }
    return script;
}

// A character a job prints: its origin on the page, its code, and the clip
// it is printed through, [left, right) x [top, bottom).
struct Printed {
    LONG x = 0;
    LONG y = 0;
    unsigned code = 0;
    RECTL clip{};
};

// A clip that lets the whole page through.
inline constexpr RECTL kNoClip{-0x40000000, -0x40000000, 0x40000000, 0x40000000};

// A glyph of the strings as the engine lays it out on the page, with its
// ink pixels.
struct Glyph {
    std::size_t string = 0;  // its case
    std::string what;        // for messages
    POINTL origin{};
    HGLYPH hg = 0;
    std::vector<POINTL> ink;
};

inline std::vector<Glyph> LayOut(const std::string& font) {
    std::vector<Glyph> glyphs;
    const std::u16string text(std::begin(kText), std::end(kText) - 1);
    for (std::size_t n = 0; n < std::size(kCases); ++n) {
        const Case& c = kCases[n];
        standin::TrueTypeFontConfig config;
        config.path = font;
        config.pixelsPerEm = standin::PixelsPerEm(kPoints, kDpi);
        config.angleDegrees = c.angle;
        config.dpi = kDpi;
        FONTOBJ* pfo = standin::CreateTrueTypeFont(config);
        if (pfo == nullptr) {
            return {};
        }
        standin::FontStringConfig layout;
        layout.origin = POINTL{c.x, c.y};
        STROBJ* string = standin::CreateTextString(pfo, text, layout);
        for (ULONG i = 0; string != nullptr && i < string->cGlyphs; ++i) {
            const GLYPHPOS& gp = string->pgp[i];
            Glyph glyph;
            glyph.string = n;
            // Appended piece by piece: GCC 12 at -O3 takes a literal plus a
            // temporary string for an overlapping copy.
            glyph.what = "'";
            glyph.what += kText[i];
            glyph.what += "' (character ";
            glyph.what += std::to_string(i);
            glyph.what += ") of the string at ";
            glyph.what += std::to_string(static_cast<int>(c.angle));
            glyph.what += " degrees";
            glyph.origin = gp.ptl;
            glyph.hg = gp.hg;
            const GLYPHBITS* bits = gp.pgdf != nullptr ? gp.pgdf->pgb : nullptr;
            const LONG stride = bits != nullptr ? (bits->sizlBitmap.cx + 7) / 8 : 0;
            for (LONG row = 0; bits != nullptr && row < bits->sizlBitmap.cy; ++row) {
                for (LONG col = 0; col < bits->sizlBitmap.cx; ++col) {
                    if ((bits->aj[row * stride + col / 8] & (0x80 >> (col % 8))) != 0) {
                        glyph.ink.push_back(
                            POINTL{gp.ptl.x + bits->ptlOrigin.x + col, gp.ptl.y + bits->ptlOrigin.y + row});
                    }
                }
            }
            glyphs.push_back(std::move(glyph));
        }
        standin::DeleteStringObject(string);
        standin::DeleteFontObject(pfo);
    }
    return glyphs;
}

// The cases whose ink stays within one band (of 1100 rows), which would
// test nothing here.
inline std::vector<std::size_t> CasesInOneBand(const std::vector<Glyph>& glyphs) {
    std::vector<std::size_t> cases;
    for (std::size_t n = 0; n < std::size(kCases); ++n) {
        LONG first = -1;
        bool crosses = false;
        for (const Glyph& glyph : glyphs) {
            if (glyph.string != n) {
                continue;
            }
            for (const POINTL& pixel : glyph.ink) {
                first = first < 0 ? pixel.y / 1100 : first;
                crosses = crosses || pixel.y / 1100 != first;
            }
        }
        if (!crosses) {
            cases.push_back(n);
        }
    }
    return cases;
}

// One line for each glyph whose ink is not printed exactly once, and for
// each character printed where no glyph lies. A glyph's character code is
// its handle plus codeOffset.
inline std::vector<std::string> Faults(const std::vector<Glyph>& glyphs, const std::vector<Printed>& printed,
                                       unsigned codeOffset) {
    std::vector<std::string> faults;
    std::vector<bool> matched(printed.size(), false);
    for (const Glyph& glyph : glyphs) {
        std::vector<RECTL> clips;
        for (std::size_t k = 0; k < printed.size(); ++k) {
            const Printed& p = printed[k];
            if (p.x == glyph.origin.x && p.y == glyph.origin.y && p.code == glyph.hg + codeOffset) {
                clips.push_back(p.clip);
                matched[k] = true;
            }
        }
        std::size_t never = 0;
        std::size_t again = 0;
        for (const POINTL& pixel : glyph.ink) {
            int times = 0;
            for (const RECTL& clip : clips) {
                const bool inside =
                    pixel.x >= clip.left && pixel.x < clip.right && pixel.y >= clip.top && pixel.y < clip.bottom;
                times += inside ? 1 : 0;
            }
            never += times == 0 ? 1 : 0;
            again += times > 1 ? 1 : 0;
        }
        if (never != 0 || again != 0) {
            faults.push_back(glyph.what + ", printed " + std::to_string(clips.size()) +
                             " times: " + std::to_string(never) + " of its " + std::to_string(glyph.ink.size()) +
                             " ink pixels never, " + std::to_string(again) + " more than once");
        }
    }
    for (std::size_t k = 0; k < printed.size(); ++k) {
        if (!matched[k]) {
            faults.push_back("character " + std::to_string(printed[k].code) + " printed at (" +
                             std::to_string(printed[k].x) + ", " + std::to_string(printed[k].y) +
                             ") where no glyph lies");
        }
    }
    return faults;
}

}  // namespace turnedtext
