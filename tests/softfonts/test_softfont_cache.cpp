// The soft-font cache: which text calls make a new font, which reuse one,
// eviction and deletion, the codes glyphs go under, the per-call selection
// escapes, composite glyphs, and the limits of codes, handles and sizes.
#include <cmath>
#include <cstring>
#include <functional>

#include "softfont_fixture.h"

namespace {

using namespace vdra;
using namespace vdra::pcl5e;
using sfnt::Bytes;
using softfonttest::BoxFont;
using softfonttest::Join;
using softfonttest::SoftFontTest;

// The character downloads among the events.
std::string Chars(const std::vector<std::string>& events) {
    std::vector<std::string> chars;
    for (const std::string& e : events) {
        if (e.rfind("char ", 0) == 0 || e.rfind("component ", 0) == 0) {
            chars.push_back(e);
        }
    }
    return Join(chars);
}

// ---- The cache lifecycle ---------------------------------------------------------------------

struct Step {
    int file;  // index into kFiles
    double points;
    bool bold;
    DOWNLOAD_FORM form;
    const char* events;  // what the call writes, as the reader names it
};

const char* const kFiles[] = {"DejaVuSans.ttf",      "DejaVuSansMono.ttf",   "DejaVuSerif.ttf",
                              "DejaVuSans-Bold.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSansMono-Bold.ttf"};

struct Lifecycle {
    const char* name;
    std::vector<Step> steps;
    const char* atEnd;
};

class SoftFontLifecycleTest : public SoftFontTest, public ::testing::WithParamInterface<Lifecycle> {};

TEST_P(SoftFontLifecycleTest, DownloadsReusesEvictsAndDeletes) {
    int number = 0;
    for (const Step& step : GetParam().steps) {
        ++number;
        standin::TrueTypeFontConfig config;
        config.path = testfonts::DejaVu(kFiles[step.file]);
        config.pixelsPerEm = standin::PixelsPerEm(step.points, 600);
        config.simulateBold = step.bold;
        FONTOBJ* pfo = Font(config);
        ASSERT_NE(pfo, nullptr);
        pdev_->iFontPointSize = static_cast<LONG>(step.points * 256);
        // Realisations the engine made before of the same face and size
        // keep their identity for the bitmap form.
        for (FONTOBJ* earlier : fonts_) {
            if (earlier != pfo && earlier->iTTUniq == pfo->iTTUniq && earlier->flFontType == pfo->flFontType &&
                earlier->cxMax == pfo->cxMax) {
                pfo->iUniq = earlier->iUniq;
            }
        }
        STROBJ* pstro = Glyphs(pfo, {36});
        EXPECT_TRUE(DownLoadFont(pdev_, pfo, pstro, step.form)) << "step " << number;
        const softfonts::Reading r = Read();
        EXPECT_TRUE(r.errors.empty()) << Join(r.errors);
        EXPECT_EQ(Join(r.events), step.events) << "step " << number;
    }
    DeleteDownloadedFonts(pdev_);
    EXPECT_EQ(Join(Read().events), GetParam().atEnd);
}

const Lifecycle kLifecycles[] = {
    {"SixFontsEvictTheOldest",
     {
         {0, 12, false, DOWNLOAD_OUTLINE,
          "id 16384, header 16384, height 12.0, id 16384, select 16384, select 16384, char 65"},
         {1, 12, false, DOWNLOAD_OUTLINE,
          "id 16383, header 16383, pitch 10, height 12.0, id 16383, select 16383, select 16383, char 65"},
         {2, 12, false, DOWNLOAD_OUTLINE,
          "id 16382, header 16382, height 12.0, id 16382, select 16382, select 16382, char 65"},
         {3, 12, false, DOWNLOAD_OUTLINE,
          "id 16381, header 16381, height 12.0, id 16381, select 16381, select 16381, char 65"},
         {4, 12, false, DOWNLOAD_OUTLINE,
          "id 16380, header 16380, height 12.0, id 16380, select 16380, select 16380, char 65"},
         {5, 12, false, DOWNLOAD_OUTLINE,
          "delete 16384, id 16379, header 16379, pitch 10, height 12.0, id 16379, select 16379, select 16379, char 65"},
         {0, 12, false, DOWNLOAD_OUTLINE,
          "delete 16383, id 16378, header 16378, height 12.0, id 16378, select 16378, select 16378, char 65"},
     },
     "delete 16379, delete 16378, delete 16382, delete 16381, delete 16380"},
    {"OutlineServesEverySize",
     {
         {0, 10, false, DOWNLOAD_OUTLINE,
          "id 16384, header 16384, height 10.0, id 16384, select 16384, select 16384, char 65"},
         {0, 12.5, false, DOWNLOAD_OUTLINE, "height 12.50, id 16384, select 16384"},
         {0, 10, true, DOWNLOAD_OUTLINE,
          "id 16383, header 16383, height 10.0, id 16383, select 16383, select 16383, char 65"},
     },
     "delete 16384, delete 16383"},
    {"BitmapsServeOneRealisation",
     {
         {0, 10, false, DOWNLOAD_BITMAP, "id 16384, header 16384, select 16384, bitmap 65"},
         {0, 12, false, DOWNLOAD_BITMAP, "id 16383, header 16383, select 16383, bitmap 65"},
         {0, 10, false, DOWNLOAD_BITMAP, "select 16384"},
     },
     "delete 16384, delete 16383"},
    {"EndOfDocumentAfterThree",
     {
         {0, 12, false, DOWNLOAD_OUTLINE,
          "id 16384, header 16384, height 12.0, id 16384, select 16384, select 16384, char 65"},
         {2, 12, false, DOWNLOAD_OUTLINE,
          "id 16383, header 16383, height 12.0, id 16383, select 16383, select 16383, char 65"},
         {4, 12, false, DOWNLOAD_BITMAP, "id 16382, header 16382, select 16382, bitmap 65"},
     },
     "delete 16384, delete 16383, delete 16382"},
};

INSTANTIATE_TEST_SUITE_P(Cache, SoftFontLifecycleTest, ::testing::ValuesIn(kLifecycles),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SoftFontTest, TheEndOfTheDocumentDeletesEveryFontInTableOrder) {
    std::u16string name = u"fonts";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_));
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"}) {
        FONTOBJ* pfo = FileFont(testfonts::DejaVu(file));
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    }
    ASSERT_TRUE(DrvSendPage(pso_));
    ASSERT_TRUE(DrvEndDoc(pso_, 0));
    std::vector<std::string> deletes;
    for (const std::string& e : Read().events) {
        if (e.rfind("delete", 0) == 0) {
            deletes.push_back(e);
        }
    }
    EXPECT_EQ(Join(deletes), "delete 16384, delete 16383, delete 16382");
    EXPECT_EQ(pdev_->cDLFontsUsed, 0);
}

