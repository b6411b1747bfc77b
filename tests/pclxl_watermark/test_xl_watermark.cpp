// The PCL XL watermark: the face tables, the advances along the angle, the
// character attributes and the start point, as the printer is sent them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "frame_fixture.h"
#include "pclxl/pdev.h"
#include "pclxl/state_cache.h"
#include "pclxl/watermark.h"
#include "pclxl/xl_device_fonts.h"
#include "pclxl/xl_stream.h"
#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"
#include "platform/standin.h"

namespace {

namespace op = vdra::pclxl::op;
namespace at = vdra::pclxl::attr;
using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes Text(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// A4 portrait at 600 dpi, Courier at 72 points, bold asked for, centred.
vdra::DRIVER_DEVMODE Watermarked(const char16_t* face, const char16_t* text) {
    vdra::DRIVER_DEVMODE user = testsupport::DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 9;
    vdra::PRIVATE_DEVMODE& priv = user.dmPrivate;
    priv.bWatermark = 1;
    priv.iWatermarkAngle = 0;
    priv.iWatermarkColor = 128;
    vdra::WStrCopyPad(priv.wszWatermarkFont, face, 52);
    vdra::WStrCopyPad(priv.wszWatermarkText, text, 50);
    return user;
}

class XlWatermarkTest : public testsupport::FrameTest {
protected:
    void TearDown() override {
        Close();
        FrameTest::TearDown();
    }

    // A PDEV on a started page of a document.
    vdra::pclxl::PDEV* Open(const vdra::DRIVER_DEVMODE& user) {
        Close();
        user_ = user;
        DHPDEV dhpdev = Enable(&user_.dmPublic);
        EXPECT_NE(dhpdev, nullptr);
        if (dhpdev == nullptr) {
            return nullptr;
        }
        hsurf_ = DrvEnableSurface(dhpdev);
        pso_ = standin::SurfaceObject(hsurf_);
        pdev_ = vdra::pclxl::PdevOf(vdra::CoreOf(dhpdev));
        std::u16string name = u"doc";
        EXPECT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        EXPECT_TRUE(DrvStartPage(pso_));
        Written();
        return pdev_;
    }

    // Ends the page and the document: the whole job must decode.
    void Close() {
        if (pdev_ == nullptr) {
            return;
        }
        EXPECT_TRUE(DrvSendPage(pso_));
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        xlcheck::Decoded d = xlcheck::DecodeJob(standin::JobBytes(job_));
        EXPECT_TRUE(d.ok()) << d.Report();
        DrvDisableSurface(pdevs_.front());
        for (DHPDEV pdev : pdevs_) {
            DrvDisablePDEV(pdev);
        }
        pdevs_.clear();
        pdev_ = nullptr;
        hsurf_ = nullptr;
        pso_ = nullptr;
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        seen_ = 0;
    }

    Bytes Written() {
        vdra::pclxl::XL_FlushStreamBuffer(pdev_->pStream);
        vdra::pclxl::XL_FlushRouteToPrinter(pdev_->pStream);
        const std::vector<std::uint8_t>& all = standin::JobBytes(job_);
        Bytes fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // The watermark of the settings, drawn as DrvSendPage draws it.
    Bytes Draw() {
        const vdra::PRIVATE_DEVMODE& priv = pdev_->dm.dmPrivate;
        WCHAR face[vdra::pclxl::XL_WATERMARK_FACE_UNITS];
        WCHAR text[vdra::pclxl::XL_WATERMARK_TEXT_UNITS];
        vdra::pclxl::CopyWatermarkField(face, priv.wszWatermarkFont);
        vdra::pclxl::CopyWatermarkField(text, priv.wszWatermarkText);
        const float size = static_cast<float>(priv.iWatermarkSize) * static_cast<float>(pdev_->iResolution) / 72.0f;
        vdra::pclxl::PrintWatermark(pdev_, static_cast<SHORT>(priv.iWatermarkAngle & 0xFFFF),
                                    static_cast<BYTE>(priv.iWatermarkColor & 0xFF), face, size, text);
        return Written();
    }

    xlcheck::Decoded DrawOps() {
        Bytes bytes = Draw();
        xlcheck::Decoded d = xlcheck::DecodeBody(bytes);
        EXPECT_TRUE(d.ok()) << d.Report();
        return d;
    }

    vdra::DRIVER_DEVMODE user_{};
    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    vdra::pclxl::PDEV* pdev_ = nullptr;
    std::size_t seen_ = 0;
};

const xlcheck::Operation* Find(const xlcheck::Decoded& d, std::uint8_t opTag) {
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == opTag) {
            return &o;
        }
    }
    return nullptr;
}

std::vector<std::int64_t> Ints(const xlcheck::Value* v) {
    std::vector<std::int64_t> out;
    if (v != nullptr) {
        for (std::size_t i = 0; i < v->size(); ++i) {
            out.push_back(v->Int(i));
        }
    }
    return out;
}

const xlcheck::Operation* TextOp(const xlcheck::Decoded& d) { return Find(d, op::Text); }

TEST_F(XlWatermarkTest, CourierOnA4IsExactlyTheseBytes) {
    // Courier is fixed pitch: every width is 5291 of 8782 units, an advance
    // of 361 dots at 600 dots; the text is 722 long and the size 600.
    ASSERT_NE(Open(Watermarked(u"Courier", u"AB")), nullptr);
    const Bytes expected = Cat({
        {0x69},                                                  // SetClipToPage
        {0xD3, 0x4C, 0x09, 0x4F, 0x0D, 0xF8, 0x4C, 0x6B},        // SetCursor (2380, 3407)
        {0x74, 0xD3, 0x4C, 0x09, 0x4F, 0x0D, 0xF8, 0x2A, 0x75},  // the page origin at the centre
        {0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xA5, 0x66},        // CharShear (0, 0)
        {0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0x2B, 0x77},
        {0xC5, 0x8F, 0xC2, 0x75, 0x3C, 0xF8, 0xB1, 0x7D},  // CharBoldValue 0.015
        {0xC3, 0x00, 0x00, 0xF8, 0xA1, 0x64},              // CharAngle 0
        {0xC0, 0x01, 0xF8, 0x03, 0x6A},                    // grey colour space
        {0xC0, 0x80, 0xF8, 0x09, 0x63},                    // GrayLevel 128
        {0xC8, 0xC1, 0x10, 0x00},
        Text("Courier         "),
        {0xF8, 0xA8, 0xC5, 0x00, 0x00, 0x16, 0x44, 0xF8, 0xA6, 0xC1, 0x75, 0x02, 0xF8, 0xAA, 0x6F},
        {0xC0, 0x00, 0xF8, 0xAD, 0x56},                                            // WritingMode 0
        {0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0xA4, 0x65},  // CharScale
        {0xD3, 0x97, 0xFE, 0x2C, 0x01, 0xF8, 0x4C, 0x6C},                          // SetCursorRel (-361, 300)
        {0xC9, 0xC1, 0x02, 0x00, 0x41, 0x00, 0x42, 0x00, 0xF8, 0xAB},
        {0xCB, 0xC1, 0x02, 0x00, 0x69, 0x01, 0x69, 0x01, 0xF8, 0xAF},
        {0xCB, 0xC1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xB0, 0xA8},
        {0x74, 0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x2A, 0x75},
    });
    EXPECT_EQ(Draw(), expected);
    // The same watermark again sends only what the cache does not hold.
    const xlcheck::Decoded again = DrawOps();
    EXPECT_EQ(Find(again, op::SetFont), nullptr);
    EXPECT_EQ(Find(again, op::SetCharBoldValue), nullptr);
    EXPECT_EQ(Find(again, op::SetCharAngle), nullptr);
    EXPECT_NE(TextOp(again), nullptr);
}

TEST_F(XlWatermarkTest, AutomaticAngleFollowsThePageDiagonal) {
    struct Case {
        SHORT paper;
        SHORT orientation;
        std::int64_t angle;
    };
    // Letter portrait has a printable 4900 x 6400, A4 landscape 6814 x 4760.
    for (const Case& c : {Case{1, 1, 53}, Case{9, 2, 35}, Case{9, 1, 55}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
        user.dmPublic.dmPaperSize = c.paper;
        user.dmPublic.dmOrientation = c.orientation;
        user.dmPrivate.bWatermarkAutoAngle = 1;
        ASSERT_NE(Open(user), nullptr);
        const xlcheck::Decoded drawn = DrawOps();
        const xlcheck::Operation* angle = Find(drawn, op::SetCharAngle);
        ASSERT_NE(angle, nullptr);
        EXPECT_EQ(angle->Get(at::CharAngle)->Int(0), c.angle) << c.paper << " " << c.orientation;
        EXPECT_EQ(pdev_->dm.dmPrivate.iWatermarkAngle, 0) << "the settings are not changed";
    }
}

TEST_F(XlWatermarkTest, SpacingRunsAlongTheAngle) {
    struct Case {
        LONG angle;
        std::vector<std::int64_t> x;
        std::vector<std::int64_t> y;
    };
    // cos(90 x 3.142857 / 180) is -0.000632: below 1582 dots it is 0; the
    // sine is just below 1, so the truncated advance loses a dot, as at 180
    // degrees.
    for (const Case& c : {Case{0, {361, 361}, {0, 0}}, Case{45, {255, 255}, {-255, -255}},
                          Case{90, {0, 0}, {-360, -360}}, Case{180, {-360, -360}, {0, 0}}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
        user.dmPrivate.iWatermarkAngle = c.angle;
        ASSERT_NE(Open(user), nullptr);
        const xlcheck::Decoded drawn = DrawOps();
        const xlcheck::Operation* text = TextOp(drawn);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Ints(text->Get(at::XSpacingData)), c.x) << c.angle;
        EXPECT_EQ(Ints(text->Get(at::YSpacingData)), c.y) << c.angle;
    }
}

TEST_F(XlWatermarkTest, AnglesBeyondATurnAreTheirDirectionWithinIt) {
    struct Case {
        LONG angle;
        std::int64_t sent;
    };
    // The printer refuses a CharAngle beyond 360 either way.
    for (const Case& c : {Case{400, 40}, Case{-400, -40}, Case{720, 0}, Case{359, 359}, Case{-359, -359},
                          Case{32767, 7}, Case{-32768, -8}, Case{65536 + 45, 45}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
        user.dmPrivate.iWatermarkAngle = c.angle;
        ASSERT_NE(Open(user), nullptr);
        const xlcheck::Decoded drawn = DrawOps();
        const xlcheck::Operation* angle = Find(drawn, op::SetCharAngle);
        ASSERT_NE(angle, nullptr);
        EXPECT_EQ(angle->Get(at::CharAngle)->Int(0), c.sent) << c.angle;
    }
}

TEST_F(XlWatermarkTest, FacesAreLookedUpInTheTableAndItsAliases) {
    struct Case {
        const char16_t* face;
        const char* name;
        std::int64_t symbolSet;
    };
    for (const Case& c : {Case{u"CourierPS", "Courier         ", 629}, Case{u"Courier", "Courier         ", 629},
                          Case{u"SymbolPS", "Symbol          ", 621}, Case{u"ZapfDingbats", "ZapfDingbats    ", 460},
                          Case{u"Albertus Extra Bold", "Albertus      Xb", 629}}) {
        ASSERT_NE(Open(Watermarked(c.face, u"AB")), nullptr);
        const xlcheck::Decoded drawn = DrawOps();
        const xlcheck::Operation* font = Find(drawn, op::SetFont);
        ASSERT_NE(font, nullptr);
        const std::vector<std::uint8_t> name = font->Get(at::FontName)->Bytes();
        EXPECT_EQ(std::string(name.begin(), name.end()), c.name);
        EXPECT_EQ(font->Get(at::SymbolSet)->Int(0), c.symbolSet) << c.name;
    }
}

TEST_F(XlWatermarkTest, EveryTableRowIsTheResidentFontOfItsName) {
    int aliases = 0;
    for (const vdra::pclxl::WATERMARK_FONT& row : vdra::pclxl::WatermarkFontTable) {
        ASSERT_GE(row.font, 1);
        ASSERT_LE(row.font, vdra::NUM_DEVICE_FONTS);
        EXPECT_EQ(row.xlName, vdra::pclxl::XLDeviceFontNames[row.font - 1]);
        const std::u16string face(row.face);
        const std::string resident = vdra::DeviceFontTypefaceTable[row.font - 1].name;
        if (face == u"CourierPS" || face == u"SymbolPS") {
            ++aliases;
            EXPECT_EQ(resident + "PS", std::string(face.begin(), face.end()));
        } else {
            EXPECT_EQ(std::string(face.begin(), face.end()), resident);
        }
    }
    EXPECT_EQ(aliases, 2);
}

TEST_F(XlWatermarkTest, AFaceOfNoRowSendsOnlyTheClipAndTheCentre) {
    for (const char16_t* face : {u"Albertus (WN)", u"courier", u"Courier ", u""}) {
        ASSERT_NE(Open(Watermarked(face, u"AB")), nullptr);
        EXPECT_EQ(Draw(), Bytes({0x69, 0xD3, 0x4C, 0x09, 0x4F, 0x0D, 0xF8, 0x4C, 0x6B}));
    }
}

TEST_F(XlWatermarkTest, NothingButTheClipWithoutTextSizeOrWithTheSwitch) {
    struct Case {
        const char16_t* face;
        const char16_t* text;
        LONG size;
        LONG noText;
    };
    for (const Case& c : {Case{u"Courier", u"", 72, 0}, Case{u"Courier", u"AB", 0, 0}, Case{u"Courier", u"AB", -5, 0},
                          Case{u"MS Mincho", u"AB", 0, 0}, Case{u"Courier", u"AB", 72, 1},
                          Case{u"MS Gothic", u"AB", 72, 1}, Case{u"MS Gothic", u"\u0001\u0002", 72, 0}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(c.face, c.text);
        user.dmPrivate.iWatermarkSize = c.size;
        user.dmPrivate.bUiNoXlWatermarkText = c.noText;
        ASSERT_NE(Open(user), nullptr);
        EXPECT_EQ(Draw(), Bytes({0x69, 0xD3, 0x4C, 0x09, 0x4F, 0x0D, 0xF8, 0x4C, 0x6B}));
    }
}

TEST_F(XlWatermarkTest, JapaneseFontsTakeTheirAdvancesFromTheSettings) {
    // Both names select the font; the codes are Shift-JIS, the advances
    // those of the settings, and past the 31 held there the size (600).
    for (const char16_t* face : {u"MS Mincho", u"MS \u660E\u671D"}) {
        std::u16string text = u"A\u660E\u0003";
        text += std::u16string(30, u'B');
        vdra::DRIVER_DEVMODE user = Watermarked(face, text.c_str());
        for (int j = 0; j < 31; ++j) {
            user.dmPrivate.aiWatermarkAdvances[j] = 100 + j;
        }
        ASSERT_NE(Open(user), nullptr);
        const xlcheck::Decoded d = DrawOps();
        const xlcheck::Operation* font = Find(d, op::SetFont);
        ASSERT_NE(font, nullptr);
        const std::vector<std::uint8_t> name = font->Get(at::FontName)->Bytes();
        EXPECT_EQ(std::string(name.begin(), name.end()), "MS Mincho       ");
        EXPECT_EQ(font->Get(at::SymbolSet)->Int(0), 619);
        const xlcheck::Operation* run = TextOp(d);
        ASSERT_NE(run, nullptr);
        // The control character is left out with its advance.
        std::vector<std::int64_t> codes{0x41, 0x96BE};
        std::vector<std::int64_t> advances{100, 101};
        for (int j = 3; j < 33; ++j) {
            codes.push_back(0x42);
            advances.push_back(j < 31 ? 100 + j : 600);
        }
        EXPECT_EQ(Ints(run->Get(at::TextData)), codes);
        EXPECT_EQ(Ints(run->Get(at::XSpacingData)), advances);
    }
}

TEST_F(XlWatermarkTest, SimulatedBoldAndItalicOnlyWhereTheFontLacksThem) {
    struct Case {
        const char16_t* face;
        LONG bold;
        BYTE italic;
        int boldValue;  // -1: no CharBoldValue; else its value x 1000
        bool shear;     // CharShear (0.1583, 0)
    };
    // Courier: weight 400, upright; Courier Bold 700; Courier Italic slanted.
    const Case cases[] = {
        {u"Courier", 1, 0, 15, false},  {u"Courier", 0, 0, 0, false},        {u"Courier Bold", 1, 0, 0, false},
        {u"Courier", 0, 1, 0, true},    {u"Courier Italic", 0, 1, 0, false}, {u"MS Gothic", 1, 1, 15, true},
        {u"MS Gothic", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        vdra::DRIVER_DEVMODE user = Watermarked(c.face, u"AB");
        user.dmPrivate.bWatermarkBold = c.bold;
        user.dmPrivate.bWatermarkItalic = c.italic;
        ASSERT_NE(Open(user), nullptr);
        const xlcheck::Decoded d = DrawOps();
        const xlcheck::Operation* bold = Find(d, op::SetCharBoldValue);
        ASSERT_NE(bold, nullptr);
        EXPECT_EQ(std::lround(bold->Get(at::CharBoldValue)->Real(0) * 1000), c.boldValue);
        int shears = 0;
        bool slanted = false;
        for (const xlcheck::Operation& o : d.operations) {
            if (o.op == op::SetCharShear) {
                ++shears;
                slanted = o.Get(at::CharShear)->Number(0) > 0.15;
            }
        }
        EXPECT_EQ(slanted, c.shear);
        EXPECT_EQ(shears, c.shear ? 2 : 1) << "the reset of the shear, then the slant";
    }
}

TEST_F(XlWatermarkTest, CharactersOutsideTheFontPrintAsItsDefault) {
    // The resident fonts cover 32 ... 255 with the default character 14
    // places on: the full stop. Latin characters are their own codes.
    ASSERT_NE(Open(Watermarked(u"Courier", u"\u00E8\u20AC\u0001A")), nullptr);
    const xlcheck::Decoded drawn = DrawOps();
    const xlcheck::Operation* run = TextOp(drawn);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Ints(run->Get(at::TextData)), (std::vector<std::int64_t>{0xE8, 0x2E, 0x2E, 0x41}));
}

TEST_F(XlWatermarkTest, PositionMovesByPercentOfHalfThePage) {
    struct Case {
        LONG position;
        LONG x;
        LONG y;
        std::vector<std::int64_t> start;
    };
    // 4760 / 200 x 100 = 2380 right; 6814 / 200 x 50 = 1703 up.
    for (const Case& c : {Case{1, 100, 100, {-361, 300}}, Case{2, 100, 0, {2019, 300}}, Case{2, 0, 50, {-361, -1403}},
                          Case{3, -100, 0, {-2741, 300}}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
        user.dmPrivate.iWatermarkPosition = c.position;
        user.dmPrivate.iWatermarkX = c.x;
        user.dmPrivate.iWatermarkY = c.y;
        ASSERT_NE(Open(user), nullptr);
        const xlcheck::Decoded drawn = DrawOps();
        const xlcheck::Operation* move = Find(drawn, op::SetCursorRel);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(Ints(move->Get(at::Point)), c.start) << c.position << " " << c.x << " " << c.y;
    }
}

TEST_F(XlWatermarkTest, At300DpiThePageIsHalved) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
    user.dmPublic.dmPrintQuality = 300;
    ASSERT_NE(Open(user), nullptr);
    const xlcheck::Decoded d = DrawOps();
    const xlcheck::Operation* cursor = Find(d, op::SetCursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(Ints(cursor->Get(at::Point)), (std::vector<std::int64_t>{1190, 1703}));
    // (300 x 72 x 5291) div 8782 div 72 = 180 dots a character.
    EXPECT_EQ(Ints(TextOp(d)->Get(at::XSpacingData)), (std::vector<std::int64_t>{180, 180}));
}

TEST_F(XlWatermarkTest, LargeSizesKeepTheirAdvances) {
    // 600 x 2000 x 5291 leaves 32 bits; the advance is 10041 dots.
    vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"A");
    user.dmPrivate.iWatermarkSize = 2000;
    ASSERT_NE(Open(user), nullptr);
    const xlcheck::Decoded drawn = DrawOps();
    const xlcheck::Operation* run = TextOp(drawn);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Ints(run->Get(at::XSpacingData)), (std::vector<std::int64_t>{10041}));
}

TEST_F(XlWatermarkTest, OutOfRangeSettingsStayWithinTheStream) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"");
    for (WCHAR& unit : user.dmPrivate.wszWatermarkText) {
        unit = u'W';
    }
    for (WCHAR& unit : user.dmPrivate.wszWatermarkFont) {
        unit = u'C';
    }
    ASSERT_NE(Open(user), nullptr);
    EXPECT_EQ(Draw().size(), 9u) << "an unterminated face is no face";

    vdra::DRIVER_DEVMODE wide = Watermarked(u"Courier", u"");
    for (WCHAR& unit : wide.dmPrivate.wszWatermarkText) {
        unit = u'W';
    }
    wide.dmPrivate.iWatermarkSize = INT32_MAX;
    wide.dmPrivate.iWatermarkPosition = 2;
    wide.dmPrivate.iWatermarkX = INT32_MIN;
    wide.dmPrivate.iWatermarkY = INT32_MAX;
    wide.dmPrivate.iWatermarkColor = -1;
    ASSERT_NE(Open(wide), nullptr);
    const xlcheck::Decoded d = DrawOps();
    EXPECT_EQ(pdev_->pStream->sError, vdra::pclxl::XL_ERROR_NONE);
    const xlcheck::Operation* run = TextOp(d);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Get(at::TextData)->size(), 49u);
    EXPECT_EQ(Find(d, op::SetBrushSource)->Get(at::GrayLevel)->Int(0), 255);
}

