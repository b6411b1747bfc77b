// What the printer would draw with the downloaded soft fonts, checked
// without the driver's own arithmetic: the global tables and class-15
// characters of a job are rebuilt into a TrueType file that FreeType
// renders like the original font, and each bitmap character is FreeType's
// monochrome render of its glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "softfont_fixture.h"

namespace {

using namespace vdra;
using namespace vdra::pcl5e;
using sfnt::Bytes;
using softfonttest::BoxFont;
using softfonttest::Join;
using softfonttest::SoftFontTest;

struct Render {
    int left = 0;
    int top = 0;
    unsigned width = 0;
    unsigned rows = 0;
    Bytes bits;  // rows of (width + 7) / 8 bytes
    bool operator==(const Render&) const = default;
};

class FreeTypeOracle {
public:
    FreeTypeOracle() { FT_Init_FreeType(&library_); }
    ~FreeTypeOracle() {
        for (FT_Face face : faces_) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library_);
    }
    FT_Face Open(const Bytes& file, FT_Long index = 0) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library_, file.data(), static_cast<FT_Long>(file.size()), index, &face) != 0) {
            return nullptr;
        }
        faces_.push_back(face);
        return face;
    }
    static bool Draw(FT_Face face, unsigned glyph, unsigned ppem, bool hinted, Render& out) {
        FT_Set_Pixel_Sizes(face, 0, ppem);
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
        if (FT_Load_Glyph(face, glyph, flags) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
            return false;
        }
        const FT_Bitmap& bm = face->glyph->bitmap;
        out.left = face->glyph->bitmap_left;
        out.top = face->glyph->bitmap_top;
        out.width = bm.width;
        out.rows = bm.rows;
        const unsigned rowBytes = (bm.width + 7) / 8;
        out.bits.clear();
        for (unsigned y = 0; y < bm.rows; ++y) {
            out.bits.insert(out.bits.end(), bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + rowBytes);
        }
        return true;
    }

private:
    FT_Library library_ = nullptr;
    std::vector<FT_Face> faces_;
};

class SoftFontOracleTest : public SoftFontTest {
protected:
    // Downloads the text's glyphs in outline form, rebuilds the soft font and
    // compares every downloaded glyph's render with the original's.
    void CheckOutline(const Bytes& original, FT_Long faceIndex, FONTOBJ* pfo, STROBJ* pstro, int minimumGlyphs) {
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, pstro, DOWNLOAD_OUTLINE));
        const softfonts::Reading r = Read();
        EXPECT_TRUE(r.errors.empty()) << Join(r.errors);
        ASSERT_EQ(r.fonts.size(), 1u);
        const softfonts::SoftFont& font = r.fonts.begin()->second;
        Bytes rebuilt;
        std::string error;
        ASSERT_TRUE(softfonts::Reassemble(font, rebuilt, error)) << error;
        FT_Face mine = oracle_.Open(rebuilt);
        FT_Face theirs = oracle_.Open(original, faceIndex);
        ASSERT_NE(mine, nullptr) << "FreeType cannot load the rebuilt soft font";
        ASSERT_NE(theirs, nullptr);
        int compared = 0;
        for (const softfonts::TrueTypeChar& c : font.glyphs) {
            if (c.code == SOFTFONT_COMPONENT_CODE) {
                continue;
            }
            for (unsigned ppem : {23u, 64u}) {
                for (bool hinted : {false, true}) {
                    Render a;
                    Render b;
                    ASSERT_TRUE(FreeTypeOracle::Draw(theirs, c.glyph, ppem, hinted, a));
                    ASSERT_TRUE(FreeTypeOracle::Draw(mine, c.glyph, ppem, hinted, b));
                    EXPECT_TRUE(a == b) << "glyph " << c.glyph << " at " << ppem << (hinted ? " hinted" : "");
                }
            }
            ++compared;
        }
        EXPECT_GE(compared, minimumGlyphs);
    }

    FreeTypeOracle oracle_;
};

TEST_F(SoftFontOracleTest, DejaVuSansRebuiltDrawsLikeTheOriginal) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans());
    ASSERT_NE(pfo, nullptr);
    // 'ŉ' is a composite whose component is itself composite; the accented
    // letters are composites too.
    STROBJ* pstro = Text(pfo, u"Hello, W\u00f6rld \u0149 \u00c5\u00e9\u01fa ffi 123");
    CheckOutline(sfnt::ReadFile(testfonts::DejaVuSans()), 0, pfo, pstro, 15);
}

TEST_F(SoftFontOracleTest, ACollectionMemberRebuiltDrawsLikeTheMember) {
    const Bytes file = sfnt::Collection({sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSans())),
                                         sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSansMono()))});
    FONTOBJ* pfo = ImageFont(file, 100.0, 1);
    ASSERT_NE(pfo, nullptr);
    EXPECT_EQ(pfo->iFace, 2u);
    CheckOutline(file, 1, pfo, Text(pfo, u"Mono {} 0O"), 6);
}