TEST_F(SoftFontTest, IdsWrapAroundPastTheLastOne) {
    pdev_->iNextDLFontId = 2;
    const char* files[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"};
    std::vector<std::string> ids;
    for (const char* file : files) {
        FONTOBJ* pfo = FileFont(testfonts::DejaVu(file));
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
        ids.push_back(Read().events.front());
    }
    EXPECT_EQ(Join(ids), "id 2, id 1, id 16384");
    // An id still in the cache is skipped.
    pdev_->iNextDLFontId = 1;
    FONTOBJ* pfo = FileFont(testfonts::DejaVu("DejaVuSerif-Bold.ttf"));
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    EXPECT_EQ(Read().events.front(), "id 16383");
}

// ---- Codes and selection ---------------------------------------------------------------------

TEST_F(SoftFontTest, GlyphCodesAndTheirSixteenBitForms) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans());
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {3, 226, 227, 228}), DOWNLOAD_OUTLINE));
    const softfonts::Reading r = Read();
    EXPECT_TRUE(r.errors.empty()) << Join(r.errors);
    ASSERT_EQ(r.fonts.size(), 1u);
    std::vector<std::string> chars;
    for (const softfonts::TrueTypeChar& c : r.fonts.begin()->second.glyphs) {
        if (c.code != SOFTFONT_COMPONENT_CODE) {
            chars.push_back(std::to_string(c.code) + ":" + std::to_string(c.glyph));
        }
    }
    EXPECT_EQ(Join(chars), "32:3, 255:226, 32768:227, 32769:228");
    PDLFONT font = FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pwCodeMap[256], 0x8000);
    EXPECT_EQ(font->pwCodeMap[257], 0x8001);
    USHORT code = 0;
    bool two = false;
    ASSERT_TRUE(SoftFontCode(font, 3, code, two));
    EXPECT_EQ(code, 32);
    EXPECT_FALSE(two);
    ASSERT_TRUE(SoftFontCode(font, 227, code, two));
    EXPECT_EQ(code, 0x8000);
    EXPECT_TRUE(two);
    EXPECT_EQ(font->wCmapState, 4);
}

