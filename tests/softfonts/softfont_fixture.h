// A PCL5e PDEV writing to a memory job, and font objects for it: real
// DejaVu fonts and fonts built by the test, served through FreeType, or
// served raw (malformed ones) with metrics borrowed from a sound font.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcl5e/pcl_write.h"
#include "pcl5e/softfont_cache.h"
#include "pcl5e_fixture.h"
#include "platform/objects.h"
#include "sfnt_builder.h"
#include "softfont_reader.h"
#include "test_fonts.h"

namespace softfonttest {

using sfnt::Bytes;

// A font of n box glyphs; glyph 0 is .notdef, 'A' onwards map to 1 ... n - 1.
inline sfnt::FontPlan BoxFont(int glyphs = 8) {
    sfnt::FontPlan plan;
    for (int g = 0; g < glyphs; ++g) {
        plan.glyphs.push_back(sfnt::BoxGlyph(static_cast<std::int16_t>(100 + 10 * g), 0,
                                             static_cast<std::int16_t>(900 + 10 * g), static_cast<std::int16_t>(1400)));
        if (g > 0) {
            plan.characters[static_cast<char16_t>(u'A' + g - 1)] = static_cast<std::uint16_t>(g);
        }
    }
    return plan;
}

class SoftFontTest : public testsupport::Pcl5eJobTest {
protected:
    void SetUp() override {
        Pcl5eJobTest::SetUp();
        dm_ = testsupport::DefaultUserDevmode();
        pdev_ = Open(dm_);
        ASSERT_NE(pdev_, nullptr);
        pdev_->iFontPointSize = 12 * 256;
    }
    void TearDown() override {
        if (pdev_ != nullptr) {
            vdra::pcl5e::ReleaseDownloadedFonts(pdev_);
        }
        for (STROBJ* s : strings_) {
            standin::DeleteStringObject(s);
        }
        for (FONTOBJ* f : fonts_) {
            standin::DeleteFontObject(f);
        }
        Pcl5eJobTest::TearDown();
    }

    FONTOBJ* Font(const standin::TrueTypeFontConfig& config) {
        std::string error;
        FONTOBJ* pfo = standin::CreateTrueTypeFont(config, &error);
        EXPECT_NE(pfo, nullptr) << error;
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }
    FONTOBJ* FileFont(const std::string& path, double ppem = 100.0, bool bold = false) {
        standin::TrueTypeFontConfig config;
        config.path = path;
        config.pixelsPerEm = ppem;
        config.simulateBold = bold;
        return Font(config);
    }
    FONTOBJ* ImageFont(const Bytes& image, double ppem = 100.0, ULONG faceIndex = 0) {
        standin::TrueTypeFontConfig config;
        config.image = image;
        config.pixelsPerEm = ppem;
        config.faceIndex = faceIndex;
        return Font(config);
    }
    // A font object serving these bytes as its file, with the metrics and
    // transform of a sound font and the given glyph count.
    FONTOBJ* RawFont(const Bytes& image, FONTOBJ* metricsFrom, ULONG glyphs) {
        standin::FontObjectConfig config;
        config.flFontType = FO_TYPE_TRUETYPE;
        config.iTTUniq = 0x7000 + fonts_.size();
        config.pifi = FONTOBJ_pifi(metricsFrom);
        XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(metricsFrom), &config.xform);
        config.fileImage = image;
        config.glyphHandles = glyphs;
        FONTOBJ* pfo = standin::CreateFontObject(config);
        fonts_.push_back(pfo);
        return pfo;
    }
    STROBJ* Glyphs(FONTOBJ* pfo, const std::vector<HGLYPH>& glyphs, ULONG batch = 0) {
        standin::FontStringConfig config;
        config.origin = POINTL{300, 600};
        config.batch = batch;
        config.whole = batch == 0;
        STROBJ* pstro = standin::CreateGlyphString(pfo, glyphs, config);
        if (pstro == nullptr) {
            // Raw fonts have no advances: positions 50 pixels apart.
            standin::StringObjectConfig raw;
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                raw.glyphs.push_back(GLYPHPOS{glyphs[i], nullptr, POINTL{300 + 50 * static_cast<LONG>(i), 600}});
            }
            raw.batch = batch;
            raw.whole = batch == 0;
            pstro = standin::CreateStringObject(raw);
        }
        strings_.push_back(pstro);
        return pstro;
    }
    STROBJ* Text(FONTOBJ* pfo, const std::u16string& text) {
        STROBJ* pstro = standin::CreateTextString(pfo, text, standin::FontStringConfig{POINTL{300, 600}});
        strings_.push_back(pstro);
        return pstro;
    }
    // What the PDEV has written so far, and forgets it.
    std::string Take() {
        vdra::pcl5e::FlushOutput(pdev_);
        std::string all = Output();
        std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return fresh;
    }
    softfonts::Reading Read() { return softfonts::ReadSoftFonts(Take()); }

    vdra::DRIVER_DEVMODE dm_{};
    vdra::pcl5e::PDEV* pdev_ = nullptr;
    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
    std::size_t taken_ = 0;
};

inline std::string Join(const std::vector<std::string>& events) {
    std::string out;
    for (const std::string& e : events) {
        out += (out.empty() ? "" : ", ") + e;
    }
    return out;
}

}  // namespace softfonttest
