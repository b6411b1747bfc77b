#include "resident_text.h"

#include <cmath>
#include <cstring>

#include "common/ddi.h"
#include "platform/standin.h"

namespace player {

// The lead byte gives the sequence length and the low six bits of each following byte are shifted
// in: C3 A9 becomes (3 << 6) | 0x29 = 0xE9. A sequence cut off by the end of the text uses the
// bytes that are there.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        std::size_t length = 1;
        if (c >= 0xF0) {
            cp = c & 0x07;
            length = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            length = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // A character beyond 0xFFFF becomes a single '?' and not a surrogate pair, since HandleOf
        // looks up one 16-bit unit at a time.
        out.push_back(cp < 0x10000 ? static_cast<char16_t>(cp) : u'?');
        i += length;
    }
    return out;
}

namespace {

// The face name the driver gave, from the record's own offset.
std::u16string FaceName(const std::vector<BYTE>& metrics) {
    if (metrics.size() < sizeof(IFIMETRICS)) {
        return u"";
    }
    IFIMETRICS ifi;
    std::memcpy(&ifi, metrics.data(), sizeof(ifi));
    std::u16string name;
    // Reads little-endian 16-bit units up to a zero or the end of the copied record, so a name
    // without a terminator does not run past the buffer.
    for (std::size_t at = static_cast<std::size_t>(ifi.dpwszFaceName); at + 1 < metrics.size(); at += 2) {
        char16_t c = static_cast<char16_t>(metrics[at] | (metrics[at + 1] << 8));
        if (c == 0) {
            break;
        }
        name.push_back(c);
    }
    return name;
}

// The glyph handle of a character through the driver's glyph set; false
// when the set has none.
bool HandleOf(const FD_GLYPHSET* set, char16_t c, HGLYPH& handle) {
    const WCRUN* runs = &set->awcrun[0];
    for (ULONG r = 0; r < set->cRuns; ++r) {
        // A run covers consecutive characters, and its handles are indexed from its first one.
        // With wcLow 0x20 and cGlyphs 95 it reaches 0x7E, and 'A' (0x41) takes phg[0x21].
        if (c >= runs[r].wcLow && c < runs[r].wcLow + runs[r].cGlyphs) {
            handle = runs[r].phg[c - runs[r].wcLow];
            return true;
        }
    }
    return false;
}

}  // namespace

ResidentText::ResidentText(const DdiTable& ddi, DHPDEV pdev, ULONG fontCount, LONG dpi, RECTL surface)
    : m_ddi(ddi), m_pdev(pdev), m_fontCount(fontCount), m_dpi(dpi), m_surface(surface) {}

ResidentText::~ResidentText() {
    for (auto& [key, font] : m_fonts) {
        standin::DeleteFontObject(font.object);
    }
}

bool ResidentText::FindFace(const std::string& name, Face& face) {
    auto queryFont = m_ddi.Get<decltype(&DrvQueryFont)>(INDEX_DrvQueryFont);
    // The driver's faces are listed once, at the first lookup; later lookups use the stored
    // copies.
    if (!m_facesRead && queryFont != nullptr) {
        m_facesRead = true;
        // DrvQueryFont numbers a device's fonts from 1, so the loop includes m_fontCount itself.
        for (ULONG i = 1; i <= m_fontCount; ++i) {
            ULONG_PTR id = 0;
            IFIMETRICS* ifi = queryFont(m_pdev, 0, i, &id);
            // Records shorter than the fixed structure are left out because FontFor copies a whole
            // IFIMETRICS from the stored bytes.
            if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS)) {
                continue;
            }
            Face entry;
            entry.index = i;
            const auto* bytes = reinterpret_cast<const BYTE*>(ifi);
            // Copies all cjThis bytes and not just the structure, because the face name lies at an
            // offset that FaceName follows within the record.
            entry.metrics.assign(bytes, bytes + ifi->cjThis);
            m_faces.emplace(FaceName(entry.metrics), entry);
        }
    }
    auto it = m_faces.find(Utf8ToUtf16(name));
    if (it == m_faces.end()) {
        return false;
    }
    face = it->second;
    return true;
}

const ResidentText::Font* ResidentText::FontFor(const Face& face, double points) {
    auto key = std::make_pair(face.index, points);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) {
        return &it->second;
    }
    auto queryData = m_ddi.Get<decltype(&DrvQueryFontData)>(INDEX_DrvQueryFontData);
    if (queryData == nullptr) {
        return nullptr;
    }
    IFIMETRICS ifi;
    std::memcpy(&ifi, face.metrics.data(), sizeof(ifi));
    double pixelsPerEm = points * m_dpi / 72.0;
    standin::FontObjectConfig config;
    config.iFace = face.index;
    config.flFontType = FO_TYPE_DEVICE;
    config.sizLogResPpi = SIZEL{m_dpi, m_dpi};
    config.xform = standin::FontTransform(ifi.fwdUnitsPerEm > 0 ? pixelsPerEm / ifi.fwdUnitsPerEm : 1.0, 0.0);
    config.cxMax = static_cast<ULONG>(
        std::lround(ifi.fwdMaxCharInc * (ifi.fwdUnitsPerEm > 0 ? pixelsPerEm / ifi.fwdUnitsPerEm : 1.0)));
    config.pifi = reinterpret_cast<const IFIMETRICS*>(face.metrics.data());
    // The handles of the driver's glyph set.
    config.glyphHandles = 256;
    Font font;
    font.object = standin::CreateFontObject(config);
    if (font.object == nullptr) {
        return nullptr;
    }
    // As the engine realises a device font: the driver's extents first.
    if (queryData(m_pdev, font.object, QFD_MAXEXTENTS, 0, nullptr, &font.extents, sizeof(font.extents)) == FD_ERROR) {
        standin::DeleteFontObject(font.object);
        return nullptr;
    }
    return &m_fonts.emplace(key, font).first->second;
}