TEST_F(SoftFontTest, AGlyphIsSentOnceAndTheBitmapFormSelectsAgain) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans(), 50.0);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36, 37}), DOWNLOAD_OUTLINE));
    Read();
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {37, 36, 38}), DOWNLOAD_OUTLINE));
    EXPECT_EQ(Join(Read().events), "height 12.0, id 16384, select 16384, char 67");

    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_BITMAP));
    EXPECT_EQ(Join(Read().events), "id 16383, header 16383, select 16383, bitmap 65");
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36, 36}), DOWNLOAD_BITMAP));
    EXPECT_EQ(Join(Read().events), "select 16383");
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {37, 36}), DOWNLOAD_BITMAP));
    EXPECT_EQ(Join(Read().events), "id 16383, select 16383, bitmap 66, select 16383");
}

TEST_F(SoftFontTest, HeightAndPitchEscapes) {
    struct Case {
        double points;
        LONG pointSize;
        const char* height;
    } cases[] = {{10.3, 2637, "height 10.25"}, {10.9, 2790, "height 11.0"}, {12, 3072, "height 12.0"},
                 {12.5, 3200, "height 12.50"}, {7.7, 1971, "height 7.75"},  {7.9, 2022, "height 8.0"}};
    for (const Case& c : cases) {
        FONTOBJ* pfo = FileFont(testfonts::DejaVuSans(), standin::PixelsPerEm(c.points, 600));
        pdev_->iFontPointSize = c.pointSize;
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
        const std::vector<std::string> events = Read().events;
        EXPECT_NE(std::find(events.begin(), events.end(), c.height), events.end()) << Join(events);
    }
}

TEST_F(SoftFontTest, FixedPitchOfAWidthOfNoDots) {
    for (LONG dpi : {600, 300}) {
        pdev_->iResolution = dpi;
        // So small that the average width transforms to less than a dot.
        FONTOBJ* pfo = FileFont(testfonts::DejaVuSansMono(), 0.5);
        pdev_->iFontPointSize = 256;
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
        const std::vector<std::string> events = Read().events;
        const std::string pitch = dpi == 600 ? "pitch 576" : "pitch 300";
        EXPECT_NE(std::find(events.begin(), events.end(), pitch), events.end()) << Join(events);
        ReleaseDownloadedFonts(pdev_);
    }
}

TEST_F(SoftFontTest, TheFixedPitchFollowsThePageScale) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSansMono(), 100.0);  // 12 points at 600 dpi: 60 dots
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    std::vector<std::string> events = Read().events;
    EXPECT_NE(std::find(events.begin(), events.end(), "pitch 10"), events.end()) << Join(events);
    pdev_->dm.dmPrivate.iPagesPerSheet = 2;
    pdev_->fScaleX = 0.5f;
    pdev_->fScaleY = 0.5f;
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    events = Read().events;
    EXPECT_NE(std::find(events.begin(), events.end(), "pitch 20"), events.end()) << Join(events);
}

// ---- Glyph data --------------------------------------------------------------------------------

class CompositeTest : public SoftFontTest {
protected:
    // Glyphs: 1, 2 boxes; 3 = 1 + 2; 4 = 2 + 1; 5 = 3 + 1 (nested);
    // 6 = 7 and 7 = 6 (a cycle); 8 = 5 nested three deep.
    Bytes Build() {
        sfnt::FontPlan plan = BoxFont(3);
        plan.glyphs.push_back(sfnt::CompositeGlyph({{1, 0, 0}, {2, 300, 0}}));
        plan.glyphs.push_back(sfnt::CompositeGlyph({{2, 0, 0}, {1, 300, 0}}));
        plan.glyphs.push_back(sfnt::CompositeGlyph({{3, 0, 0}, {1, 0, 300}}));
        plan.glyphs.push_back(sfnt::CompositeGlyph({{7, 0, 0}}));
        plan.glyphs.push_back(sfnt::CompositeGlyph({{6, 0, 0}}));
        plan.glyphs.push_back(sfnt::CompositeGlyph({{5, 0, 0}}));
        plan.maxComponentDepth = 3;
        return sfnt::Assemble(sfnt::BuildTables(plan));
    }
};

