// DrvTextOut of the PCL XL driver: the golden first string of a page, the
// three roads, the substitution tree, the code and spacing types of the
// Text operator, the angle and scale, and the banded page.
#include <cmath>
#include <cstring>

#include "common/pdev_core.h"
#include "xl_text_fixture.h"

namespace {

using namespace vdra;
using namespace vdra::pclxl;
using namespace xltext;
using xldraw::Cat;
using xldraw::HexText;

// "CG Times" is resident font 23: a test font that calls itself so is
// substituted when its characters are in range.
class XlTextOutTest : public XlTextTest {
protected:
    // lastChar: the last character the font claims to cover.
    FONTOBJ* Named(const std::u16string& face, double ppem = 100.0, int glyphs = 8, std::uint16_t lastChar = 0xFFFF) {
        standin::TrueTypeFontConfig config;
        config.faceName = face;
        config.pixelsPerEm = ppem;
        std::vector<sfnt::Table> tables = sfnt::BuildTables(BoxFont(glyphs));
        sfnt::Set16(sfnt::FindTable(tables, "OS/2")->data, 66, lastChar);
        return TrueType(sfnt::Assemble(tables), config);
    }
    // "AB" at (1000, 2000) and (1050, 2000).
    STROBJ* AB() { return Placed({{1, nullptr, {1000, 2000}}, {2, nullptr, {1050, 2000}}}, u"AB"); }
    static Bytes Find(const Bytes& haystack, const Bytes& needle, bool& found) {
        auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
        found = it != haystack.end();
        return found ? Bytes(it, haystack.end()) : Bytes{};
    }
};

TEST_F(XlTextOutTest, FirstStringOfAPageInASubstitutedResidentFont) {
    Settings().bFontSubstitution = 1;
    FONTOBJ* pfo = Named(u"CG Times");
    ASSERT_TRUE(TextOut(AB(), pfo));
    const Bytes bytes = Written();
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), Hex({0xC0, 0xFC, 0xF8, 0x2C, 0x7B}));
    const Bytes gray = Hex({0xC0, 0x00, 0xF8, 0x09, 0x63});
    const Bytes rest = Cat({
        Hex({0xC8, 0xC1, 0x10, 0x00}),
        Bytes{'C', 'G', ' ', 'T', 'i', 'm', 'e', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
        Hex({0xF8, 0xA8, 0xC5, 0x00, 0x00, 0xC8, 0x42, 0xF8, 0xA6, 0xC1, 0x75, 0x02, 0xF8, 0xAA, 0x6F}),
        Hex({0xC5, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xB1, 0x7D}),
        Hex({0xD5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xA5, 0x66}),
        Hex({0xC3, 0x00, 0x00, 0xF8, 0xA1, 0x64}),
        Hex({0xC0, 0x00, 0xF8, 0xAD, 0x56}),
        Hex({0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0xA4, 0x65}),
        Hex({0xD3, 0xE8, 0x03, 0xD0, 0x07, 0xF8, 0x4C, 0x6B}),
        Hex({0xC9, 0xC1, 0x02, 0x00, 0x41, 0x00, 0x42, 0x00, 0xF8, 0xAB}),
        Hex({0xC8, 0xC1, 0x02, 0x00, 0x32, 0x00, 0xF8, 0xAF, 0xA8}),
    });
    bool found = false;
    const Bytes fromGray = Find(bytes, Cat({gray, rest}), found);
    EXPECT_TRUE(found) << HexText(bytes);
    EXPECT_EQ(fromGray.size(), gray.size() + rest.size()) << HexText(bytes);
    // A second string in the same font and colour: only its cursor and run.
    ASSERT_TRUE(TextOut(AB(), pfo));
    const Bytes second = Written();
    const Bytes run = Cat({Hex({0xD3, 0xE8, 0x03, 0xD0, 0x07, 0xF8, 0x4C, 0x6B}),
                           Hex({0xC9, 0xC1, 0x02, 0x00, 0x41, 0x00, 0x42, 0x00, 0xF8, 0xAB}),
                           Hex({0xC8, 0xC1, 0x02, 0x00, 0x32, 0x00, 0xF8, 0xAF, 0xA8})});
    EXPECT_EQ(second, run) << HexText(second);
}

