// PCL XL soft fonts: their names, the TrueType and bitmap font headers read
// back and rebuilt, the five-font cache with its evictions, the character
// downloads and composite components, and fonts that cannot be sent.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "pclxl/softfont_names.h"
#include "softfont_reader.h"
#include "xl_text_fixture.h"

namespace {

using namespace vdra;
using namespace vdra::pclxl;
using namespace xltext;

TEST(XlSoftFontNames, FormSimulationsAndIdentity) {
    struct Case {
        BOOL outline;
        FLONG simulations;
        const char* name;
    };
    const Case cases[] = {
        {TRUE, 0, "OT:1a2b:Arial:n"},
        {FALSE, 0, "BM:1a2b:Arial:n"},
        {TRUE, FO_SIM_BOLD | FO_SIM_ITALIC, "OT:1a2b:Arial:bi"},
        {TRUE, FO_SIM_BOLD, "OT:1a2b:Arial:b"},
        {FALSE, FO_SIM_ITALIC, "BM:1a2b:Arial:i"},
    };
    for (const Case& c : cases) {
        DLFONT font{};
        font.iUniq = 0x1a2b;
        font.flDLFont = c.simulations;
        std::strcpy(font.szFaceName, "Arial");
        ConstructTTFName(&font, c.outline);
        EXPECT_STREQ(font.szXLFontName, c.name);
    }
    // A face that fills its field is cut in the name, never read past.
    DLFONT font{};
    std::memset(font.szFaceName, 'W', sizeof(font.szFaceName));
    font.iUniq = 0xffffffff;
    ConstructTTFName(&font, TRUE);
    EXPECT_LT(std::strlen(font.szXLFontName), sizeof(font.szXLFontName));
    EXPECT_EQ(std::string(font.szXLFontName).rfind("OT:ffffffff:WWW", 0), 0u);
}

TEST(XlSoftFontBlocks, TablesSplitInto32KAndTheRest) {
    struct Case {
        ULONG length;
        std::vector<ULONG> blocks;
    };
    const Case cases[] = {
        {1000, {1000}}, {100000, {32768, 32768, 34464}},           {65536, {32768, 32768, 0}}, {65535, {65535}},
        {0, {0}},       {131073, {32768, 32768, 32768, 32768, 1}},
    };
    for (const Case& c : cases) {
        ULONG sizes[16] = {};
        const std::size_t n = TableBlockSizes(c.length, sizes, 16);
        EXPECT_EQ(std::vector<ULONG>(sizes, sizes + n), c.blocks) << c.length;
    }
}

TEST(XlSoftFontSize, WholePointsAtTheResolution) {
    PDEV pdev{};
    pdev.iResolution = 600;
    EXPECT_FLOAT_EQ(SoftFontCharSize(&pdev, 2688), 11.0f * 600.0f / 72.0f);
    EXPECT_FLOAT_EQ(SoftFontCharSize(&pdev, 12 * 256), 100.0f);
    EXPECT_FLOAT_EQ(SoftFontCharSize(&pdev, -1), 0.0f);
}

class XlSoftFontTest : public XlTextTest {
protected:
    // Downloads the string and reads what went out since the last look.
    xlcheck::Decoded Download(FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form, BOOL expected = TRUE) {
        pdev_->iFontPointSize = 12 * 256;
        EXPECT_EQ(DownLoadFont(pdev_, pfo, pstro, form), expected);
        return WrittenOps();
    }
};

TEST_F(XlSoftFontTest, OutlineHeaderCarriesTheFontsTablesWhole) {
    const sfnt::FontPlan plan = BoxFont(30);
    const Bytes file = FontFile(plan);
    FONTOBJ* pfo = TrueType(file);
    const xlcheck::Decoded d = Download(pfo, Text(pfo, u"ABC"), DOWNLOAD_OUTLINE);
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(d);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts.size(), 1u);
    const xlfonts::SoftFont& font = r.fonts[0];
    EXPECT_EQ(font.name.rfind("OT:", 0), 0u);
    EXPECT_EQ(font.mapping, 1);
    EXPECT_EQ(font.scaling, 1);
    EXPECT_EQ(font.characters, 30);
    EXPECT_TRUE(font.nullSegment);
    // Descriptor, GT segment header, the directory, then the tables.
    ASSERT_GE(font.blocks.size(), 4u);
    EXPECT_EQ(font.blocks[0], 8u);
    EXPECT_EQ(font.blocks[1], 6u);
    EXPECT_EQ(font.blocks.back(), 6u);
    const Bytes& gt = font.segments.at("GT");
    const std::size_t tables = sfnt::Get16(gt, 4) - 1u;
    EXPECT_EQ(font.blocks[2], 16 * tables + 28);
    EXPECT_EQ(std::string(gt.begin() + 12, gt.begin() + 16), "gdir");
    std::vector<sfnt::Table> sent;
    std::string error;
    ASSERT_TRUE(softfonts::GlobalTables(gt, sent, error)) << error;
    std::vector<sfnt::Table> original = sfnt::BuildTables(plan);
    for (const sfnt::Table& t : sent) {
        sfnt::Table* o = sfnt::FindTable(original, t.tag);
        ASSERT_NE(o, nullptr) << t.tag;
        ASSERT_GE(t.data.size(), o->data.size()) << t.tag;
        EXPECT_EQ(Bytes(t.data.begin(), t.data.begin() + static_cast<std::ptrdiff_t>(o->data.size())), o->data)
            << t.tag << " " << t.data.size() << " " << o->data.size();
    }
    EXPECT_EQ(sfnt::FindTable(sent, "glyf"), nullptr);
    EXPECT_EQ(sfnt::FindTable(sent, "loca"), nullptr);
    // SetFont with symbol set 1, then the string's three glyphs.
    const xlcheck::Operation* set = First(d, op::SetFont);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Name(set), font.name);
    EXPECT_EQ(set->Get(at::SymbolSet)->Int(0), 1);
    EXPECT_FLOAT_EQ(set->Get(at::CharSize)->Real(0), 100.0f);
    ASSERT_EQ(font.glyphs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(font.glyphs[i].code, i + 1);
        EXPECT_EQ(font.glyphs[i].glyph, i + 1);
        // The glyph as 'loca' spans it, padding included.
        const Bytes& bytes = font.glyphs[i].data;
        ASSERT_GE(bytes.size(), plan.glyphs[i + 1].size());
        EXPECT_LT(bytes.size(), plan.glyphs[i + 1].size() + 4);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(plan.glyphs[i + 1].size())),
                  plan.glyphs[i + 1]);
    }
    EXPECT_EQ(Count(d, op::BeginChar), 1);
    EXPECT_EQ(Count(d, op::EndChar), 1);
}