TEST_F(CompositeTest, ComponentsFollowTheirCompositeEveryTime) {
    FONTOBJ* pfo = ImageFont(Build());
    ASSERT_NE(pfo, nullptr);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {3, 4}), DOWNLOAD_OUTLINE));
    std::vector<std::string> events = Read().events;
    EXPECT_EQ(Chars(events), "char 32, component 1, component 2, char 33, component 2, component 1");
    // Nested composites are sent whole; a cycle ends.
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {5, 6, 8}), DOWNLOAD_OUTLINE));
    events = Read().events;
    EXPECT_EQ(Chars(events),
              "char 34, component 3, component 1, component 2, component 1, "
              "char 35, component 7, "
              "char 37, component 5, component 3, component 1, component 2, component 1");
}

TEST_F(CompositeTest, TheDepthIsBoundedByMaxp) {
    Bytes file = Build();
    // maxComponentDepth 1: components of components stay behind.
    std::vector<sfnt::Table> tables = sfnt::ReadTables(file);
    sfnt::Set16(sfnt::FindTable(tables, "maxp")->data, 30, 1);
    FONTOBJ* pfo = ImageFont(sfnt::Assemble(tables));
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {8}), DOWNLOAD_OUTLINE));
    std::vector<std::string> events = Read().events;
    EXPECT_EQ(Chars(events), "char 37, component 5");
}

TEST_F(CompositeTest, AComponentListThatRunsOffTheGlyph) {
    sfnt::FontPlan plan = BoxFont(3);
    Bytes composite = sfnt::CompositeGlyph({{1, 0, 0}, {2, 0, 0}});
    composite.resize(composite.size() - 4);  // the last component cut in its arguments
    plan.glyphs.push_back(composite);
    Bytes more = sfnt::CompositeGlyph({{1, 0, 0}});
    sfnt::Set16(more, 10, 0x0023);  // says more follow, ends there
    plan.glyphs.push_back(more);
    const Bytes file = sfnt::Assemble(sfnt::BuildTables(plan));
    FONTOBJ* metrics = ImageFont(file);
    FONTOBJ* pfo = RawFont(file, metrics, 5);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {3, 4}), DOWNLOAD_OUTLINE));
    std::vector<std::string> events = Read().events;
    EXPECT_EQ(Chars(events), "char 32, component 1, char 33, component 1");
}

TEST_F(SoftFontTest, EmptyGlyphsAreSentWithoutTheirHeaderBeingRead) {
    // The last glyph is empty and 'glyf' is the file's last table: its
    // start is the end of the image.
    sfnt::FontPlan plan = BoxFont(3);
    plan.glyphs.push_back({});
    plan.hinting = false;
    std::vector<sfnt::Table> tables = sfnt::BuildTables(plan);
    std::vector<std::string> order;
    for (const sfnt::Table& t : tables) {
        if (t.tag != "glyf") {
            order.push_back(t.tag);
        }
    }
    order.push_back("glyf");
    const Bytes file = sfnt::Assemble(tables, order);
    FONTOBJ* metrics = ImageFont(file);
    FONTOBJ* pfo = RawFont(file, metrics, 4);
    ULONG size = 0;
    const BYTE* image = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
    ULONG length = 7;
    EXPECT_EQ(GetGlyfData(FONT_VIEW{image, size}, &length, 3, ""), image + size);
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {3}), DOWNLOAD_OUTLINE));
    const softfonts::Reading r = Read();
    EXPECT_TRUE(r.errors.empty()) << Join(r.errors);
    ASSERT_EQ(r.fonts.begin()->second.glyphs.size(), 1u);
    EXPECT_TRUE(r.fonts.begin()->second.glyphs[0].data.empty());
}