TEST_F(XlTextOutTest, EachStringTakesItsRoad) {
    struct Case {
        const char* what;
        std::u16string face;
        std::u16string text;
        LONG trueTypeMode;
        LONG substitution;
        LONG pagesPerSheet;
        // 'R' resident SetFont, 'O' outline soft font, 'B' bitmap soft font,
        // 'G' glyph images.
        char road;
    };
    const Case cases[] = {
        {"substituted", u"CG Times", u"ABC", 0, 1, 1, 'R'},
        {"substitution off", u"CG Times", u"ABC", 0, 0, 1, 'O'},
        {"no resident face", u"Box Sans", u"ABC", 0, 1, 1, 'O'},
        {"character out of range", u"CG Times", u"ABZ", 0, 1, 1, 'O'},
        {"Japanese face", u"MS Mincho", u"ABC", 0, 1, 1, 'O'},
        {"outline mode", u"CG Times", u"ABC", 1, 1, 1, 'O'},
        {"bitmap mode", u"CG Times", u"ABC", 2, 1, 1, 'B'},
        {"bitmap mode, 2-up", u"Box Sans", u"ABC", 2, 0, 2, 'O'},
        {"graphics mode", u"Box Sans", u"ABC", 3, 0, 1, 'G'},
        {"graphics mode, 2-up", u"Box Sans", u"ABC", 3, 0, 2, 'O'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings().TrueTypeMode = c.trueTypeMode;
        Settings().bFontSubstitution = c.substitution;
        Settings().iPagesPerSheet = c.pagesPerSheet;
        FONTOBJ* pfo = Named(c.face, 100.0, 30, u'Y');
        RECTL opaque{500, 500, 900, 700};
        RECTL extra[2] = {{600, 610, 800, 620}, {0, 0, 0, 0}};
        ASSERT_TRUE(TextOut(Text(pfo, c.text), pfo, nullptr, extra, &opaque, nullptr, Solid(0xFFFFFF)));
        const xlcheck::Decoded d = WrittenOps();
        const std::string font = Name(First(d, op::SetFont));
        const int images = Count(d, op::BeginImage);
        const int texts = Count(d, op::Text);
        switch (c.road) {
            case 'R':
                EXPECT_EQ(font, "CG Times        ");
                EXPECT_EQ(Count(d, op::BeginFontHeader), 0);
                break;
            case 'O':
                EXPECT_EQ(font.rfind("OT:", 0), 0u) << font;
                break;
            case 'B':
                EXPECT_EQ(font.rfind("BM:", 0), 0u) << font;
                break;
            case 'G':
                EXPECT_TRUE(font.empty()) << font;
                break;
        }
        if (c.road == 'G') {
            EXPECT_EQ(images, 3);
            EXPECT_EQ(texts, 0);
            // No opaque box and no underline: only the glyphs.
            EXPECT_EQ(Count(d, op::RectanglePath), 0);
            long long rop = 0;
            for (const xlcheck::Operation& o : d.operations) {
                rop = o.op == op::SetROP ? o.Get(at::ROP3)->Int(0) : rop;
                if (o.op == op::BeginImage) {
                    EXPECT_EQ(rop, 0xE2);
                }
            }
        } else {
            EXPECT_EQ(images, 0);
            EXPECT_EQ(texts, 1);
            EXPECT_EQ(Count(d, op::RectanglePath), 2);
        }
        // Every case ends its own page, so that the next starts afresh.
        Settings().iPagesPerSheet = 1;
        ASSERT_TRUE(DrvSendPage(pso_));
        ASSERT_TRUE(DrvStartPage(pso_));
        Written();
    }
    const xlcheck::Decoded job = EndJob();
    EXPECT_TRUE(job.ok()) << job.Report();
}

TEST_F(XlTextOutTest, SetFontOnlyWhenFontSizeOrSymbolSetChange) {
    Settings().bFontSubstitution = 1;
    FONTOBJ* pfo = Named(u"CG Times");
    ASSERT_TRUE(TextOut(AB(), pfo));
    EXPECT_EQ(Count(WrittenOps(), op::SetFont), 1);
    ASSERT_TRUE(TextOut(AB(), pfo));
    EXPECT_EQ(Count(WrittenOps(), op::SetFont), 0);
    FONTOBJ* larger = Named(u"CG Times", 200.0);
    ASSERT_TRUE(TextOut(AB(), larger));
    const xlcheck::Decoded d = WrittenOps();
    ASSERT_EQ(Count(d, op::SetFont), 1);
    EXPECT_FLOAT_EQ(First(d, op::SetFont)->Get(at::CharSize)->Real(0), 200.0f);
}

TEST_F(XlTextOutTest, SoftFontCodesTakeTwoBytesFrom256Glyphs) {
    const Bytes file = FontFile(BoxFont(8));
    FONTOBJ* shaped = TrueType(file);
    for (auto [handles, wide] : {std::pair<ULONG, bool>{200, false}, {300, true}, {65535, true}, {70000, true}}) {
        SCOPED_TRACE(handles);
        standin::FontObjectConfig config;
        config.flFontType = FO_TYPE_TRUETYPE;
        config.fileImage = file;
        config.glyphHandles = handles;
        config.iTTUniq = handles;
        config.pifi = FONTOBJ_pifi(shaped);
        config.xform = standin::FontTransform(100.0 / 2048.0, 0.0);
        FONTOBJ* pfo = Object(config);
        ASSERT_TRUE(TextOut(Placed({{1, nullptr, {100, 100}}, {2, nullptr, {150, 100}}}), pfo));
        const xlcheck::Decoded d = WrittenOps();
        const xlcheck::Operation* text = First(d, op::Text);
        ASSERT_NE(text, nullptr);
        const xlcheck::Value* codes = text->Get(at::TextData);
        EXPECT_EQ(codes->type == xlcheck::ElementType::UInt16, wide);
        EXPECT_EQ(codes->Int(0), 1);
        EXPECT_EQ(codes->Int(1), 2);
    }
}

TEST(XlResidentCodes, CodePage1252AndTheSymbolRange) {
    struct Case {
        WCHAR c;
        USHORT code;
    };
    const Case cases[] = {
        {0x0041, 0x41}, {0x00E9, 0xE9}, {0x20AC, 0x80}, {0x2122, 0x99},
        {0xF041, 0x41}, {0x0152, 0x8C}, {0x2026, 0x85}, {0x00FF, 0xFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResidentCharCode(c.c), c.code) << std::hex << static_cast<int>(c.c);
    }
}

TEST(XlTextAngle, FromTheFontTransform) {
    struct Case {
        float m11;
        float m12;
        LONG angle;
    };
    const Case cases[] = {
        {1, 0, 0},           {0, -1, 90},           {-1, 0, 180},         {0, 1, 270},
        {0.866f, -0.5f, 30}, {-0.866f, -0.5f, 150}, {-0.866f, 0.5f, 210}, {0.866f, 0.5f, 330},
        {3, 0, 0},           {0, -2, 90},
    };
    for (const Case& c : cases) {
        XFORML xf{c.m11, c.m12, 0, 0, 0, 0};
        const LONG a = TextAngle(xf);
        // The truncation of atan may land a degree short.
        EXPECT_LE(std::abs(a - c.angle), 1) << c.m11 << " " << c.m12 << " gave " << a;
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 360);
    }
}