TEST_F(XlSoftFontTest, LargeTablesGoInBlocksOf32KAndARemainder) {
    std::vector<sfnt::Table> tables = sfnt::BuildTables(BoxFont(4));
    sfnt::FindTable(tables, "cvt ")->data.assign(100000, 7);
    sfnt::FindTable(tables, "prep")->data.assign(65536, 9);
    FONTOBJ* pfo = TrueType(sfnt::Assemble(tables));
    const xlcheck::Decoded d = Download(pfo, Text(pfo, u"A"), DOWNLOAD_OUTLINE);
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(d);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts.size(), 1u);
    const std::vector<std::size_t>& b = r.fonts[0].blocks;
    auto has = [&](std::vector<std::size_t> run) {
        return std::search(b.begin(), b.end(), run.begin(), run.end()) != b.end();
    };
    EXPECT_TRUE(has({32768, 32768, 34464}));
    EXPECT_TRUE(has({32768, 32768, 0}));
    std::vector<sfnt::Table> sent;
    std::string error;
    ASSERT_TRUE(softfonts::GlobalTables(r.fonts[0].segments.at("GT"), sent, error)) << error;
    EXPECT_EQ(sfnt::FindTable(sent, "cvt ")->data, Bytes(100000, 7));
    EXPECT_EQ(sfnt::FindTable(sent, "prep")->data, Bytes(65536, 9));
}

