// The engine's TrueType fonts through FreeType: metrics from the file's own
// tables, glyphs as FreeType renders them, strings laid out by the advances.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/objects.h"
#include "standin_test.h"
#include "test_fonts.h"

namespace {

using standintest::StandinTest;

class TrueTypeFontTest : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        std::ifstream in(testfonts::DejaVuSans(), std::ios::binary);
        sans_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(sans_.empty()) << "DejaVuSans.ttf is not installed";
    }
    void TearDown() override {
        for (STROBJ* s : strings_) {
            EXPECT_TRUE(standin::DeleteStringObject(s));
        }
        for (FONTOBJ* f : fonts_) {
            EXPECT_TRUE(standin::DeleteFontObject(f));
        }
        EXPECT_EQ(standin::LiveFontObjects(), 0);
        EXPECT_EQ(standin::LivePathObjects(), 0);
        FT_Done_FreeType(library_);
        StandinTest::TearDown();
    }
    FONTOBJ* Font(standin::TrueTypeFontConfig config) {
        std::string error;
        FONTOBJ* pfo = standin::CreateTrueTypeFont(config, &error);
        EXPECT_NE(pfo, nullptr) << error;
        if (pfo != nullptr) {
            fonts_.push_back(pfo);
        }
        return pfo;
    }
    FONTOBJ* Sans(double ppem = 100.0) {
        standin::TrueTypeFontConfig config;
        config.path = testfonts::DejaVuSans();
        config.pixelsPerEm = ppem;
        return Font(config);
    }
    // FreeType's own render of the file, unhinted and monochrome.
    FT_Face OwnFace(double ppem) {
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(sans_.data()),
                                     static_cast<FT_Long>(sans_.size()), 0, &face),
                  0);
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(ppem * 64), 72, 72);
        return face;
    }

    FT_Library library_ = nullptr;
    std::vector<char> sans_;
    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
};

std::u16string Name(const IFIMETRICS* ifi, PTRDIFF offset) {
    return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

TEST_F(TrueTypeFontTest, ObjectFieldsAndFile) {
    FONTOBJ* a = Sans(100.0);
    FONTOBJ* b = Sans(50.0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->iUniq, b->iUniq);
    EXPECT_EQ(a->iTTUniq, b->iTTUniq);
    EXPECT_NE(a->iTTUniq, 0u);
    EXPECT_EQ(a->iFace, 1u);
    EXPECT_EQ(a->flFontType, FO_TYPE_TRUETYPE);
    EXPECT_EQ(a->sizLogResPpi.cx, 600);

    ULONG size = 0;
    const void* file = FONTOBJ_pvTrueTypeFontFile(a, &size);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(size, sans_.size());
    EXPECT_EQ(std::memcmp(file, sans_.data(), size), 0);
    ULONG sizeB = 0;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(b, &sizeB), file) << "one image per file";

    FT_Face own = OwnFace(100.0);
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(a, nullptr), static_cast<ULONG>(own->num_glyphs));
    std::vector<HGLYPH> handles(own->num_glyphs);
    FONTOBJ_cGetAllGlyphHandles(a, handles.data());
    EXPECT_EQ(handles[0], 0u);
    EXPECT_EQ(handles.back(), static_cast<HGLYPH>(own->num_glyphs - 1));
    FT_Done_Face(own);

    standin::TrueTypeFontConfig sims;
    sims.path = testfonts::DejaVuSans();
    sims.simulateBold = true;
    sims.simulateItalic = true;
    FONTOBJ* c = Font(sims);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flFontType, FO_TYPE_TRUETYPE | FO_SIM_BOLD | FO_SIM_ITALIC);
    EXPECT_EQ(c->iTTUniq, a->iTTUniq);
}

TEST_F(TrueTypeFontTest, MetricsFromTheTables) {
    FONTOBJ* pfo = Sans();
    ASSERT_NE(pfo, nullptr);
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
    EXPECT_EQ(ifi->usWinWeight, 400);
    EXPECT_EQ(ifi->fwdMaxCharInc, 3838);  // hhea advanceWidthMax
    EXPECT_EQ(ifi->jWinPitchAndFamily & 3, VARIABLE_PITCH);
    EXPECT_EQ(ifi->jWinPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_NE(ifi->flInfo & FM_INFO_TECH_TRUETYPE, 0u);
    EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"DejaVu Sans");
    EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"DejaVu Sans");
    EXPECT_EQ(Name(ifi, ifi->dpwszStyleName), u"Book");
    EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
    EXPECT_EQ(ifi->cjThis % 8, 0u);

    standin::TrueTypeFontConfig mono;
    mono.path = testfonts::DejaVuSansMono();
    mono.faceName = u"Courier New";
    mono.vertical = true;
    FONTOBJ* m = Font(mono);
    ASSERT_NE(m, nullptr);
    const IFIMETRICS* mi = FONTOBJ_pifi(m);
    EXPECT_EQ(mi->jWinPitchAndFamily & 3, FIXED_PITCH);
    EXPECT_EQ(Name(mi, mi->dpwszFaceName), u"@Courier New");
    EXPECT_EQ(Name(mi, mi->dpwszFamilyName), u"@DejaVu Sans Mono");
    EXPECT_NE(m->iTTUniq, pfo->iTTUniq);
}