TEST_F(XlTextOutTest, SpacingTypesFollowTheAdvances) {
    Settings().bFontSubstitution = 1;
    FONTOBJ* pfo = Named(u"CG Times");
    struct Case {
        std::vector<POINTL> at;
        bool ubyteX;
        bool hasY;
    };
    const Case cases[] = {
        {{{100, 100}, {150, 100}, {405, 100}}, true, false},
        {{{100, 100}, {99, 100}}, false, false},
        {{{100, 100}, {356, 100}}, false, false},
        // A run that is not level gives both axes as sint16.
        {{{100, 100}, {150, 103}}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<GLYPHPOS> glyphs;
        std::u16string text;
        for (const POINTL& p : c.at) {
            glyphs.push_back({static_cast<HGLYPH>(glyphs.size() + 1), nullptr, p});
            text += static_cast<char16_t>(u'A' + glyphs.size() - 1);
        }
        ASSERT_TRUE(TextOut(Placed(glyphs, text), pfo));
        const xlcheck::Decoded d = WrittenOps();
        const xlcheck::Operation* run = First(d, op::Text);
        ASSERT_NE(run, nullptr);
        const xlcheck::Value* x = run->Get(at::XSpacingData);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->type == xlcheck::ElementType::UByte, c.ubyteX);
        EXPECT_EQ(run->Get(at::YSpacingData) != nullptr, c.hasY);
        for (std::size_t i = 0; i + 1 < c.at.size(); ++i) {
            EXPECT_EQ(x->Int(i), c.at[i + 1].x - c.at[i].x);
        }
        EXPECT_EQ(x->Int(c.at.size() - 1), 0);
    }
}