TEST_F(XlSoftFontTest, GlyphCountIsTheEnginesUpTo65535) {
    const Bytes file = FontFile(BoxFont(8));
    for (auto [handles, sent] : {std::pair<ULONG, int>{300, 300}, {70000, 65535}, {256, 256}}) {
        standin::FontObjectConfig config;
        config.flFontType = FO_TYPE_TRUETYPE;
        config.fileImage = file;
        config.glyphHandles = handles;
        config.iTTUniq = handles;
        FONTOBJ* truetype = TrueType(file);
        config.pifi = FONTOBJ_pifi(truetype);
        FONTOBJ* pfo = Object(config);
        const xlcheck::Decoded d = Download(pfo, Placed({{3, nullptr, {100, 100}}}), DOWNLOAD_OUTLINE);
        const xlfonts::Reading r = xlfonts::ReadSoftFonts(d);
        ASSERT_FALSE(r.fonts.empty()) << handles;
        EXPECT_EQ(r.fonts.back().characters, sent) << handles;
        EXPECT_EQ(FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE)->cFontGlyphs, static_cast<ULONG>(sent));
    }
}

TEST_F(XlSoftFontTest, SixthFontRemovesTheOldestBeforeItsHeader) {
    auto heapBlocks = [&] {
        std::size_t n = 0;
        for (void* b = pdev_->hHeap->pNewest; b != nullptr; b = *static_cast<void**>(b)) {
            ++n;
        }
        return n;
    };
    const std::size_t before = heapBlocks();
    std::vector<std::string> names;
    // Each font a file of its own, so that none is taken for another.
    auto fontFile = [](int i) {
        sfnt::FontPlan plan = BoxFont(8);
        plan.fullName = u"Box " + std::u16string(1, static_cast<char16_t>(u'a' + i));
        return FontFile(plan);
    };
    for (int i = 0; i < 5; ++i) {
        FONTOBJ* pfo = TrueType(fontFile(i));
        const xlcheck::Decoded d = Download(pfo, Text(pfo, u"A"), DOWNLOAD_OUTLINE);
        names.push_back(Name(First(d, op::BeginFontHeader)));
        EXPECT_EQ(Count(d, op::RemoveFont), 0) << i;
    }
    EXPECT_EQ(pdev_->cDLFontsUsed, 5);
    FONTOBJ* sixth = TrueType(fontFile(5));
    const xlcheck::Decoded d = Download(sixth, Text(sixth, u"A"), DOWNLOAD_OUTLINE);
    const std::vector<std::uint8_t> ops = Ops(d);
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[0], op::RemoveFont);
    EXPECT_EQ(Name(&d.operations[0]), names[0]);
    EXPECT_EQ(ops[1], op::BeginFontHeader);
    EXPECT_EQ(pdev_->cDLFontsUsed, 5);
    // The evicted font's arrays went with it: the heap holds one font's
    // arrays per slot however many fonts come and go.
    const std::size_t blocks = [&] {
        std::size_t n = 0;
        for (void* b = pdev_->hHeap->pNewest; b != nullptr; b = *static_cast<void**>(b)) {
            ++n;
        }
        return n;
    }();
    for (int i = 0; i < 12; ++i) {
        FONTOBJ* pfo = TrueType(fontFile(6 + i));
        Download(pfo, Text(pfo, u"AB"), DOWNLOAD_OUTLINE);
    }
    std::size_t after = 0;
    for (void* b = pdev_->hHeap->pNewest; b != nullptr; b = *static_cast<void**>(b)) {
        ++after;
    }
    EXPECT_EQ(after, blocks);
    // The whole job still reads: every SetFont and BeginChar named a font
    // that was there.
    xlcheck::DecodeOptions options;
    options.residentFonts = {"none"};
    EndJob();
    const xlcheck::Decoded job = xlcheck::DecodeJob(standin::JobBytes(job_), options);
    EXPECT_TRUE(job.ok()) << job.Report();
    // The document's end removed the five fonts and freed their arrays.
    EXPECT_EQ(Count(job, op::RemoveFont), 5 + 1 + 12);
    EXPECT_EQ(heapBlocks(), before);
}