TEST_F(TrueTypeFontTest, TransformIsPixelsPerEmOverUnits) {
    standin::TrueTypeFontConfig config;
    config.path = testfonts::DejaVuSans();
    config.pixelsPerEm = 100.0;
    config.angleDegrees = 90.0;
    FONTOBJ* pfo = Font(config);
    ASSERT_NE(pfo, nullptr);
    XFORML m{};
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &m), GX_GENERAL);
    POINTL in{0, 2048};
    POINTFIX out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(pfo), XF_LTOFX, 1, &in, &out));
    // Up in the font is leftwards on the page for a baseline turned 90 degrees.
    EXPECT_EQ(out.x, -1600);
    EXPECT_EQ(out.y, 0);
}

TEST_F(TrueTypeFontTest, BitmapsAreFreeTypesMonochromeRender) {
    FONTOBJ* pfo = Sans(40.0);
    ASSERT_NE(pfo, nullptr);
    FT_Face own = OwnFace(40.0);
    for (char32_t ch : {U'A', U'g', U'W', U'\u00e9'}) {
        const FT_UInt index = FT_Get_Char_Index(own, ch);
        EXPECT_EQ(standin::TrueTypeGlyphIndex(pfo, ch), index);
        HGLYPH hg = index;
        GLYPHDATA* gd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
        ASSERT_EQ(FT_Load_Glyph(own, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        ASSERT_EQ(FT_Render_Glyph(own->glyph, FT_RENDER_MODE_MONO), 0);
        const FT_Bitmap& bm = own->glyph->bitmap;
        const GLYPHBITS* pgb = gd->gdf.pgb;
        EXPECT_EQ(gd->hg, hg);
        EXPECT_EQ(pgb->sizlBitmap.cx, static_cast<LONG>(bm.width));
        EXPECT_EQ(pgb->sizlBitmap.cy, static_cast<LONG>(bm.rows));
        EXPECT_EQ(pgb->ptlOrigin.x, own->glyph->bitmap_left);
        EXPECT_EQ(pgb->ptlOrigin.y, -own->glyph->bitmap_top);
        const unsigned rowBytes = (bm.width + 7) / 8;
        for (unsigned y = 0; y < bm.rows; ++y) {
            EXPECT_EQ(std::memcmp(pgb->aj + y * rowBytes, bm.buffer + y * bm.pitch, rowBytes), 0) << "row " << y;
        }
        EXPECT_EQ(gd->fxD, static_cast<FIX>((own->glyph->linearHoriAdvance * 16 + 32768) >> 16));
    }
    // A glyph without ink is a blank 1 x 1 bitmap.
    HGLYPH space = standin::TrueTypeGlyphIndex(pfo, U' ');
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &space, reinterpret_cast<PVOID*>(&gd)), 1u);
    EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, 1);
    EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cy, 1);
    EXPECT_EQ(gd->gdf.pgb->aj[0], 0);
    // Unknown handles give nothing.
    HGLYPH beyond = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &beyond, reinterpret_cast<PVOID*>(&gd)), 0u);
    FT_Done_Face(own);
}

TEST_F(TrueTypeFontTest, SimulatedBoldInksMore) {
    standin::TrueTypeFontConfig config;
    config.path = testfonts::DejaVuSans();
    config.pixelsPerEm = 60.0;
    FONTOBJ* plain = Font(config);
    config.simulateBold = true;
    FONTOBJ* bold = Font(config);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bold, nullptr);
    auto ink = [](FONTOBJ* pfo, HGLYPH hg) {
        GLYPHDATA* gd = nullptr;
        EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
        const GLYPHBITS* pgb = gd->gdf.pgb;
        int dots = 0;
        for (LONG i = 0; i < (pgb->sizlBitmap.cx + 7) / 8 * pgb->sizlBitmap.cy; ++i) {
            dots += __builtin_popcount(pgb->aj[i]);
        }
        return dots;
    };
    const HGLYPH l = standin::TrueTypeGlyphIndex(plain, U'l');
    EXPECT_GT(ink(bold, l), ink(plain, l) * 11 / 10);
}

