// The PCL XL image path: bitmaps of every depth as grey images, their
// palettes, row order, cuts and refusals, read back through the decoder and
// its page model.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pclxl/images.h"
#include "pclxl/xl_wire.h"
#include "pclxl_page_model.h"
#include "platform/objects.h"
#include "xl_draw_fixture.h"

namespace {

using namespace vdra::pclxl;
using xltest::B;
using xltest::Bytes;
using xltest::Cat;
using xltest::Hex;

class XlImageTest : public xltest::XlDrawTest {
protected:
    // The page model of what was written, which must read cleanly.
    xlcheck::PageModel Model() {
        xlcheck::Decoded decoded = Decode();
        EXPECT_TRUE(decoded.ok()) << decoded.Report();
        xlcheck::PageModel model = xlcheck::BuildPageModel(decoded);
        EXPECT_TRUE(model.ok()) << model.Report();
        return model;
    }

    const xlcheck::Operation* Find(const xlcheck::Decoded& decoded, BYTE op) {
        for (const xlcheck::Operation& o : decoded.operations) {
            if (o.op == op) {
                return &o;
            }
        }
        return nullptr;
    }
};

// A stored pixel value: an index, a 16-bit value, or the bytes of a 24- or
// 32-bit pixel low byte first.
void Put(SURFOBJ* pso, LONG x, LONG y, ULONG value) {
    BYTE* row = standin::BitmapRow(pso, y);
    const ULONG bpp = standin::BitsPerPixel(pso->iBitmapFormat);
    if (bpp < 8) {
        const ULONG bit = static_cast<ULONG>(x) * bpp;
        const ULONG shift = 8 - bpp - bit % 8;
        const ULONG mask = ((1u << bpp) - 1) << shift;
        row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | ((value << shift) & mask));
        return;
    }
    for (ULONG k = 0; k < bpp / 8; ++k) {
        row[static_cast<ULONG>(x) * (bpp / 8) + k] = static_cast<BYTE>(value >> (8 * k));
    }
}