TEST_F(XlTextOutTest, TurnedRunSendsItsAngleAndBothSpacings) {
    FONTOBJ* pfo = DejaVu(Realised(100.0, false, false, 90.0));
    ASSERT_TRUE(TextOut(Text(pfo, u"Up"), pfo));
    const xlcheck::Decoded d = WrittenOps();
    // The soft font's SetFont sets the angle 0; the run then turns it.
    const xlcheck::Operation* angle = nullptr;
    for (const xlcheck::Operation& o : d.operations) {
        angle = o.op == op::SetCharAngle ? &o : angle;
    }
    ASSERT_NE(angle, nullptr);
    const xlcheck::Operation* run = First(d, op::Text);
    ASSERT_NE(run, nullptr);
    EXPECT_NE(run->Get(at::YSpacingData), nullptr);
    EXPECT_EQ(angle->Get(at::CharAngle)->Int(0), TextAngle(pdev_->xfFont));
    EXPECT_NE(angle->Get(at::CharAngle)->Int(0), 0);
}

TEST_F(XlTextOutTest, VerticalFaceWritesVerticallyWithItsOwnScale) {
    // A scaled transform of a vertical face: the scale is |eM12 / eM21|.
    pdev_->xfFont = XFORML{0.0f, 2.0f, -1.0f, 0.0f, 0, 0};
    standin::FontObjectConfig config;
    config.xform = XFORML{0.0f, 2.0f, -1.0f, 0.0f, 0, 0};
    FONTOBJ* pfo = Object(config);
    const BYTE codes[2] = {0x41, 0x42};
    const SHORT xs[2] = {0, 0};
    const SHORT ys[2] = {40, 0};
    const GLYPHPOS pgp[2] = {{1, nullptr, {100, 200}}, {2, nullptr, {100, 240}}};
    ASSERT_TRUE(XL_OutputText(pdev_, pfo, codes, xs, ys, 2, pgp, TEXT_FONT_RESIDENT, DOWNLOAD_BITMAP, TRUE, "@Face"));
    const xlcheck::Decoded d = WrittenOps();
    const xlcheck::Operation* scale = First(d, op::SetCharScale);
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(scale->Get(at::CharScale)->Real(0), 2.0f);
    EXPECT_FLOAT_EQ(scale->Get(at::CharScale)->Real(1), 1.0f);
    EXPECT_EQ(First(d, op::SetCharAngle)->Get(at::CharAngle)->Int(0), 270);

    // Through DrvTextOut a '@' face sets the vertical writing mode first.
    Settings().TrueTypeMode = 1;
    FONTOBJ* vertical = DejaVu(Realised(100.0, false, false, 0.0, true));
    ASSERT_TRUE(TextOut(Text(vertical, u"Ab"), vertical));
    const xlcheck::Decoded v = WrittenOps();
    const xlcheck::Operation* mode = First(v, op::SetCharAttributes);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Get(at::WritingMode)->Int(0), 1);
}