ResidentText::Result ResidentText::Draw(SURFOBJ* pso, const TextCall& call, LONG bandTop, LONG bandHeight,
                                        std::string& message) {
    std::string where = "line " + std::to_string(call.line) + ": ";
    Face face;
    if (!FindFace(call.face, face)) {
        message = where + "the font \"" + call.face + "\" is not available; the text is left out";
        return Result::NotAvailable;
    }
    auto queryTree = m_ddi.Get<decltype(&DrvQueryFontTree)>(INDEX_DrvQueryFontTree);
    auto queryData = m_ddi.Get<decltype(&DrvQueryFontData)>(INDEX_DrvQueryFontData);
    auto glyphMode = m_ddi.Get<decltype(&DrvGetGlyphMode)>(INDEX_DrvGetGlyphMode);
    auto textOut = m_ddi.Get<decltype(&DrvTextOut)>(INDEX_DrvTextOut);
    ULONG_PTR id = 0;
    const auto* set = queryTree != nullptr
                          ? static_cast<const FD_GLYPHSET*>(queryTree(m_pdev, 0, face.index, QFT_GLYPHSET, &id))
                          : nullptr;
    if (set == nullptr || queryData == nullptr || textOut == nullptr) {
        message = where + "the driver gives no glyph set for \"" + call.face + "\"";
        return Result::Refused;
    }
    const Font* realised = FontFor(face, call.points);
    if (realised == nullptr) {
        message = where + "the driver gives no extents for \"" + call.face + "\"";
        return Result::Refused;
    }
    FONTOBJ* font = realised->object;
    if (glyphMode != nullptr && !m_glyphModeAsked[face.index]) {
        m_glyphModeAsked[face.index] = true;
        glyphMode(m_pdev, font);
    }
    std::u16string text = Utf8ToUtf16(call.text);
    std::vector<GLYPHPOS> glyphs;
    LONG x = call.x;
    const LONG y = call.y - bandTop;
    // The characters that go with the glyphs, one each.
    std::u16string shown;
    for (char16_t c : text) {
        HGLYPH handle = 0;
        if (HandleOf(set, c, handle)) {
            shown.push_back(c);
        } else if (HandleOf(set, u'?', handle)) {
            shown.push_back(u'?');
        } else {
            continue;
        }
        GLYPHDATA data{};
        LONG advance = 0;
        if (queryData(m_pdev, font, QFD_GLYPHANDBITMAP, handle, &data, nullptr, 0) != FD_ERROR) {
            advance = (data.fxD + 8) >> 4;
        }
        glyphs.push_back(GLYPHPOS{handle, nullptr, POINTL{x, y}});
        x += advance;
    }
    if (glyphs.empty()) {
        return Result::Drawn;
    }
    // The background box from the driver's extents (28.4 fixed point).
    STROBJ string{};
    string.cGlyphs = static_cast<ULONG>(glyphs.size());
    string.rclBkGround = RECTL{call.x, y - ((realised->extents.fxMaxAscender + 8) >> 4), x,
                               y + ((realised->extents.fxMaxDescender + 8) >> 4)};
    string.pgp = glyphs.data();
    string.pwszOrg = shown.data();
    if (bandHeight > 0 && (string.rclBkGround.bottom <= 0 || string.rclBkGround.top >= bandHeight)) {
        // A band the string does not reach gets no call.
        return Result::Drawn;
    }
    standin::ClipConfig clipConfig;
    clipConfig.iDComplexity = bandHeight > 0 ? DC_RECT : DC_TRIVIAL;
    clipConfig.rclBounds = m_surface;
    if (bandHeight > 0) {
        clipConfig.rclBounds.bottom = bandHeight;
    }
    CLIPOBJ* clip = standin::CreateClipObject(clipConfig);
    if (clip == nullptr) {
        message = where + "no clip for the text";
        return Result::Refused;
    }
    BRUSHOBJ foreground{};
    foreground.iSolidColor = 0;
    const BOOL drawn = textOut(pso, &string, font, clip, nullptr, nullptr, &foreground, nullptr, nullptr, 0x0D0D);
    standin::DeleteClipObject(clip);
    if (!drawn) {
        message = where + "the driver refused DrvTextOut";
        return Result::Refused;
    }
    return Result::Drawn;
}

}  // namespace player