ULONG Get(const SURFOBJ* pso, LONG x, LONG y) {
    const BYTE* row = standin::BitmapRow(pso, y);
    const ULONG bpp = standin::BitsPerPixel(pso->iBitmapFormat);
    if (bpp < 8) {
        const ULONG bit = static_cast<ULONG>(x) * bpp;
        return (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    }
    ULONG value = 0;
    for (ULONG k = 0; k < bpp / 8; ++k) {
        value |= static_cast<ULONG>(row[static_cast<ULONG>(x) * (bpp / 8) + k]) << (8 * k);
    }
    return value;
}

void FillRow(SURFOBJ* pso, LONG y, BYTE value) {
    BYTE* row = standin::BitmapRow(pso, y);
    for (LONG i = 0; i < pso->lDelta || i < -pso->lDelta; ++i) {
        row[i] = value;
    }
}

TEST_F(XlImageTest, EqualWhiteRowsGoAsOneEncodedRow) {
    SURFOBJ* pso = Bitmap(8, 2, BMF_24BPP);
    FillRow(pso, 0, 0xFF);
    FillRow(pso, 1, 0xFF);
    const RECTL dest{100, 200, 108, 202};
    const RECTL src{0, 0, 8, 2};
    ASSERT_TRUE(SendBitmap(pso, nullptr, &dest, &src, Pdev()));
    const Bytes expected = Cat({
        B({0xC0, 0x01, 0xF8, 0x03, 0x6A}),
        B({0xD3, 0x64, 0x00, 0xC8, 0x00, 0xF8, 0x4C, 0x6B}),
        B({0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C,
           0xC1, 0x01, 0x00, 0xF8, 0x6B, 0xD1, 0x08, 0x00, 0x02, 0x00, 0xF8, 0x67, 0xB0}),
        B({0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x01, 0xF8,
           0x65, 0xC0, 0x04, 0xF8, 0x6E, 0xC2, 0x02, 0x00, 0x00, 0x00, 0xF8, 0x6F, 0xB1}),
        B({0xFA, 0x02, 0x00, 0x00, 0x00, 0xF9, 0xFF}),
        B({0xB2}),
    });
    EXPECT_EQ(Hex(Out()), Hex(expected));
}

struct DepthCase {
    ULONG format;
    bool topDown;
    RECTL src;
};

// Every depth and storage order from an uneven place: each pixel of the
// image read back is the grey of its source pixel.
TEST_F(XlImageTest, EveryDepthReadsBackAsTheGreyOfEachSourcePixel) {
    const DepthCase cases[] = {
        {BMF_1BPP, false, {3, 1, 13, 6}},  {BMF_1BPP, true, {0, 0, 16, 3}},    {BMF_1BPP, false, {7, 0, 8, 2}},
        {BMF_4BPP, false, {1, 2, 10, 7}},  {BMF_4BPP, true, {2, 0, 9, 4}},     {BMF_8BPP, false, {5, 1, 19, 5}},
        {BMF_16BPP, false, {3, 0, 11, 7}}, {BMF_24BPP, true, {1, 1, 20, 8}},   {BMF_24BPP, false, {0, 0, 23, 9}},
        {BMF_32BPP, false, {2, 3, 9, 9}},  {BMF_24BPP, false, {5, 0, 118, 3}}, {BMF_32BPP, true, {1, 2, 120, 4}},
        {BMF_8BPP, true, {0, 0, 120, 2}},
    };
    std::mt19937 random(7);
    for (const DepthCase& c : cases) {
        Clear();
        SURFOBJ* pso = Bitmap(120, 10, c.format, c.topDown);
        const ULONG bpp = standin::BitsPerPixel(c.format);
        for (LONG y = 0; y < 10; ++y) {
            for (LONG x = 0; x < 120; ++x) {
                Put(pso, x, y, static_cast<ULONG>(random()));
            }
        }
        XLATEOBJ* pxlo = nullptr;
        std::vector<ULONG> table;
        if (bpp <= 8) {
            for (ULONG i = 0; i < (1u << bpp); ++i) {
                table.push_back(static_cast<ULONG>(random()) & 0xFFFFFF);
            }
            pxlo = Table(table);
        } else if (bpp == 16) {
            standin::XlateConfig config;
            config.flXlate = 0;
            config.iSrcType = PAL_BITFIELDS;
            pxlo = Xlate(config);
        }
        const RECTL dest{40, 50, 40 + (c.src.right - c.src.left), 50 + (c.src.bottom - c.src.top)};
        ASSERT_TRUE(SendBitmap(pso, pxlo, &dest, &c.src, Pdev())) << c.format;
        xlcheck::PageModel model = Model();
        ASSERT_EQ(model.images.size(), 1u);
        const xlcheck::ImageMark& image = model.images[0];
        EXPECT_EQ(image.x, 40);
        EXPECT_EQ(image.y, 50);
        ASSERT_EQ(image.pixels.width, static_cast<std::size_t>(c.src.right - c.src.left));
        for (LONG y = c.src.top; y < c.src.bottom; ++y) {
            for (LONG x = c.src.left; x < c.src.right; ++x) {
                const ULONG pixel = Get(pso, x, y) & (bpp == 16 ? 0xFFFF : bpp >= 24 ? 0xFFFFFF : 0xFF);
                ULONG colour = 0;
                if (bpp <= 8) {
                    colour = table[pixel];
                } else if (bpp == 16) {
                    colour = XLATEOBJ_iXlate(pxlo, pixel);
                } else {
                    // Stored blue first: the stored value's low byte is blue.
                    colour = ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
                }
                const int grey = (3 * (colour & 0xFF) + 6 * ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF)) / 10;
                const std::size_t row = image.pixels.height == 1 ? 0 : static_cast<std::size_t>(y - c.src.top);
                ASSERT_EQ(image.pixels.At(static_cast<std::size_t>(x - c.src.left), row), grey)
                    << "format " << c.format << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(XlImageTest, ShiftedOneBitRowsCarryOnlyTheirBitsAndZeroFill) {
    SURFOBJ* pso = Bitmap(32, 2, BMF_1BPP, true);
    BYTE* row0 = standin::BitmapRow(pso, 0);
    BYTE* row1 = standin::BitmapRow(pso, 1);
    row0[0] = 0b00010110;
    row0[1] = 0b10011111;
    row0[2] = 0xFF;
    row1[0] = 0xFF;
    row1[1] = 0x00;
    row1[2] = 0xFF;
    const RECTL src{3, 0, 13, 2};
    const RECTL dest{0, 0, 10, 2};
    ASSERT_TRUE(SendBitmap(pso, Table({0, 0xFFFFFF}), &dest, &src, Pdev()));
    const xlcheck::Decoded decoded = Decode();
    const xlcheck::Operation* read = Find(decoded, op::ReadImage);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Get(attr::CompressMode)->Int(0), enums::CompressMode::eNoCompression);
    // Bits 3 to 12 of each row, then the rest of the row cleared.
    EXPECT_EQ(Hex(read->data), Hex(B({0b10110100, 0b11000000, 0, 0, 0b11111000, 0b00000000, 0, 0})));
}

TEST_F(XlImageTest, PalettesHaveTheEntriesOfTheirDepth) {
    struct Case {
        ULONG format;
        std::size_t tableSize;
        std::size_t entries;
    };
    const Case cases[] = {{BMF_1BPP, 2, 2},     {BMF_1BPP, 16, 2},  {BMF_4BPP, 16, 16},  {BMF_4BPP, 3, 16},
                          {BMF_8BPP, 256, 256}, {BMF_8BPP, 5, 256}, {BMF_8BPP, 300, 256}};
    for (const Case& c : cases) {
        Clear();
        std::vector<ULONG> table(c.tableSize);
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<ULONG>(i * 0x010101) & 0xFFFFFF;
        }
        SURFOBJ* pso = Bitmap(8, 2, c.format);
        Put(pso, 1, 1, 1);
        const RECTL r{0, 0, 8, 2};
        ASSERT_TRUE(SendBitmap(pso, Table(table), &r, &r, Pdev()));
        xlcheck::PageModel model = Model();
        ASSERT_EQ(model.images.size(), 1u);
        ASSERT_EQ(model.images[0].palette.size(), c.entries) << c.format << " " << c.tableSize;
        EXPECT_EQ(model.images[0].palette[1], 1);
        if (c.tableSize < c.entries) {
            EXPECT_EQ(model.images[0].palette[c.entries - 1], 0) << "padding is black";
        }
    }
}

TEST_F(XlImageTest, WithoutATranslationAnIndexedImageGetsAGreyRamp) {
    for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP}) {
        Clear();
        SURFOBJ* pso = Bitmap(4, 1, format);
        const RECTL r{0, 0, 4, 1};
        ASSERT_TRUE(SendBitmap(pso, nullptr, &r, &r, Pdev()));
        xlcheck::PageModel model = Model();
        ASSERT_EQ(model.images.size(), 1u);
        const std::vector<std::uint8_t>& palette = model.images[0].palette;
        ASSERT_EQ(palette.size(), std::size_t{1} << standin::BitsPerPixel(format));
        EXPECT_EQ(palette.front(), 0);
        EXPECT_EQ(palette.back(), 255);
    }
}