TEST_F(TrueTypeFontTest, OutlinesIn28Dot4WithYDown) {
    FONTOBJ* pfo = Sans(64.0);
    ASSERT_NE(pfo, nullptr);
    FT_Face own = OwnFace(64.0);
    for (char32_t ch : {U'l', U'O', U'\u00c5'}) {
        HGLYPH hg = standin::TrueTypeGlyphIndex(pfo, ch);
        GLYPHDATA* gd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
        PATHOBJ* ppo = gd->gdf.ppo;
        ASSERT_NE(ppo, nullptr);
        ASSERT_EQ(FT_Load_Glyph(own, hg, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        FT_BBox box{};
        FT_Outline_Get_CBox(&own->glyph->outline, &box);
        RECTFX bounds{};
        PATHOBJ_vGetBounds(ppo, &bounds);
        // 26.6 pixels become 28.4: a quarter, to the nearest sixteenth.
        auto fix = [](FT_Pos v) { return static_cast<FIX>((v + 2) >> 2); };
        EXPECT_EQ(bounds.xLeft, fix(box.xMin));
        EXPECT_EQ(bounds.xRight, fix(box.xMax));
        EXPECT_EQ(bounds.yTop, fix(-box.yMax));
        EXPECT_EQ(bounds.yBottom, fix(-box.yMin));
        // A 64-pixel em: the glyph's box is some tens of pixels, 16 units each.
        EXPECT_GT(bounds.xRight - bounds.xLeft, 16 * 4);
        EXPECT_LT(bounds.xRight - bounds.xLeft, 16 * 64);
        // One closed subpath per contour.
        int subpaths = 0;
        PATHDATA pd{};
        PATHOBJ_vEnumStart(ppo);
        BOOL more = TRUE;
        while (more) {
            more = PATHOBJ_bEnum(ppo, &pd);
            if (pd.flags & PD_ENDSUBPATH) {
                EXPECT_NE(pd.flags & PD_CLOSEFIGURE, 0u);
                ++subpaths;
            }
        }
        EXPECT_EQ(subpaths, own->glyph->outline.n_contours);
    }
    FT_Done_Face(own);
}

TEST_F(TrueTypeFontTest, StringsAtTheEdgeOfThePlaneStayOnIt) {
    FONTOBJ* pfo = Sans(100.0);
    ASSERT_NE(pfo, nullptr);
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    standin::FontStringConfig config;
    config.origin = POINTL{kMax - 10, kMin + 10};
    STROBJ* pstro = standin::CreateTextString(pfo, u"AVAVA", config);
    ASSERT_NE(pstro, nullptr);
    strings_.push_back(pstro);
    ASSERT_EQ(pstro->cGlyphs, 5u);
    // Glyphs past the edge are held at it, not wrapped to the other side.
    EXPECT_EQ(pstro->pgp[0].ptl.x, kMax - 10);
    EXPECT_EQ(pstro->pgp[4].ptl.x, kMax);
    EXPECT_EQ(pstro->rclBkGround.right, kMax);
    EXPECT_EQ(pstro->rclBkGround.top, kMin);
    EXPECT_GT(pstro->rclBkGround.bottom, kMin);
}

TEST_F(TrueTypeFontTest, StringsTakeTheAdvances) {
    FONTOBJ* pfo = Sans(100.0);
    ASSERT_NE(pfo, nullptr);
    standin::FontStringConfig config;
    config.origin = POINTL{1000, 2000};
    STROBJ* pstro = standin::CreateTextString(pfo, u"AVA", config);
    ASSERT_NE(pstro, nullptr);
    strings_.push_back(pstro);
    ASSERT_EQ(pstro->cGlyphs, 3u);
    ASSERT_NE(pstro->pgp, nullptr);
    ASSERT_NE(pstro->pwszOrg, nullptr);
    const HGLYPH a = standin::TrueTypeGlyphIndex(pfo, U'A');
    const double adv = standin::TrueTypeAdvance(pfo, a);
    const double advV = standin::TrueTypeAdvance(pfo, standin::TrueTypeGlyphIndex(pfo, U'V'));
    EXPECT_NEAR(adv, 100.0 * 1401 / 2048, 1e-3);  // hmtx of 'A'
    EXPECT_EQ(pstro->pgp[0].hg, a);
    EXPECT_EQ(pstro->pgp[0].ptl.x, 1000);
    EXPECT_EQ(pstro->pgp[1].ptl.x, 1000 + std::lround(adv));
    EXPECT_EQ(pstro->pgp[2].ptl.x, 1000 + std::lround(adv + advV));
    EXPECT_EQ(pstro->pgp[2].ptl.y, 2000);
    EXPECT_EQ(pstro->rclBkGround.left, 1000);
    EXPECT_EQ(pstro->rclBkGround.right, 1000 + static_cast<LONG>(std::ceil(2 * adv + advV)));
    EXPECT_LT(pstro->rclBkGround.top, 2000);
    EXPECT_GT(pstro->rclBkGround.bottom, 2000);
    ASSERT_NE(pstro->pgp[0].pgdf, nullptr);
    EXPECT_GT(pstro->pgp[0].pgdf->pgb->sizlBitmap.cx, 10);

    // A surrogate pair is one character.
    STROBJ* pair = standin::CreateTextString(pfo, u"A\U0001D400B", config);
    ASSERT_NE(pair, nullptr);
    strings_.push_back(pair);
    EXPECT_EQ(pair->cGlyphs, 3u);
    EXPECT_EQ(pair->pgp[2].hg, standin::TrueTypeGlyphIndex(pfo, U'B'));

    // Batches and the enumeration error.
    config.whole = false;
    config.batch = 2;
    STROBJ* batched = standin::CreateGlyphString(pfo, {a, a, a}, config);
    ASSERT_NE(batched, nullptr);
    strings_.push_back(batched);
    EXPECT_EQ(batched->pgp, nullptr);
    EXPECT_EQ(batched->pwszOrg, nullptr);
    ULONG c = 0;
    GLYPHPOS* pgp = nullptr;
    STROBJ_vEnumStart(batched);
    EXPECT_EQ(STROBJ_bEnum(batched, &c, &pgp), TRUE);
    EXPECT_EQ(c, 2u);
    standin::ArmFault(standin::Fault::StringEnumError, 1);
    EXPECT_EQ(STROBJ_bEnum(batched, &c, &pgp), -1);
    EXPECT_EQ(STROBJ_bEnum(batched, &c, &pgp), FALSE);
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(pgp[0].ptl.x, 1000 + std::lround(2 * adv));

    // A turned baseline runs up the page.
    standin::TrueTypeFontConfig turned;
    turned.path = testfonts::DejaVuSans();
    turned.angleDegrees = 90.0;
    FONTOBJ* up = Font(turned);
    STROBJ* rising = standin::CreateTextString(up, u"AA", standin::FontStringConfig{POINTL{500, 500}});
    ASSERT_NE(rising, nullptr);
    strings_.push_back(rising);
    EXPECT_EQ(rising->pgp[1].ptl.x, 500);
    EXPECT_EQ(rising->pgp[1].ptl.y, 500 - std::lround(adv));
}

TEST_F(TrueTypeFontTest, RasterFontsHaveGlyphsButNoFile) {
    standin::TrueTypeFontConfig config;
    config.path = testfonts::DejaVuSans();
    config.rasterFont = true;
    FONTOBJ* pfo = Font(config);
    ASSERT_NE(pfo, nullptr);
    EXPECT_EQ(pfo->flFontType, FO_TYPE_RASTER);
    ULONG size = 5;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(pfo, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(FONTOBJ_pifi(pfo)->flInfo & FM_INFO_TECH_BITMAP, 0u);
    EXPECT_EQ(FONTOBJ_pifi(pfo)->flInfo & FM_INFO_TECH_TRUETYPE, 0u);
    HGLYPH hg = standin::TrueTypeGlyphIndex(pfo, U'A');
    GLYPHDATA* gd = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
}

TEST_F(TrueTypeFontTest, PlainObjectsServeTheirImageAndFaults) {
    standin::FontObjectConfig config;
    config.fileImage = {1, 2, 3, 4, 5};
    config.glyphHandles = 7;
    FONTOBJ* raw = standin::CreateFontObject(config);
    fonts_.push_back(raw);
    ULONG size = 0;
    const auto* image = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(raw, &size));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(image[4], 5);
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(raw, nullptr), 7u);
    HGLYPH hg = 1;
    PVOID gd = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(raw, FO_GLYPHBITS, 1, &hg, &gd), 0u);
    EXPECT_EQ(standin::CreateTextString(raw, u"A", {}), nullptr);

    FONTOBJ* none = standin::CreateFontObject(standin::FontObjectConfig{});
    fonts_.push_back(none);
    size = 9;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(none, &size), nullptr);
    EXPECT_EQ(size, 0u);

    FONTOBJ* sans = Sans();
    standin::ArmFault(standin::Fault::TrueTypeFile, 1);
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(sans, &size), nullptr);
    EXPECT_NE(FONTOBJ_pvTrueTypeFontFile(sans, &size), nullptr);
    standin::ArmFault(standin::Fault::GlyphHandles, 1);
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(sans, nullptr), 0u);
    standin::ArmFault(standin::Fault::GlyphData, 2);
    hg = 36;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(sans, FO_GLYPHBITS, 1, &hg, &gd), 1u);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(sans, FO_PATHOBJ, 1, &hg, &gd), 0u);

    std::string error;
    standin::TrueTypeFontConfig bad;
    bad.image = {0, 1, 0, 0, 0, 0};
    EXPECT_EQ(standin::CreateTrueTypeFont(bad, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