TEST_F(XlSoftFontTest, OnlyMissingGlyphsAndChangedStateAreSent) {
    FONTOBJ* pfo = DejaVu(Realised(100.0, false, true));
    xlcheck::Decoded first = Download(pfo, Text(pfo, u"ABBA"), DOWNLOAD_OUTLINE);
    EXPECT_EQ(Count(first, op::SetFont), 1);
    EXPECT_EQ(Count(first, op::SetCharShear), 1);
    EXPECT_FLOAT_EQ(First(first, op::SetCharShear)->Get(at::CharShear)->Real(0), 0.31623f);
    EXPECT_EQ(Count(first, op::ReadChar), 2);
    // The same glyphs again: no characters, no state.
    xlcheck::Decoded again = Download(pfo, Text(pfo, u"BAB"), DOWNLOAD_OUTLINE);
    EXPECT_TRUE(Ops(again).empty()) << again.operations.size();
    // One new glyph: only it, in its own BeginChar group.
    xlcheck::Decoded more = Download(pfo, Text(pfo, u"ABC"), DOWNLOAD_OUTLINE);
    EXPECT_EQ(Ops(more), (std::vector<std::uint8_t>{op::BeginChar, op::ReadChar, op::EndChar}));
    // Another size is another SetFont of the same soft font.
    pdev_->iFontPointSize = 14 * 256;
    EXPECT_TRUE(DownLoadFont(pdev_, pfo, Text(pfo, u"A"), DOWNLOAD_OUTLINE));
    EXPECT_EQ(Ops(WrittenOps()), (std::vector<std::uint8_t>{op::SetFont}));
}

TEST_F(XlSoftFontTest, CompositeGlyphBringsItsComponentsUnderTheirOwnIndices) {
    sfnt::FontPlan plan = BoxFont(8);
    plan.glyphs.push_back(sfnt::CompositeGlyph({{2}, {5, 100, 0}}));  // glyph 8
    plan.characters[u'Z'] = 8;
    const Bytes file = FontFile(plan);
    FONTOBJ* pfo = TrueType(file);
    const xlcheck::Decoded d = Download(pfo, Text(pfo, u"Z"), DOWNLOAD_OUTLINE);
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(d);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts.size(), 1u);
    const auto& g = r.fonts[0].glyphs;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].code, 8);
    EXPECT_EQ(g[0].glyph, 8);
    EXPECT_EQ(g[1].code, 2);
    EXPECT_EQ(g[1].glyph, 2);
    EXPECT_EQ(g[2].code, 5);
    EXPECT_EQ(g[2].glyph, 5);
    EXPECT_EQ(Count(d, op::BeginChar), 1);
    EXPECT_EQ(Count(d, op::EndChar), 1);
}