TEST_F(XlImageTest, ASourcePaletteIsAskedForWhenThereIsNoTable) {
    standin::XlateConfig config;
    config.flXlate = 0;
    config.sourcePalette = {0x000000FF, 0x00FFFFFF};
    XLATEOBJ* pxlo = Xlate(config);
    pxlo->cEntries = 2;
    ASSERT_TRUE(PreparePrinterForImage(Pdev(), pxlo, 1));
    const xlcheck::Decoded decoded = Decode();
    const xlcheck::Operation* space = Find(decoded, op::SetColorSpace);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(Hex(space->Get(attr::PaletteData)->Bytes()), "4C FF");
}

TEST_F(XlImageTest, APaletteTakesBackTheGreySpaceAndItsLevel) {
    Pdev()->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel = 0;
    ASSERT_TRUE(PreparePrinterForImage(Pdev(), Table({0, 0xFFFFFF}), 1));
    EXPECT_EQ(Pdev()->bGraySpaceSet, 0);
    EXPECT_EQ(Pdev()->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel, -1);
    ASSERT_TRUE(PreparePrinterForImage(Pdev(), nullptr, 24));
    EXPECT_EQ(Pdev()->bGraySpaceSet, 1);
    EXPECT_EQ(Hex(Out()), Hex(Cat({B({0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x02, 0x00, 0x00,
                                      0xFF, 0xF8, 0x06, 0x6A}),
                                   B({0xC0, 0x01, 0xF8, 0x03, 0x6A})})));
}