TEST_F(SoftFontTest, WithoutAWindowsCmapGlyphsKeepTheirIndex) {
    sfnt::FontPlan plan = BoxFont(4);
    plan.cmap = false;
    FONTOBJ* pfo = ImageFont(sfnt::Assemble(sfnt::BuildTables(plan)));
    ASSERT_NE(pfo, nullptr);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {1, 2, 3}), DOWNLOAD_OUTLINE));
    const softfonts::Reading r = Read();
    std::vector<std::string> glyphs;
    for (const softfonts::TrueTypeChar& c : r.fonts.begin()->second.glyphs) {
        glyphs.push_back(std::to_string(c.glyph));
        EXPECT_EQ(Bytes(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(plan.glyphs[c.glyph].size())),
                  plan.glyphs[c.glyph]);
    }
    EXPECT_EQ(Join(glyphs), "1, 2, 3");
    EXPECT_EQ(FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE)->wCmapState, 0);
}

TEST_F(SoftFontTest, AGlyphTooBigForItsSizeFieldIsNotDownloadable) {
    sfnt::FontPlan plan = BoxFont(3);
    plan.glyphs[2].resize(65532, 0);  // L + 4 = 65536
    plan.glyphs[1].resize(65528, 0);  // L + 4 = 65532 fits
    const Bytes file = sfnt::Assemble(sfnt::BuildTables(plan));
    FONTOBJ* metrics = ImageFont(sfnt::Assemble(sfnt::BuildTables(BoxFont(3))));
    FONTOBJ* pfo = RawFont(file, metrics, 3);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {1, 2}), DOWNLOAD_OUTLINE));
    const std::string bytes = Take();
    EXPECT_NE(bytes.find("\x1b(s65538W"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b(s65542W"), std::string::npos);
    EXPECT_EQ(FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE)->adwMappedIndex[2], 0xFFFFu);
}

// ---- Limits of handles and codes ---------------------------------------------------------------

TEST_F(SoftFontTest, HandlesPastTheCodeSpaceAreNotDownloaded) {
    // 65535 glyphs, all empty but the last few.
    sfnt::FontPlan plan;
    plan.glyphs.assign(65535, Bytes{});
    for (int g = 65500; g < 65535; ++g) {
        plan.glyphs[g] = sfnt::BoxGlyph(0, 0, 100, 100);
    }
    plan.cmap = false;
    plan.hinting = false;
    const Bytes file = sfnt::Assemble(sfnt::BuildTables(plan));
    FONTOBJ* metrics = ImageFont(sfnt::Assemble(sfnt::BuildTables(BoxFont(3))));
    FONTOBJ* pfo = RawFont(file, metrics, 65535);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {65505, 65506, 65507, 65534}), DOWNLOAD_OUTLINE));
    const softfonts::Reading r = Read();
    std::vector<std::string> chars;
    for (const softfonts::TrueTypeChar& c : r.fonts.begin()->second.glyphs) {
        chars.push_back(std::to_string(c.code) + ":" + std::to_string(c.glyph));
    }
    EXPECT_EQ(Join(chars), "32768:65505, 32769:65506");
    PDLFONT font = FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE);
    USHORT code = 0;
    bool two = false;
    EXPECT_TRUE(SoftFontCode(font, 65506, code, two));
    EXPECT_EQ(code, 0x8001);
    EXPECT_FALSE(SoftFontCode(font, 65507, code, two));
    EXPECT_FALSE(SoftFontCode(font, 70000, code, two));
}

TEST_F(SoftFontTest, SixteenBitCodesStopBeforeTheComponentCode) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans(), 20.0);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {300}), DOWNLOAD_OUTLINE));
    PDLFONT font = FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE);
    font->wNextCode = 0xFFFE;
    Read();
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {301, 302}), DOWNLOAD_OUTLINE));
    const softfonts::Reading r = Read();
    std::vector<std::string> codes;
    for (const softfonts::TrueTypeChar& c : r.fonts.begin()->second.glyphs) {
        if (c.code != SOFTFONT_COMPONENT_CODE) {
            codes.push_back(std::to_string(c.code));
        }
    }
    EXPECT_EQ(Join(codes), "65534");
    EXPECT_EQ(font->pwCodeMap[302 + 29], SOFTFONT_NO_CODE);
    // The bitmap form stops there too.
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {300}), DOWNLOAD_BITMAP));
    FindDownloadedFont(pdev_, pfo, DOWNLOAD_BITMAP)->wNextCode = 0xFFFF;
    Read();
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {301}), DOWNLOAD_BITMAP));
    const softfonts::Reading bitmaps = Read();
    EXPECT_EQ(Join(bitmaps.events), "id 16383, select 16383");
}

