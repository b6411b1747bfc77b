#include "truetype_text.h"

#include <algorithm>
#include <cmath>

#include "common/ddi.h"
#include "platform/objects.h"
#include "platform/standin.h"
#include "resident_text.h"

namespace player {
namespace {

struct GlyphImages {
    const STROBJ* string;
    const RECTL* underline;  // or NULL
};

// The string's glyph bitmaps in black on the engine's bitmap.
bool PaintGlyphs(SURFOBJ* bitmap, POINTL origin, void* context) {
    const auto* images = static_cast<const GlyphImages*>(context);
    const STROBJ* string = images->string;
    if (images->underline != nullptr) {
        const RECTL& r = *images->underline;
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                standin::WriteBitmapColor(bitmap, x - origin.x, y - origin.y, 0x000000);
            }
        }
    }
    for (ULONG i = 0; i < string->cGlyphs; ++i) {
        const GLYPHPOS& gp = string->pgp[i];
        if (gp.pgdf == nullptr || gp.pgdf->pgb == nullptr) {
            continue;
        }
        const GLYPHBITS* bits = gp.pgdf->pgb;
        const LONG stride = (bits->sizlBitmap.cx + 7) / 8;
        for (LONG row = 0; row < bits->sizlBitmap.cy; ++row) {
            for (LONG col = 0; col < bits->sizlBitmap.cx; ++col) {
                if ((bits->aj[row * stride + col / 8] & (0x80 >> (col % 8))) == 0) {
                    continue;
                }
                standin::WriteBitmapColor(bitmap, gp.ptl.x + bits->ptlOrigin.x + col - origin.x,
                                          gp.ptl.y + bits->ptlOrigin.y + row - origin.y, 0x000000);
            }
        }
    }
    return true;
}

RECTL Union(const RECTL& a, const RECTL& b) {
    return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

bool Intersects(const RECTL& a, const RECTL& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Where the string puts anything: its background, the ink of its glyphs,
// and its underline, whatever the angle.
RECTL Reach(const STROBJ& string, const RECTL* underline) {
    RECTL reach = string.rclBkGround;
    for (ULONG i = 0; i < string.cGlyphs; ++i) {
        const GLYPHPOS& gp = string.pgp[i];
        const GLYPHBITS* bits = gp.pgdf != nullptr ? gp.pgdf->pgb : nullptr;
        if (bits == nullptr || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) {
            continue;
        }
        const LONG left = gp.ptl.x + bits->ptlOrigin.x;
        const LONG top = gp.ptl.y + bits->ptlOrigin.y;
        reach = Union(reach, RECTL{left, top, left + bits->sizlBitmap.cx, top + bits->sizlBitmap.cy});
    }
    return underline != nullptr ? Union(reach, *underline) : reach;
}

}  // namespace

TrueTypeText::TrueTypeText(const DdiTable& ddi, DHPDEV pdev, LONG dpi) : m_ddi(ddi), m_pdev(pdev), m_dpi(dpi) {}

TrueTypeText::~TrueTypeText() {
    for (auto& [key, font] : m_fonts) {
        standin::DeleteFontObject(font);
    }
}

FONTOBJ* TrueTypeText::FontFor(const TextCall& call, std::string& error) {
    const Key key{call.file, call.points, call.angle, call.bold, call.italic, call.face};
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) {
        return it->second;
    }
    standin::TrueTypeFontConfig config;
    config.path = call.file;
    config.pixelsPerEm = standin::PixelsPerEm(call.points, m_dpi);
    config.angleDegrees = call.angle;
    config.simulateBold = call.bold;
    config.simulateItalic = call.italic;
    config.faceName = Utf8ToUtf16(call.face);
    config.dpi = m_dpi;
    FONTOBJ* font = standin::CreateTrueTypeFont(config, &error);
    if (font != nullptr) {
        m_fonts.emplace(key, font);
    }
    return font;
}

TrueTypeText::Result TrueTypeText::Draw(SURFOBJ* pso, const TextCall& call, LONG bandTop, RECTL surface, bool band,
                                        std::string& message) {
    const std::string where = "line " + std::to_string(call.line) + ": ";
    std::string error;
    FONTOBJ* font = FontFor(call, error);
    if (font == nullptr) {
        message = where + error;
        return Result::Failed;
    }
    auto glyphMode = m_ddi.Get<decltype(&DrvGetGlyphMode)>(INDEX_DrvGetGlyphMode);
    auto textOut = m_ddi.Get<decltype(&DrvTextOut)>(INDEX_DrvTextOut);
    if (glyphMode != nullptr && !m_glyphModeAsked) {
        m_glyphModeAsked = true;
        glyphMode(m_pdev, font);
    }
    standin::FontStringConfig layout;
    layout.origin = POINTL{call.x, call.y - bandTop};
    STROBJ* string = standin::CreateTextString(font, Utf8ToUtf16(call.text), layout);
    if (string == nullptr) {
        message = where + "the text cannot be laid out";
        return Result::Failed;
    }
    standin::ClipConfig clipConfig;
    clipConfig.iDComplexity = band ? DC_RECT : DC_TRIVIAL;
    clipConfig.rclBounds = surface;
    CLIPOBJ* clip = standin::CreateClipObject(clipConfig);
    BRUSHOBJ foreground{};
    foreground.iSolidColor = 0;
    // The underline of unturned text, and the empty rectangle that ends the
    // list.
    RECTL extra[2] = {};
    RECTL* prclExtra = nullptr;
    const IFIMETRICS* pifi = FONTOBJ_pifi(font);
    if (call.underline && std::fmod(call.angle, 360.0) == 0.0 && pifi != nullptr && pifi->fwdUnitsPerEm > 0 &&
        string->cGlyphs != 0) {
        const double scale = standin::PixelsPerEm(call.points, m_dpi) / pifi->fwdUnitsPerEm;
        const LONG top = layout.origin.y - static_cast<LONG>(std::lround(pifi->fwdUnderscorePosition * scale));
        const LONG height = std::max<LONG>(1, static_cast<LONG>(std::lround(pifi->fwdUnderscoreSize * scale)));
        extra[0] = RECTL{string->rclBkGround.left, top, string->rclBkGround.right, top + height};
        prclExtra = extra;
    }
    Result result = Result::Drawn;
    if (band && !Intersects(Reach(*string, prclExtra), surface)) {
        // A band the string does not reach gets no call.
    } else if (clip == nullptr) {
        message = where + "no clip for the text";
        result = Result::Failed;
    } else if (string->cGlyphs != 0 && (textOut == nullptr || !textOut(pso, string, font, clip, prclExtra, nullptr,
                                                                       &foreground, nullptr, nullptr, 0x0D0D))) {
        // The engine draws what the driver refuses.
        GlyphImages images{string, prclExtra};
        RECTL bounds = string->rclBkGround;
        if (prclExtra != nullptr) {
            bounds.bottom = std::max(bounds.bottom, prclExtra->bottom);
        }
        if (standin::RenderThroughBitmap(pso, clip, bounds, PaintGlyphs, &images)) {
            message = where + "the driver refused DrvTextOut; the engine drew the glyphs as images";
            result = Result::DrawnByEngine;
        } else {
            message = where + "the driver refused DrvTextOut and the engine could not draw the glyphs";
            result = Result::Failed;
        }
    }
    if (clip != nullptr) {
        standin::DeleteClipObject(clip);
    }
    standin::DeleteStringObject(string);
    return result;
}

}  // namespace player