TEST_F(XlImageTest, AnUpsideDownTargetStartsWithTheLastSourceRow) {
    SURFOBJ* pso = Bitmap(4, 3, BMF_8BPP);
    for (LONG y = 0; y < 3; ++y) {
        for (LONG x = 0; x < 4; ++x) {
            Put(pso, x, y, static_cast<ULONG>(y));
        }
    }
    const RECTL src{0, 0, 4, 3};
    const RECTL dest{10, 23, 14, 20};
    ASSERT_TRUE(SendBitmap(pso, Table({0x000000, 0x808080, 0xFFFFFF}), &dest, &src, Pdev()));
    xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].y, 20);
    EXPECT_EQ(model.images[0].pixels.At(0, 0), 255);
    EXPECT_EQ(model.images[0].pixels.At(0, 1), 128);
    EXPECT_EQ(model.images[0].pixels.At(0, 2), 0);
}

TEST_F(XlImageTest, AMirroredTargetIsDrawnUnmirroredAtItsLeftEdge) {
    SURFOBJ* pso = Bitmap(3, 1, BMF_8BPP);
    Put(pso, 0, 0, 1);
    const RECTL src{0, 0, 3, 1};
    const RECTL dest{30, 5, 24, 6};
    ASSERT_TRUE(SendBitmap(pso, Table({0x000000, 0xFFFFFF}), &dest, &src, Pdev()));
    xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].x, 24);
    EXPECT_EQ(model.images[0].destWidth, 6u);
    EXPECT_EQ(model.images[0].pixels.At(0, 0), 255);
}

TEST_F(XlImageTest, EqualRowsAreSentOnceOverTheWholeTarget) {
    SURFOBJ* pso = Bitmap(16, 40, BMF_24BPP);
    for (LONG y = 0; y < 40; ++y) {
        for (LONG x = 0; x < 16; ++x) {
            Put(pso, x, y, static_cast<ULONG>(x * 0x0F0F0F));
        }
    }
    const RECTL src{0, 0, 16, 40};
    const RECTL dest{0, 0, 32, 80};
    ASSERT_TRUE(SendBitmap(pso, nullptr, &dest, &src, Pdev()));
    xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].pixels.height, 1u);
    EXPECT_EQ(model.images[0].destWidth, 32u);
    EXPECT_EQ(model.images[0].destHeight, 80u);
    // Distinct bytes would double: the row goes raw.
    EXPECT_EQ(model.images[0].compressModes, std::vector<std::int64_t>{0});
}

TEST_F(XlImageTest, RowsOfRunsGoEncodedAndReadBackWhole) {
    // Runs of 1 to 40 equal pixels, differing from row to row.
    SURFOBJ* pso = Bitmap(300, 6, BMF_24BPP);
    for (LONG y = 0; y < 6; ++y) {
        BYTE* row = standin::BitmapRow(pso, y);
        for (LONG x = 0; x < 300; ++x) {
            const BYTE v = static_cast<BYTE>(((x / (1 + (x + y) % 40)) * 37 + y) & 0xFF);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
    const RECTL r{0, 0, 300, 6};
    ASSERT_TRUE(SendBitmap(pso, nullptr, &r, &r, Pdev()));
    xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].compressModes, std::vector<std::int64_t>{1});
    for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 300; ++x) {
            ASSERT_EQ(model.images[0].pixels.At(static_cast<std::size_t>(x), static_cast<std::size_t>(y)),
                      standin::BitmapRow(pso, y)[3 * x])
                << x << "," << y;
        }
    }
}