// ---- Failures -----------------------------------------------------------------------------------

TEST_F(SoftFontTest, AFailedNewFontLeavesAnEmptySlotThatIsNeverDeleted) {
    FONTOBJ* sans = FileFont(testfonts::DejaVuSans());
    // The third allocation of the new font: its DefinedGlyphs.
    standin::ArmFault(standin::Fault::GlobalAlloc, 3);
    EXPECT_FALSE(DownLoadFont(pdev_, sans, Glyphs(sans, {36}), DOWNLOAD_OUTLINE));
    standin::ClearFaults();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(pdev_->cDLFontsUsed, 1);
    EXPECT_EQ(pdev_->iNextDLFontSlot, 0);
    EXPECT_EQ(FindDownloadedFont(pdev_, sans, DOWNLOAD_OUTLINE), nullptr);
    // The next font takes the same slot; at the end only real fonts go.
    ASSERT_TRUE(DownLoadFont(pdev_, sans, Glyphs(sans, {36}), DOWNLOAD_OUTLINE));
    EXPECT_EQ(Read().events.front(), "id 16384");
    EXPECT_EQ(pdev_->cDLFontsUsed, 2) << "the empty slot stays counted";
    DeleteDownloadedFonts(pdev_);
    EXPECT_EQ(Join(Read().events), "delete 16384");

    // A failure in a full cache: the evicted font goes, the slot stays empty.
    const char* files[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf",
                           "DejaVuSerif-Bold.ttf"};
    for (const char* file : files) {
        FONTOBJ* pfo = FileFont(testfonts::DejaVu(file));
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    }
    Read();
    FONTOBJ* sixth = FileFont(testfonts::DejaVu("DejaVuSansMono-Bold.ttf"));
    standin::ArmFault(standin::Fault::GlobalAlloc, 1);
    EXPECT_FALSE(DownLoadFont(pdev_, sixth, Glyphs(sixth, {36}), DOWNLOAD_OUTLINE));
    standin::ClearFaults();
    EXPECT_EQ(Join(Read().events), "delete 16383");
    DeleteDownloadedFonts(pdev_);
    EXPECT_EQ(Join(Read().events), "delete 16382, delete 16381, delete 16380, delete 16379");
}

TEST_F(SoftFontTest, EngineFailuresGiveFalseAndNothingSent) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans());
    standin::ArmFault(standin::Fault::FontPifi, 1);
    EXPECT_FALSE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    standin::ArmFault(standin::Fault::FontTransform, 1);
    EXPECT_FALSE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    standin::ArmFault(standin::Fault::GlyphHandles, 1);
    EXPECT_FALSE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    standin::ClearFaults();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(pdev_->cDLFontsUsed, 1) << "the slot of the font without handles stays counted";

    // 0xFFFF ends the call; the glyphs before it went.
    EXPECT_FALSE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36, 0xFFFF, 37}), DOWNLOAD_OUTLINE));
    std::vector<std::string> events = Read().events;
    EXPECT_EQ(events.back(), "char 65");
    // A string whose walk fails.
    standin::ArmFault(standin::Fault::StringEnumError, 1);
    EXPECT_FALSE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {38}, 1), DOWNLOAD_OUTLINE));
    standin::ClearFaults();
    // Batches of one: every glyph, once.
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {38, 39, 38, 40}, 1), DOWNLOAD_OUTLINE));
    events = Read().events;
    EXPECT_EQ(Join(std::vector<std::string>(events.end() - 3, events.end())), "char 67, char 68, char 69");
}

TEST_F(SoftFontTest, AFontThatFailsACheckSendsNoneOfItself) {
    const Bytes sound = sfnt::Assemble(sfnt::BuildTables(BoxFont()));
    FONTOBJ* metrics = ImageFont(sound);
    Bytes file = sound;
    // 'hmtx' runs past the end of the file.
    for (USHORT j = 0; j < sfnt::Get16(file, 4); ++j) {
        if (std::memcmp(&file[12 + 16 * j], "hmtx", 4) == 0) {
            sfnt::Set32(file, 12 + 16 * j + 12, 0x10000);
        }
    }
    FONTOBJ* pfo = RawFont(file, metrics, 8);
    EXPECT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {1, 2}), DOWNLOAD_OUTLINE));
    EXPECT_EQ(Join(Read().events), "id 16384, height 12.0, id 16384, select 16384, select 16384");
    // As a font without a file.
    FONTOBJ* none = RawFont({}, metrics, 8);
    EXPECT_TRUE(DownLoadFont(pdev_, none, Glyphs(none, {1, 2}), DOWNLOAD_OUTLINE));
    EXPECT_EQ(Join(Read().events), "id 16383, height 12.0, id 16383, select 16383, select 16383");
}