TEST_F(XlTextOutTest, ResidentFaceOutsideTheTablesIsRefused) {
    for (ULONG face : {0u, 79u, 5000u}) {
        standin::FontObjectConfig config;
        config.iFace = face;
        config.flFontType = FO_TYPE_DEVICE;
        FONTOBJ* resident = TrueType(FontFile(BoxFont(4)));
        config.pifi = FONTOBJ_pifi(resident);
        FONTOBJ* pfo = Object(config);
        EXPECT_FALSE(TextOut(Placed({{0x41, nullptr, {10, 10}}}, u"A"), pfo)) << face;
        EXPECT_EQ(Count(WrittenOps(), op::Text), 0);
    }
    // Font 23 itself prints, one-byte codes of its handles.
    standin::FontObjectConfig config;
    config.iFace = 23;
    config.flFontType = FO_TYPE_DEVICE;
    FONTOBJ* resident = TrueType(FontFile(BoxFont(4)));
    config.pifi = FONTOBJ_pifi(resident);
    FONTOBJ* pfo = Object(config);
    ASSERT_TRUE(TextOut(Placed({{0x41, nullptr, {10, 10}}, {0x142, nullptr, {40, 10}}}, u"AB"), pfo));
    const xlcheck::Decoded d = WrittenOps();
    EXPECT_EQ(Name(First(d, op::SetFont)), "CG Times        ");
    const xlcheck::Value* codes = First(d, op::Text)->Get(at::TextData);
    EXPECT_EQ(codes->type, xlcheck::ElementType::UByte);
    EXPECT_EQ(codes->Bytes(), Hex({0x41, 0x42}));
}

TEST_F(XlTextOutTest, GraphicsTextWithAPatternBrushIsBlack) {
    Settings().TrueTypeMode = 3;
    FONTOBJ* pfo = Named(u"Box Sans", 100.0, 30);
    standin::BrushConfig config;
    config.iHatch = HS_DDI_MAX;
    config.target = pso_;
    config.pattern = Bitmap(SIZEL{8, 8}, BMF_1BPP);
    BRUSHOBJ* pattern = Brush(config);
    ASSERT_TRUE(TextOut(Text(pfo, u"AB"), pfo, nullptr, nullptr, nullptr, pattern));
    const xlcheck::Decoded d = WrittenOps();
    const xlcheck::Operation* brush = First(d, op::SetBrushSource);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Get(at::GrayLevel)->Int(0), 0);
    EXPECT_EQ(Count(d, op::BeginImage), 2);
}

// In raster mode each band's text goes to the page at the band's place, the
// opaque box and the underline too, and the engine's objects stay as given.
class XlBandTextTest : public XlTextOutTest {
protected:
    XlBandTextTest() { raster_ = true; }
};

TEST_F(XlBandTextTest, BandedTextIsPlacedOnThePage) {
    Settings().bFontSubstitution = 1;
    FONTOBJ* pfo = Named(u"CG Times");
    pdev_->rclBand = RECTL{0, 2200, 5100, 3300};
    STROBJ* pstro =
        Placed({{1, nullptr, {1000, 200}}, {2, nullptr, {1050, 200}}}, u"AB", true, RECTL{990, 100, 1100, 220});
    CLIPOBJ* pco = Clip(DC_RECT, RECTL{900, 50, 1200, 300});
    RECTL opaque{990, 100, 1100, 220};
    RECTL extra[2] = {{1000, 210, 1100, 215}, {0, 0, 0, 0}};
    const RECTL bounds = pco->rclBounds;
    const RECTL background = pstro->rclBkGround;
    ASSERT_TRUE(TextOut(pstro, pfo, pco, extra, &opaque, nullptr, Solid(0xFFFFFF)));
    const xlcheck::Decoded d = WrittenOps();
    const xlcheck::Operation* cursor = First(d, op::SetCursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->Get(at::Point)->Int(1), 2400);
    std::vector<long long> tops;
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == op::RectanglePath) {
            tops.push_back(o.Get(at::BoundingBox)->Int(1));
        }
        if (o.op == op::SetClipRectangle) {
            EXPECT_EQ(o.Get(at::BoundingBox)->Int(1), 2250);
        }
    }
    EXPECT_EQ(tops, (std::vector<long long>{2300, 2410}));
    EXPECT_EQ(std::memcmp(&pco->rclBounds, &bounds, sizeof(RECTL)), 0);
    EXPECT_EQ(std::memcmp(&pstro->rclBkGround, &background, sizeof(RECTL)), 0);
    EXPECT_EQ(pstro->pgp[0].ptl.y, 200);
}

