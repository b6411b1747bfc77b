// A PCL5e device with the engine's text objects: resident fonts realised
// from the driver's own metrics, TrueType fonts from the DejaVu files, and
// strings laid out in them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ddi.h"
#include "pcl5e/text.h"
#include "platform/objects.h"
#include "platform/standin.h"
#include "test_fonts.h"
#include "vector_fixture.h"

namespace text {

// The resident Courier and Arial.
inline constexpr ULONG COURIER = 28;
inline constexpr ULONG ARIAL = 7;
inline constexpr ULONG LINE_PRINTER = 1;

class TextTest : public vectors::VectorTest {
public:
    void TearDown() override {
        for (STROBJ* pstro : strings_) {
            EXPECT_TRUE(standin::DeleteStringObject(pstro));
        }
        for (FONTOBJ* pfo : fonts_) {
            EXPECT_TRUE(standin::DeleteFontObject(pfo));
        }
        VectorTest::TearDown();
    }

    struct TrueTypeOptions {
        std::u16string face;
        double points = 12.0;
        double angle = 0.0;
        bool bold = false;
        bool italic = false;
        bool vertical = false;
        bool raster = false;
        std::string path = testfonts::DejaVuSans();
    };

    FONTOBJ* TrueType(const TrueTypeOptions& options) {
        standin::TrueTypeFontConfig config;
        config.path = options.path;
        config.pixelsPerEm = standin::PixelsPerEm(options.points, 600);
        config.angleDegrees = options.angle;
        config.simulateBold = options.bold;
        config.simulateItalic = options.italic;
        config.vertical = options.vertical;
        config.rasterFont = options.raster;
        config.faceName = options.face;
        std::string error;
        FONTOBJ* pfo = standin::CreateTrueTypeFont(config, &error);
        EXPECT_NE(pfo, nullptr) << error;
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }

    FONTOBJ* TrueType(const std::u16string& face, double points = 12.0) {
        TrueTypeOptions options;
        options.face = face;
        options.points = points;
        return TrueType(options);
    }

    // A resident font as the engine realises it from the driver's metrics.
    FONTOBJ* Device(ULONG iFace, double points = 12.0, double angle = 0.0) {
        ULONG_PTR id = 0;
        IFIMETRICS* ifi = DrvQueryFont(vdra::HandleOf(pdev_), 0, iFace, &id);
        EXPECT_NE(ifi, nullptr);
        if (ifi == nullptr) {
            return nullptr;
        }
        metrics_.emplace_back(reinterpret_cast<const BYTE*>(ifi), reinterpret_cast<const BYTE*>(ifi) + ifi->cjThis);
        standin::FontObjectConfig config;
        config.iFace = iFace;
        config.flFontType = FO_TYPE_DEVICE;
        config.pifi = reinterpret_cast<const IFIMETRICS*>(metrics_.back().data());
        config.xform = standin::FontTransform(standin::PixelsPerEm(points, 600) / ifi->fwdUnitsPerEm, angle);
        config.glyphHandles = 256;
        FONTOBJ* pfo = standin::CreateFontObject(config);
        EXPECT_NE(pfo, nullptr);
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }

    // Text in a TrueType font object made by TrueType().
    STROBJ* Text(FONTOBJ* pfo, const std::u16string& text, POINTL origin, bool whole = true, ULONG batch = 0) {
        standin::FontStringConfig config;
        config.origin = origin;
        config.whole = whole;
        config.batch = batch;
        return Keep(standin::CreateTextString(pfo, text, config));
    }

    STROBJ* Glyphs(FONTOBJ* pfo, const std::vector<HGLYPH>& glyphs, POINTL origin) {
        standin::FontStringConfig config;
        config.origin = origin;
        return Keep(standin::CreateGlyphString(pfo, glyphs, config));
    }

    // Resident-font text: each byte its glyph handle, 50 dots apart, the
    // background 40 dots above and 10 below the baseline.
    STROBJ* DeviceText(const std::string& bytes, POINTL origin, bool withCharacters = true) {
        standin::StringObjectConfig config;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            GLYPHPOS gp{};
            gp.hg = static_cast<BYTE>(bytes[i]);
            gp.ptl = POINTL{origin.x + static_cast<LONG>(i) * 50, origin.y};
            config.glyphs.push_back(gp);
            if (withCharacters) {
                config.text.push_back(static_cast<char16_t>(static_cast<BYTE>(bytes[i])));
            }
        }
        config.rclBkGround =
            RECTL{origin.x, origin.y - 40, origin.x + static_cast<LONG>(bytes.size()) * 50, origin.y + 10};
        return Keep(standin::CreateStringObject(config));
    }

    BOOL Draw(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco = nullptr, BRUSHOBJ* fore = nullptr, RECTL* extra = nullptr,
              RECTL* opaque = nullptr, BRUSHOBJ* opaqueBrush = nullptr) {
        return DrvTextOut(pso_, pstro, pfo, pco, extra, opaque, fore, opaqueBrush, nullptr, 0x0D0D);
    }

    CLIPOBJ* PageClip() {
        return Clip(DC_TRIVIAL, RECTL{0, 0, static_cast<LONG>(pdev_->ulHorzRes), static_cast<LONG>(pdev_->ulVertRes)});
    }

    static std::string Esc(const std::string& text) { return "\x1b" + text; }

private:
    STROBJ* Keep(STROBJ* pstro) {
        EXPECT_NE(pstro, nullptr);
        if (pstro != nullptr) {
            strings_.push_back(pstro);
        }
        return pstro;
    }

    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
    std::vector<std::vector<BYTE>> metrics_;
};

}  // namespace text