TEST_F(XlSoftFontTest, BitmapFormHeaderAndCharactersAreTheEnginesGlyphs) {
    FONTOBJ* pfo = DejaVu(Realised(100.0, true));
    STROBJ* pstro = Text(pfo, u"Ag");
    const xlcheck::Decoded d = Download(pfo, pstro, DOWNLOAD_BITMAP);
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(d);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts.size(), 1u);
    const xlfonts::SoftFont& font = r.fonts[0];
    EXPECT_EQ(font.name.rfind("BM:", 0), 0u);
    EXPECT_EQ(font.name.substr(font.name.size() - 2), ":b");
    EXPECT_EQ(font.mapping, 2);
    EXPECT_EQ(font.scaling, 254);
    EXPECT_EQ(font.blocks, (std::vector<std::size_t>{8, 10, 6}));
    EXPECT_EQ(font.segments.at("BR"), Hex({0x02, 0x58, 0x02, 0x58}));
    EXPECT_EQ(First(d, op::SetFont)->Get(at::SymbolSet)->Int(0), 2);
    // The bitmap glyphs are already bold: the printer adds no boldness.
    EXPECT_FLOAT_EQ(First(d, op::SetCharBoldValue)->Get(at::CharBoldValue)->Real(0), 0.0f);
    ASSERT_EQ(font.bitmaps.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        HGLYPH hg = pstro->pgp[i].hg;
        GLYPHDATA* pgd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)), 1u);
        const GLYPHBITS* pgb = pgd->gdf.pgb;
        const xlfonts::BitmapChar& c = font.bitmaps[i];
        EXPECT_EQ(c.code, hg);
        EXPECT_EQ(c.left, pgb->ptlOrigin.x);
        EXPECT_EQ(c.top, -pgb->ptlOrigin.y);
        EXPECT_EQ(c.width, pgb->sizlBitmap.cx);
        EXPECT_EQ(c.height, pgb->sizlBitmap.cy);
        EXPECT_EQ(c.bits, Bytes(pgb->aj, pgb->aj + c.bits.size()));
    }
}

TEST_F(XlSoftFontTest, FontWithoutUsableFileIsNeitherSentNorNamed) {
    Bytes truncated = FontFile(BoxFont(8));
    truncated.resize(40);
    Bytes garbage(600, 0xEE);
    standin::FontObjectConfig config;
    config.flFontType = FO_TYPE_TRUETYPE;
    config.glyphHandles = 8;
    FONTOBJ* shaped = TrueType(FontFile(BoxFont(8)));
    config.pifi = FONTOBJ_pifi(shaped);
    for (const Bytes& image : {Bytes{}, truncated, garbage}) {
        config.fileImage = image;
        FONTOBJ* pfo = Object(config);
        const xlcheck::Decoded d = Download(pfo, Placed({{1, nullptr, {10, 10}}}), DOWNLOAD_OUTLINE, FALSE);
        EXPECT_TRUE(d.operations.empty()) << image.size();
        EXPECT_EQ(pdev_->cDLFontsUsed, 0);
        EXPECT_EQ(FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE), nullptr);
    }
    // The document's end removes nothing that was never sent.
    const xlcheck::Decoded job = EndJob();
    EXPECT_EQ(Count(job, op::RemoveFont), 0);
    EXPECT_EQ(Count(job, op::BeginFontHeader), 0);
}

TEST_F(XlSoftFontTest, HandlesPastTheFontAndTheEndMarkAreSafe) {
    standin::FontObjectConfig config;
    config.flFontType = FO_TYPE_TRUETYPE;
    config.fileImage = FontFile(BoxFont(8));
    config.glyphHandles = 8;
    FONTOBJ* shaped = TrueType(config.fileImage);
    config.pifi = FONTOBJ_pifi(shaped);
    FONTOBJ* pfo = Object(config);
    // Handle 5000 has no room in an 8-glyph font's arrays: skipped.
    const xlcheck::Decoded d =
        Download(pfo, Placed({{5000, nullptr, {0, 0}}, {1, nullptr, {50, 0}}}), DOWNLOAD_OUTLINE);
    EXPECT_EQ(Count(d, op::ReadChar), 1);
    // 0xFFFF after a new glyph: the character group is closed, then FALSE.
    const xlcheck::Decoded bad =
        Download(pfo, Placed({{2, nullptr, {0, 0}}, {0xFFFF, nullptr, {50, 0}}}), DOWNLOAD_OUTLINE, FALSE);
    EXPECT_EQ(Ops(bad), (std::vector<std::uint8_t>{op::BeginChar, op::ReadChar, op::EndChar}));
    const xlcheck::Decoded job = EndJob();
    EXPECT_TRUE(job.ok()) << job.Report();
}