TEST_F(XlTextOutTest, BatchesAndRefusalsOfTheEngine) {
    FONTOBJ* pfo = DejaVu(Realised(100.0));
    // A string in batches of two: one run per batch, the glyphs of all.
    ASSERT_TRUE(TextOut(Text(pfo, u"Hello", {600, 600}, false, 2), pfo));
    const xlcheck::Decoded d = WrittenOps();
    EXPECT_EQ(Count(d, op::Text), 3);
    EXPECT_EQ(Count(d, op::ReadChar), 4);
    // Without a string or font, or with the end mark among the glyphs.
    EXPECT_FALSE(DrvTextOut(pso_, nullptr, pfo, nullptr, nullptr, nullptr, Solid(0), nullptr, nullptr, 0x0D0D));
    EXPECT_FALSE(
        DrvTextOut(pso_, Text(pfo, u"A"), nullptr, nullptr, nullptr, nullptr, Solid(0), nullptr, nullptr, 0x0D0D));
    EXPECT_FALSE(TextOut(Placed({{0xFFFF, nullptr, {10, 10}}}), pfo));
    const xlcheck::Decoded job = EndJob();
    EXPECT_TRUE(job.ok()) << job.Report();
}

}  // namespace

namespace {

using namespace vdra::pclxl;
using namespace xltext;

TEST(XlDeviceFontFaces, ResidentFacesThenTheJapaneseOnes) {
    ASSERT_EQ(DeviceFontFaceNames.size(), 82u);
    EXPECT_STREQ(DeviceFontFaceNames[22], "CG Times");
    EXPECT_STREQ(DeviceFontFaceNames[78], "MS Mincho");
    EXPECT_STREQ(DeviceFontFaceNames[81], "MS PGothic");
    for (std::size_t row = 0; row < DeviceFontFaceNames.size(); ++row) {
        EXPECT_GT(std::strlen(DeviceFontFaceNames[row]), 0u) << row;
        EXPECT_EQ(std::strlen(XLDeviceFontNames[row]), XL_FONT_NAME_LENGTH) << row;
    }
}

class XlJapaneseTextTest : public XlTextTest {};

TEST_F(XlJapaneseTextTest, ShiftJisFaceUnderCodePage932IsASoftFont) {
    standin::SetCodePages(932, 932);
    Settings().bFontSubstitution = 1;
    standin::TrueTypeFontConfig config;
    config.pixelsPerEm = 100.0;
    config.faceName = u"\uFF2D\uFF33 \u660E\u671D";
    FONTOBJ* pfo = TrueType(FontFile(BoxFont(8)), config);
    STROBJ* pstro = Text(pfo, u"ABC");
    const BOOL printed = TextOut(pstro, pfo);
    const xlcheck::Decoded d = WrittenOps();
    standin::SetCodePages(437, 1252);
    ASSERT_TRUE(printed);
    const std::string name = Name(First(d, op::BeginFontHeader));
    // The soft font is named by the face in code page 932.
    EXPECT_NE(name.find("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"), std::string::npos) << name;
    EXPECT_EQ(Count(d, op::Text), 1);
}

// A font file is outside input: damaged copies of a real font, bytes
// overwritten at random places, never make the driver read or write out of
// bounds, and what it sends still reads.
TEST_F(XlJapaneseTextTest, DamagedFontFilesAreSafe) {
    const Bytes original = FontFile(BoxFont(12));
    standin::FontObjectConfig config;
    config.flFontType = FO_TYPE_TRUETYPE;
    config.glyphHandles = 12;
    FONTOBJ* shaped = TrueType(original);
    config.pifi = FONTOBJ_pifi(shaped);
    config.xform = standin::FontTransform(100.0 / 2048.0, 0.0);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 200; ++round) {
        Bytes damaged = original;
        const int hits = 1 + static_cast<int>(next() % 8);
        for (int h = 0; h < hits; ++h) {
            damaged[next() % damaged.size()] = static_cast<BYTE>(next() & 0xFF);
        }
        if (next() % 4 == 0) {
            damaged.resize(next() % damaged.size());
        }
        config.fileImage = damaged;
        config.iTTUniq = static_cast<ULONG_PTR>(1000 + round);
        FONTOBJ* pfo = Object(config);
        for (DOWNLOAD_FORM form : {DOWNLOAD_OUTLINE, DOWNLOAD_BITMAP}) {
            Settings().TrueTypeMode = form == DOWNLOAD_OUTLINE ? 1 : 2;
            TextOut(Placed({{1, nullptr, {100, 100}}, {5, nullptr, {150, 100}}, {11, nullptr, {200, 100}}}), pfo);
        }
    }
    const xlcheck::Decoded job = EndJob();
    EXPECT_TRUE(job.ok()) << job.Report();
}

}  // namespace