TEST_F(SoftFontTest, AMalformedCmapIsReadInsideItsTable) {
    const Bytes sound = sfnt::Assemble(sfnt::BuildTables(BoxFont()));
    FONTOBJ* metrics = ImageFont(sound);
    // The builder's cmap: version, one record (3, 1) at 4 with its
    // subtable at 12.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        USHORT state;
    } cases[] = {
        {"sound", [](Bytes&) {}, 4},
        {"record count past the table",
         [](Bytes& cmap) {
             sfnt::Set16(cmap, 2, 0xFFFF);
             sfnt::Set16(cmap, 4, 1);
         },
         0xFFFF},
        {"subtable past the table", [](Bytes& cmap) { sfnt::Set32(cmap, 8, 0xFFFFFFF0u); }, 0xFFFF},
        {"subtable at the table's last byte",
         [](Bytes& cmap) { sfnt::Set32(cmap, 8, static_cast<ULONG>(cmap.size() - 1)); }, 0xFFFF},
        {"another platform", [](Bytes& cmap) { sfnt::Set16(cmap, 4, 1); }, 0xFFFF},
    };
    for (const Case& c : cases) {
        std::vector<sfnt::Table> tables = sfnt::ReadTables(sound);
        c.change(sfnt::FindTable(tables, "cmap")->data);
        FONTOBJ* pfo = RawFont(sfnt::Assemble(tables), metrics, 8);
        ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {1}), DOWNLOAD_OUTLINE)) << c.name;
        EXPECT_EQ(FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE)->wCmapState, c.state) << c.name;
        Take();
    }
}

TEST_F(SoftFontTest, FaceNamesAreCutToTheirBuffer) {
    FONTOBJ* sans = FileFont(testfonts::DejaVuSans());
    standin::TrueTypeFontConfig config;
    config.path = testfonts::DejaVuSans();
    config.faceName = std::u16string(200, u'N');
    FONTOBJ* pfo = Font(config);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_OUTLINE));
    PDLFONT font = FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE);
    EXPECT_EQ(std::string(font->szFaceName), std::string(79, 'N'));
    EXPECT_EQ(std::string(pdev_->szDLFaceName), std::string(79, 'N'));
    // A face name offset outside the record: no name.
    standin::FontObjectConfig raw;
    std::vector<BYTE> ifi(FONTOBJ_pifi(sans)->cjThis);
    std::memcpy(ifi.data(), FONTOBJ_pifi(sans), ifi.size());
    reinterpret_cast<IFIMETRICS*>(ifi.data())->dpwszFaceName = 0x7FFFFFF0;
    raw.pifi = reinterpret_cast<const IFIMETRICS*>(ifi.data());
    raw.flFontType = FO_TYPE_TRUETYPE;
    raw.iTTUniq = 99;
    raw.glyphHandles = 10;
    raw.fileImage = sfnt::ReadFile(testfonts::DejaVuSans());
    FONTOBJ* odd = standin::CreateFontObject(raw);
    fonts_.push_back(odd);
    ASSERT_TRUE(DownLoadFont(pdev_, odd, Glyphs(odd, {3}), DOWNLOAD_OUTLINE));
    EXPECT_EQ(std::string(FindDownloadedFont(pdev_, odd, DOWNLOAD_OUTLINE)->szFaceName), "");
}

// ---- Bitmaps -------------------------------------------------------------------------------------

