// A PCL XL device on a started page with TrueType font objects built from
// test fonts or the system's DejaVu, strings in them, and the text call;
// every engine object is deleted at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pclxl/softfonts.h"
#include "pclxl/text.h"
#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"
#include "platform/objects.h"
#include "platform/standin.h"
#include "sfnt_builder.h"
#include "test_fonts.h"
#include "xl_drawing_fixture.h"
#include "xl_softfont_reader.h"

namespace xltext {

namespace op = vdra::pclxl::op;
namespace at = vdra::pclxl::attr;
using sfnt::Bytes;
using xldraw::Hex;

// Glyph g of a box font is a box 100 + 10 g units from the left; glyph 1
// is 'A', 2 'B' and so on.
inline sfnt::FontPlan BoxFont(int glyphs = 8) {
    sfnt::FontPlan plan;
    for (int g = 0; g < glyphs; ++g) {
        plan.glyphs.push_back(
            sfnt::BoxGlyph(static_cast<std::int16_t>(100 + 10 * g), 0, static_cast<std::int16_t>(900 + 10 * g), 1400));
        if (g > 0 && g < 27) {
            plan.characters[static_cast<char16_t>(u'A' + g - 1)] = static_cast<std::uint16_t>(g);
        }
    }
    return plan;
}

// A TrueType realisation at pixels per em, simulated or turned.
inline standin::TrueTypeFontConfig Realised(double ppem, bool bold = false, bool italic = false, double angle = 0.0,
                                            bool vertical = false) {
    standin::TrueTypeFontConfig config;
    config.pixelsPerEm = ppem;
    config.simulateBold = bold;
    config.simulateItalic = italic;
    config.angleDegrees = angle;
    config.vertical = vertical;
    return config;
}

inline Bytes FontFile(const sfnt::FontPlan& plan) { return sfnt::Assemble(sfnt::BuildTables(plan)); }

// The operators of a decoded stream, in order.
inline std::vector<std::uint8_t> Ops(const xlcheck::Decoded& d) { return d.Operators(); }

inline int Count(const xlcheck::Decoded& d, std::uint8_t op) {
    int n = 0;
    for (const xlcheck::Operation& o : d.operations) {
        n += o.op == op ? 1 : 0;
    }
    return n;
}

inline const xlcheck::Operation* First(const xlcheck::Decoded& d, std::uint8_t op) {
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == op) {
            return &o;
        }
    }
    return nullptr;
}

inline std::string Name(const xlcheck::Operation* o) {
    if (o == nullptr || o->Get(at::FontName) == nullptr) {
        return {};
    }
    const Bytes b = o->Get(at::FontName)->Bytes();
    return std::string(b.begin(), b.end());
}

class XlTextTest : public xldraw::XlDrawingTest {
protected:
    void TearDown() override {
        for (BRUSHOBJ* b : ownBrushes_) {
            EXPECT_TRUE(standin::DeleteBrushObject(b));
        }
        for (STROBJ* s : strings_) {
            EXPECT_TRUE(standin::DeleteStringObject(s));
        }
        for (FONTOBJ* f : fonts_) {
            EXPECT_TRUE(standin::DeleteFontObject(f));
        }
        XlDrawingTest::TearDown();
    }

    FONTOBJ* TrueType(const Bytes& image, standin::TrueTypeFontConfig config = {}) {
        config.image = image;
        std::string error;
        FONTOBJ* pfo = standin::CreateTrueTypeFont(config, &error);
        EXPECT_NE(pfo, nullptr) << error;
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }
    FONTOBJ* DejaVu(standin::TrueTypeFontConfig config = {}) {
        config.path = testfonts::DejaVuSans();
        std::string error;
        FONTOBJ* pfo = standin::CreateTrueTypeFont(config, &error);
        EXPECT_NE(pfo, nullptr) << error;
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }
    FONTOBJ* Object(const standin::FontObjectConfig& config) {
        FONTOBJ* pfo = standin::CreateFontObject(config);
        EXPECT_NE(pfo, nullptr);
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }
    STROBJ* Text(FONTOBJ* pfo, const std::u16string& text, POINTL origin = {600, 600}, bool whole = true,
                 ULONG batch = 0) {
        standin::FontStringConfig config;
        config.origin = origin;
        config.whole = whole;
        config.batch = batch;
        return KeepString(standin::CreateTextString(pfo, text, config));
    }
    STROBJ* GlyphsOf(FONTOBJ* pfo, const std::vector<HGLYPH>& glyphs, POINTL origin = {600, 600}) {
        standin::FontStringConfig config;
        config.origin = origin;
        return KeepString(standin::CreateGlyphString(pfo, glyphs, config));
    }
    // A string of the glyphs at the positions, with its characters.
    STROBJ* Placed(const std::vector<GLYPHPOS>& glyphs, const std::u16string& text = {}, bool whole = true,
                   RECTL background = {}) {
        standin::StringObjectConfig config;
        config.glyphs = glyphs;
        config.whole = whole;
        config.text = text;
        config.rclBkGround = background;
        return KeepString(standin::CreateStringObject(config));
    }
    STROBJ* KeepString(STROBJ* pstro) {
        EXPECT_NE(pstro, nullptr);
        if (pstro != nullptr) {
            strings_.push_back(pstro);
        }
        return pstro;
    }
    BOOL TextOut(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco = nullptr, RECTL* extra = nullptr, RECTL* opaque = nullptr,
                 BRUSHOBJ* fore = nullptr, BRUSHOBJ* opaqueBrush = nullptr) {
        if (fore == nullptr) {
            fore = Solid(0);
        }
        POINTL origin{0, 0};
        return DrvTextOut(pso_, pstro, pfo, pco, extra, opaque, fore, opaqueBrush, &origin, 0x0D0D);
    }
    vdra::PRIVATE_DEVMODE& Settings() { return pdev_->dm.dmPrivate; }

    BRUSHOBJ* Brush(const standin::BrushConfig& config) {
        BRUSHOBJ* pbo = standin::CreateBrushObject(config);
        EXPECT_NE(pbo, nullptr);
        if (pbo != nullptr) {
            ownBrushes_.push_back(pbo);
        }
        return pbo;
    }

    std::vector<BRUSHOBJ*> ownBrushes_;
    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
};

}  // namespace xltext