TEST_F(SoftFontOracleTest, AShortLocaBuilderFontRebuiltDrawsLikeTheOriginal) {
    sfnt::FontPlan plan = BoxFont(6);
    plan.shortLoca = true;
    plan.glyphs.push_back(sfnt::CompositeGlyph({{1, 0, 0}, {2, 1000, 200}}));
    plan.characters[u'Z'] = 6;
    const Bytes file = sfnt::Assemble(sfnt::BuildTables(plan));
    FONTOBJ* pfo = ImageFont(file);
    ASSERT_NE(pfo, nullptr);
    CheckOutline(file, 0, pfo, Text(pfo, u"ABCDEZ"), 6);
}

TEST_F(SoftFontOracleTest, BitmapCharactersAreTheMonochromeRender) {
    const double ppem = 41.0;
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans(), ppem);
    STROBJ* pstro = Text(pfo, u"Wag \u00e9!");
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, pstro, DOWNLOAD_BITMAP));
    const softfonts::Reading r = Read();
    EXPECT_TRUE(r.errors.empty()) << Join(r.errors);
    ASSERT_EQ(r.fonts.size(), 1u);
    const softfonts::SoftFont& font = r.fonts.begin()->second;
    const Bytes original = sfnt::ReadFile(testfonts::DejaVuSans());
    FT_Face face = oracle_.Open(original);
    ASSERT_NE(face, nullptr);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(ppem * 64), 72, 72);
    ASSERT_EQ(font.bitmaps.size(), 6u);
    std::size_t at = 0;
    for (const softfonts::BitmapChar& c : font.bitmaps) {
        const unsigned glyph = c.code - SOFTFONT_CODE_OFFSET;
        ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
        const FT_Bitmap& bm = face->glyph->bitmap;
        if (bm.width == 0) {
            // The space: the engine's blank cell.
            EXPECT_EQ(c.width, 1);
            EXPECT_EQ(c.height, 1);
            EXPECT_EQ(c.bits, Bytes{0});
            continue;
        }
        EXPECT_EQ(c.left, face->glyph->bitmap_left);
        EXPECT_EQ(c.top, face->glyph->bitmap_top);
        EXPECT_EQ(c.width, bm.width);
        EXPECT_EQ(c.height, bm.rows);
        const unsigned rowBytes = (bm.width + 7) / 8;
        ASSERT_EQ(c.bits.size(), rowBytes * bm.rows);
        for (unsigned y = 0; y < bm.rows; ++y) {
            EXPECT_EQ(std::memcmp(&c.bits[y * rowBytes], bm.buffer + y * bm.pitch, rowBytes), 0) << glyph;
        }
        // The advance: to the next glyph of the string.
        while (at < pstro->cGlyphs && pstro->pgp[at].hg != glyph) {
            ++at;
        }
        ASSERT_LT(at, pstro->cGlyphs);
        if (at + 1 < pstro->cGlyphs) {
            EXPECT_EQ(c.deltaX, 4 * (pstro->pgp[at + 1].ptl.x - pstro->pgp[at].ptl.x));
        } else {
            EXPECT_EQ(c.deltaX, 4 * (2 * c.left + c.width)) << "the last glyph";
        }
        EXPECT_EQ(c.blocks, 1);
    }
}

TEST_F(SoftFontOracleTest, LargeBitmapsGoOnInContinuationBlocks) {
    const double ppem = 900.0;
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans(), ppem);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Text(pfo, u"W"), DOWNLOAD_BITMAP));
    const std::string bytes = Take();
    const softfonts::Reading r = softfonts::ReadSoftFonts(bytes);
    EXPECT_TRUE(r.errors.empty()) << Join(r.errors);
    ASSERT_EQ(r.fonts.size(), 1u);
    ASSERT_EQ(r.fonts.begin()->second.bitmaps.size(), 1u);
    const softfonts::BitmapChar& c = r.fonts.begin()->second.bitmaps.front();
    EXPECT_GT(c.blocks, 2);
    EXPECT_NE(bytes.find("\x1b(s32767W"), std::string::npos);
    FT_Face face = oracle_.Open(sfnt::ReadFile(testfonts::DejaVuSans()));
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(ppem * 64), 72, 72);
    Render expected;
    ASSERT_TRUE(
        FreeTypeOracle::Draw(face, c.code - SOFTFONT_CODE_OFFSET, static_cast<unsigned>(ppem), false, expected));
    EXPECT_EQ(c.width, expected.width);
    EXPECT_EQ(c.height, expected.rows);
    EXPECT_TRUE(c.bits == expected.bits);
}

}  // namespace