TEST_F(XlImageTest, ASourcePastTheBitmapIsCutAndTheTargetWithIt) {
    SURFOBJ* pso = Bitmap(10, 10, BMF_8BPP);
    XLATEOBJ* pxlo = Table(std::vector<ULONG>(256, 0));
    // Half the source lies right of and below the bitmap; the target is
    // twice the source's size.
    const RECTL src{5, 5, 15, 15};
    const RECTL dest{100, 100, 120, 120};
    ASSERT_TRUE(SendBitmap(pso, pxlo, &dest, &src, Pdev()));
    xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].pixels.width, 5u);
    EXPECT_EQ(model.images[0].destWidth, 10u);
    EXPECT_EQ(model.images[0].destHeight, 10u);

    // A source over the whole 32-bit plane keeps the bitmap's sliver of it.
    Clear();
    const LONG lo = std::numeric_limits<LONG>::min();
    const LONG hi = std::numeric_limits<LONG>::max();
    const RECTL plane{lo, lo, hi, hi};
    const RECTL wide{0, 0, 60000, 60000};
    EXPECT_TRUE(SendBitmap(pso, pxlo, &wide, &plane, Pdev()));
    EXPECT_EQ(Pdev()->pStream->sError, XL_ERROR_NONE);

    Clear();
    const RECTL outside{-20, 0, -10, 10};
    const RECTL empty{3, 3, 3, 8};
    EXPECT_TRUE(SendBitmap(pso, pxlo, &dest, &outside, Pdev()));
    EXPECT_TRUE(SendBitmap(pso, pxlo, &dest, &empty, Pdev()));
    EXPECT_TRUE(Out().empty());
}

TEST_F(XlImageTest, WhatTheImagePathCannotSendIsRefusedWithNothingWritten) {
    SURFOBJ* pso = Bitmap(10, 10, BMF_24BPP);
    const RECTL src{0, 0, 10, 10};
    // A target the wire's sizes cannot carry.
    const RECTL huge{0, 0, 70000, 10};
    const RECTL far{40000, 0, 40010, 10};
    EXPECT_FALSE(SendBitmap(pso, nullptr, &huge, &src, Pdev()));
    EXPECT_FALSE(SendBitmap(pso, nullptr, &far, &src, Pdev()));
    // A device surface has no pixels; an unknown format none we can read.
    EXPECT_FALSE(SendBitmap(&device_, nullptr, &src, &src, Pdev()));
    SURFOBJ odd = *pso;
    odd.iBitmapFormat = 7;
    EXPECT_FALSE(SendBitmap(&odd, nullptr, &src, &src, Pdev()));
    // Rows shorter than the bitmap's width claims.
    SURFOBJ narrow = *pso;
    narrow.lDelta = -3;
    EXPECT_FALSE(SendBitmap(&narrow, nullptr, &src, &src, Pdev()));
    // More rows than the bits hold.
    SURFOBJ tall = *pso;
    tall.sizlBitmap.cy = 11;
    EXPECT_FALSE(SendBitmap(&tall, nullptr, &src, &src, Pdev()));
    EXPECT_TRUE(Out().empty());
    EXPECT_EQ(Pdev()->pStream->sError, XL_ERROR_NONE);
    // No source surface at all is nothing to draw.
    EXPECT_TRUE(SendBitmap(nullptr, nullptr, &src, &src, Pdev()));
}

TEST_F(XlImageTest, NoMemoryForTheBlocksFailsTheImage) {
    SURFOBJ* pso = Bitmap(10, 10, BMF_24BPP);
    const RECTL src{0, 0, 10, 10};
    standin::ArmFault(standin::Fault::GlobalAlloc, 2);
    EXPECT_FALSE(SendBitmap(pso, nullptr, &src, &src, Pdev()));
    EXPECT_TRUE(Out().empty());
}

}  // namespace