TEST_F(XlWatermarkTest, AnAllocationThatFailsDrawsNothing) {
    // The work block and the four arrays are taken before anything is sent.
    for (unsigned ordinal = 1; ordinal <= 5; ++ordinal) {
        ASSERT_NE(Open(Watermarked(u"Courier", u"AB")), nullptr);
        standin::ArmFault(standin::Fault::GlobalAlloc, ordinal);
        EXPECT_EQ(Draw(), Bytes{}) << ordinal;
        standin::ClearFaults();
    }
    ASSERT_NE(Open(Watermarked(u"Courier", u"AB")), nullptr);
    standin::ArmFault(standin::Fault::GlobalAlloc, 6);
    EXPECT_FALSE(Draw().empty());
    standin::ClearFaults();
}

TEST_F(XlWatermarkTest, SendPageChoosesTheRopAndTheFirstPage) {
    struct Case {
        LONG behind;
        std::int64_t rop;
    };
    for (const Case& c : {Case{1, 0xA8}, Case{0, 0xFC}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
        user.dmPrivate.bWatermarkBehind = c.behind;
        user.dmPrivate.bWatermarkFirstPage = 1;
        ASSERT_NE(Open(user), nullptr);
        ASSERT_TRUE(DrvSendPage(pso_));
        ASSERT_TRUE(DrvStartPage(pso_));
        ASSERT_TRUE(DrvSendPage(pso_));
        ASSERT_TRUE(DrvEndDoc(pso_, 0));
        const xlcheck::Decoded d = xlcheck::DecodeJob(standin::JobBytes(job_));
        EXPECT_TRUE(d.ok()) << d.Report();
        int texts = 0;
        int rops = 0;
        for (const xlcheck::Operation& o : d.operations) {
            texts += o.op == op::Text ? 1 : 0;
            if (o.op == op::SetROP) {
                ++rops;
                EXPECT_EQ(o.Get(at::ROP3)->Int(0), c.rop);
            }
        }
        EXPECT_EQ(texts, 1) << "the first page only";
        EXPECT_EQ(rops, 2) << "each page selects the ROP";
        // Closed here already.
        DrvDisableSurface(pdevs_.front());
        for (DHPDEV pdev : pdevs_) {
            DrvDisablePDEV(pdev);
        }
        pdevs_.clear();
        pdev_ = nullptr;
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        seen_ = 0;
    }
}

TEST_F(XlWatermarkTest, NupDrawsInTheLogicalPageArea) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Courier", u"AB");
    user.dmPrivate.iPagesPerSheet = 2;
    ASSERT_NE(Open(user), nullptr);
    const xlcheck::Decoded d = DrawOps();
    std::vector<std::vector<std::int64_t>> origins;
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == op::SetPageOrigin) {
            origins.push_back(Ints(o.Get(at::PageOrigin)));
        }
    }
    // Centred in the logical page's area on the sheet, then back to its
    // corner.
    const RECTL area = pdev_->rclPageArea;
    EXPECT_GT(area.right, area.left);
    EXPECT_EQ(origins, (std::vector<std::vector<std::int64_t>>{
                           {area.left + (area.right - area.left) / 2, area.top + (area.bottom - area.top) / 2},
                           {area.left, area.top}}));
    const xlcheck::Operation* scale = Find(d, op::SetPageScale);
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(scale->Get(at::PageScale)->Real(0), pdev_->fScaleX);
    EXPECT_LT(pdev_->fScaleX, 1.0f);
}

}  // namespace