TEST_F(XlSoftFontTest, GlyphsTooLargeOrMissingAreSkippedAndMarked) {
    sfnt::FontPlan plan = BoxFont(4);
    Bytes huge = sfnt::BoxGlyph(0, 0, 10, 10);
    huge.resize(70000, 0);
    plan.glyphs.push_back(huge);  // glyph 4
    plan.characters[u'Z'] = 4;
    FONTOBJ* pfo = TrueType(FontFile(plan));
    const xlcheck::Decoded d = Download(pfo, GlyphsOf(pfo, {4, 1}), DOWNLOAD_OUTLINE);
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(d);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts[0].glyphs.size(), 1u);
    EXPECT_EQ(r.fonts[0].glyphs[0].glyph, 1);
    // Tried once: not again.
    EXPECT_TRUE(Ops(Download(pfo, GlyphsOf(pfo, {4}), DOWNLOAD_OUTLINE)).empty());
}

TEST_F(XlSoftFontTest, BitmapAfterOutlineResetsBoldAndShear) {
    FONTOBJ* outline = DejaVu(Realised(100.0, true, true));
    Download(outline, Text(outline, u"A"), DOWNLOAD_OUTLINE);
    FONTOBJ* bitmap = DejaVu(Realised(80.0, true, true));
    const xlcheck::Decoded d = Download(bitmap, Text(bitmap, u"A"), DOWNLOAD_BITMAP);
    ASSERT_NE(First(d, op::SetCharBoldValue), nullptr);
    ASSERT_NE(First(d, op::SetCharShear), nullptr);
    EXPECT_FLOAT_EQ(First(d, op::SetCharBoldValue)->Get(at::CharBoldValue)->Real(0), 0.0f);
    EXPECT_FLOAT_EQ(First(d, op::SetCharShear)->Get(at::CharShear)->Real(0), 0.0f);
}

// FreeType renders the rebuilt soft font as it renders the original: the
// header and the characters carried every byte the glyphs need.
TEST_F(XlSoftFontTest, RebuiltOutlineFontRendersLikeTheOriginal) {
    const Bytes original = sfnt::ReadFile(testfonts::DejaVuSans());
    ASSERT_FALSE(original.empty());
    FONTOBJ* pfo = DejaVu(Realised(100.0));
    const std::u16string text = u"Quartz \u00e9\u00c5fi%&";
    STROBJ* pstro = Text(pfo, text);
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(Download(pfo, pstro, DOWNLOAD_OUTLINE));
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts.size(), 1u);
    Bytes rebuilt;
    std::string error;
    ASSERT_TRUE(xlfonts::Reassemble(r.fonts[0], rebuilt, error)) << error;

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face a = nullptr;
    FT_Face b = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, original.data(), static_cast<FT_Long>(original.size()), 0, &a), 0);
    ASSERT_EQ(FT_New_Memory_Face(library, rebuilt.data(), static_cast<FT_Long>(rebuilt.size()), 0, &b), 0);
    auto render = [](FT_Face face, unsigned glyph, Bytes& out, int& left, int& top) {
        FT_Set_Pixel_Sizes(face, 0, 100);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
            return false;
        }
        const FT_Bitmap& bm = face->glyph->bitmap;
        out.clear();
        for (unsigned y = 0; y < bm.rows; ++y) {
            out.insert(out.end(), bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + (bm.width + 7) / 8);
        }
        left = face->glyph->bitmap_left;
        top = face->glyph->bitmap_top;
        return true;
    };
    int compared = 0;
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
        Bytes x;
        Bytes y;
        int lx = 0, tx = 0, ly = 0, ty = 0;
        const auto glyph = static_cast<unsigned>(pstro->pgp[i].hg);
        ASSERT_TRUE(render(a, glyph, x, lx, tx));
        ASSERT_TRUE(render(b, glyph, y, ly, ty)) << glyph;
        EXPECT_EQ(x, y) << glyph;
        EXPECT_EQ(lx, ly);
        EXPECT_EQ(tx, ty);
        ++compared;
    }
    EXPECT_GT(compared, 8);
    FT_Done_Face(a);
    FT_Done_Face(b);
    FT_Done_FreeType(library);
}

}  // namespace