namespace {

using namespace vdra::pclxl;
using namespace xltext;

class XlTextEdgesTest : public XlTextTest {};

TEST_F(XlTextEdgesTest, BitmapGlyphsAreNotTurnedTwice) {
    Settings().TrueTypeMode = 2;
    FONTOBJ* pfo = DejaVu(Realised(100.0, false, false, 90.0));
    ASSERT_TRUE(TextOut(Text(pfo, u"Up"), pfo));
    const xlcheck::Decoded d = WrittenOps();
    ASSERT_NE(First(d, op::Text), nullptr);
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == op::SetCharAngle) {
            EXPECT_EQ(o.Get(at::CharAngle)->Int(0), 0);
        }
    }
}

TEST_F(XlTextEdgesTest, PrintQualityZeroFallsBackToTheResolution) {
    pdev_->dm.dmPublic.dmPrintQuality = 0;
    Settings().bFontSubstitution = 1;
    standin::TrueTypeFontConfig config;
    config.faceName = u"CG Times";
    config.pixelsPerEm = 100.0;
    FONTOBJ* pfo = TrueType(FontFile(BoxFont(8)), config);
    ASSERT_TRUE(TextOut(Text(pfo, u"AB"), pfo));
    const xlcheck::Decoded d = WrittenOps();
    const xlcheck::Operation* set = First(d, op::SetFont);
    ASSERT_NE(set, nullptr);
    EXPECT_FLOAT_EQ(set->Get(at::CharSize)->Real(0), 100.0f);
}

TEST_F(XlTextEdgesTest, LongFaceNamesAreCutAndTerminated) {
    standin::TrueTypeFontConfig config;
    config.faceName = std::u16string(120, u'W');
    config.pixelsPerEm = 100.0;
    FONTOBJ* pfo = TrueType(FontFile(BoxFont(8)), config);
    ASSERT_TRUE(TextOut(Text(pfo, u"AB"), pfo));
    const std::string name = Name(First(WrittenOps(), op::BeginFontHeader));
    EXPECT_EQ(name.rfind("OT:", 0), 0u);
    EXPECT_LT(name.size(), 100u);
    EXPECT_EQ(name.substr(name.size() - 2), ":n");
}

TEST_F(XlTextEdgesTest, GlyphIndexIsTheHandleWithoutAUnicodeCmap) {
    sfnt::FontPlan plan = BoxFont(8);
    const Bytes plain = FontFile(plan);
    std::vector<sfnt::Table> tables = sfnt::BuildTables(plan);
    // A cmap of no Unicode subtable: the handles are still glyph indices.
    sfnt::Table* cmap = sfnt::FindTable(tables, "cmap");
    ASSERT_NE(cmap, nullptr);
    sfnt::Set16(cmap->data, 4, 1);  // platform 1 for its one subtable
    standin::FontObjectConfig config;
    config.flFontType = FO_TYPE_TRUETYPE;
    config.fileImage = sfnt::Assemble(tables);
    config.glyphHandles = 8;
    FONTOBJ* shaped = TrueType(plain);
    config.pifi = FONTOBJ_pifi(shaped);
    config.xform = standin::FontTransform(100.0 / 2048.0, 0.0);
    FONTOBJ* pfo = Object(config);
    ASSERT_TRUE(TextOut(Placed({{3, nullptr, {100, 100}}, {6, nullptr, {150, 100}}}), pfo));
    const xlfonts::Reading r = xlfonts::ReadSoftFonts(WrittenOps());
    ASSERT_EQ(r.fonts.size(), 1u);
    ASSERT_EQ(r.fonts[0].glyphs.size(), 2u);
    EXPECT_EQ(r.fonts[0].glyphs[0].glyph, 3);
    EXPECT_EQ(r.fonts[0].glyphs[1].glyph, 6);
    EXPECT_EQ(FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE)->wCmapState, 0xFFFF);
}

}  // namespace