TEST_F(SoftFontTest, BitmapHeaderFields) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSansMono(), 100.0);
    ASSERT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_BITMAP));
    const softfonts::Reading r = Read();
    ASSERT_EQ(r.fonts.size(), 1u);
    const Bytes& h = r.fonts.begin()->second.header;
    ASSERT_EQ(h.size(), 68u);
    const IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    auto dots = [](double units) {
        return static_cast<int>(std::ceil(std::lround(units * 100.0 / 2048.0 * 16.0))) >> 4;
    };
    EXPECT_EQ(sfnt::Get16(h, 0), 68);
    EXPECT_EQ(h[2], 20);
    EXPECT_EQ(h[3], 2);
    EXPECT_EQ(sfnt::Get16(h, 6), dots(pifi->fwdWinAscender));
    EXPECT_EQ(sfnt::Get16(h, 10), dots(2723));
    EXPECT_EQ(h[13], 0) << "fixed pitch";
    EXPECT_EQ(sfnt::Get16(h, 14), 341);
    EXPECT_EQ(sfnt::Get16(h, 16), 4 * dots(pifi->fwdAveCharWidth));
    EXPECT_EQ(sfnt::Get16(h, 18), 4 * dots(2754));
    EXPECT_EQ(sfnt::Get16(h, 32), 4 * dots(2048));
    EXPECT_EQ(h[23], 1);
    EXPECT_EQ(h[30], 0xFF);
    EXPECT_EQ(h[31], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[48]), 11), "Cache 16534");
    EXPECT_EQ(sfnt::Get16(h, 64), 600);
    EXPECT_EQ(sfnt::Get16(h, 66), 600);
    std::vector<sfnt::Table> tables = sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSansMono()));
    const Bytes& hhea = sfnt::FindTable(tables, "hhea")->data;
    const auto cell = static_cast<std::int16_t>(sfnt::Get16(hhea, 10) - sfnt::Get16(hhea, 12) - sfnt::Get16(hhea, 14));
    EXPECT_EQ(sfnt::Get16(h, 8), dots(cell));
}

TEST_F(SoftFontTest, BitmapCellWidthWithoutAFileOrInACollection) {
    FONTOBJ* sans = FileFont(testfonts::DejaVuSans(), 100.0);
    const IFIMETRICS* pifi = FONTOBJ_pifi(sans);
    auto cellOf = [&](FONTOBJ* pfo) {
        EXPECT_TRUE(DownLoadFont(pdev_, pfo, Glyphs(pfo, {36}), DOWNLOAD_BITMAP));
        const softfonts::Reading r = Read();
        return r.fonts.empty() ? -1 : sfnt::Get16(r.fonts.begin()->second.header, 8);
    };
    const int box =
        static_cast<int>(std::lround((pifi->rclFontBox.right - pifi->rclFontBox.left) * 100.0 / 2048.0 * 16.0)) >> 4;
    EXPECT_NE(cellOf(RawFont({}, sans, 300)), -1);
    pdev_->iNextDLFontId = 100;
    FONTOBJ* none = RawFont({}, sans, 300);
    EXPECT_NEAR(cellOf(none), box, 1) << "no file: the font box";
    // A raster font: no file either, and its characters go.
    standin::TrueTypeFontConfig raster;
    raster.path = testfonts::DejaVuSans();
    raster.pixelsPerEm = 100.0;
    raster.rasterFont = true;
    FONTOBJ* rasterFont = Font(raster);
    ASSERT_TRUE(DownLoadFont(pdev_, rasterFont, Glyphs(rasterFont, {36}), DOWNLOAD_BITMAP));
    const softfonts::Reading r = Read();
    ASSERT_EQ(r.fonts.size(), 1u);
    EXPECT_NEAR(sfnt::Get16(r.fonts.begin()->second.header, 8), box, 1);
    EXPECT_EQ(r.fonts.begin()->second.bitmaps.size(), 1u);
    // A collection's member: its own 'hhea'.
    std::vector<sfnt::Table> mono = sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSansMono()));
    const Bytes& hhea = sfnt::FindTable(mono, "hhea")->data;
    const auto cell = static_cast<std::int16_t>(sfnt::Get16(hhea, 10) - sfnt::Get16(hhea, 12) - sfnt::Get16(hhea, 14));
    const Bytes file = sfnt::Collection({sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSans())), mono});
    standin::TrueTypeFontConfig config;
    config.image = file;
    config.faceIndex = 1;
    FONTOBJ* member = Font(config);
    ASSERT_NE(member, nullptr);
    EXPECT_NEAR(cellOf(member), cell * 100.0 / 2048.0, 1.0);
}

}  // namespace