namespace {

using namespace vdra::pclxl;
using namespace xltext;

class XlTextPlacementTest : public XlTextTest {};

// Read back, each character stands where the engine placed its glyph, in
// the soft font the run's SetFont names, under its glyph handle; in raster
// mode too, on the page.
TEST_F(XlTextPlacementTest, EveryCharacterStandsWhereTheEnginePutIt) {
    FONTOBJ* plain = DejaVu(Realised(100.0));
    FONTOBJ* turned = DejaVu(Realised(60.0, false, false, 30.0));
    struct Case {
        FONTOBJ* pfo;
        std::u16string text;
        POINTL origin;
    };
    const Case cases[] = {
        {plain, u"Placement of characters", {300, 700}},
        {turned, u"Turned thirty degrees", {900, 2000}},
    };
    for (const Case& c : cases) {
        STROBJ* pstro = Text(c.pfo, c.text, c.origin, false, 5);
        ASSERT_TRUE(TextOut(pstro, c.pfo));
        const xlcheck::Decoded d = WrittenOps();
        const std::vector<xlfonts::TextRun> runs = xlfonts::ReadTextRuns(d);
        std::vector<std::int64_t> xs;
        std::vector<std::int64_t> ys;
        std::vector<std::uint32_t> codes;
        for (const xlfonts::TextRun& run : runs) {
            EXPECT_EQ(run.font, FindDownloadedFont(pdev_, c.pfo, DOWNLOAD_OUTLINE)->szXLFontName);
            xs.insert(xs.end(), run.x.begin(), run.x.end());
            ys.insert(ys.end(), run.y.begin(), run.y.end());
            codes.insert(codes.end(), run.codes.begin(), run.codes.end());
        }
        ASSERT_EQ(xs.size(), c.text.size());
        STROBJ* whole = Text(c.pfo, c.text, c.origin);
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            EXPECT_EQ(xs[i], whole->pgp[i].ptl.x) << i;
            EXPECT_EQ(ys[i], whole->pgp[i].ptl.y) << i;
            EXPECT_EQ(codes[i], whole->pgp[i].hg) << i;
        }
    }
}

}  // namespace

namespace {

using namespace vdra::pclxl;
using namespace xltext;

class XlLongRunTest : public XlTextTest {};

TEST_F(XlLongRunTest, RunsLongerThanAnArrayGoAsSeveral) {
    Settings().bFontSubstitution = 1;
    standin::TrueTypeFontConfig config;
    config.faceName = u"CG Times";
    config.pixelsPerEm = 100.0;
    FONTOBJ* pfo = TrueType(FontFile(BoxFont(8)), config);
    constexpr std::size_t kGlyphs = 70000;
    std::vector<GLYPHPOS> glyphs(kGlyphs);
    for (std::size_t i = 0; i < kGlyphs; ++i) {
        glyphs[i] = GLYPHPOS{1, nullptr, {static_cast<LONG>(i % 4000), static_cast<LONG>(100 + i / 4000 * 50)}};
    }
    ASSERT_TRUE(TextOut(Placed(glyphs, std::u16string(kGlyphs, u'A')), pfo));
    const std::vector<xlfonts::TextRun> runs = xlfonts::ReadTextRuns(WrittenOps());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].codes.size(), 65535u);
    EXPECT_EQ(runs[1].codes.size(), kGlyphs - 65535u);
    EXPECT_EQ(runs[1].x.front(), glyphs[65535].ptl.x);
    EXPECT_EQ(runs[1].y.front(), glyphs[65535].ptl.y);
    EXPECT_EQ(runs[1].x.back(), glyphs.back().ptl.x);
}

}  // namespace
