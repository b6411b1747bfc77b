// Pictures from PNM and PNG files and the engine bitmaps the player makes of
// them. The PNG fixtures are tiny files built for these tests; their pixels
// are the ones their comments list.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/objects.h"
#include "platform/standin.h"
#include "standin_test.h"
#include "temp_dir.h"

namespace {

using Kind = standin::Image::Kind;
using Samples = std::vector<BYTE>;

// 3 x 2 RGB: red, green, blue / (10, 20, 30), (40, 50, 60), (70, 80, 90).
const unsigned char kRgb[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xF1,
    0x4D, 0x00, 0x00, 0x00, 0x17, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0,
    0x00, 0xC1, 0x5C, 0x22, 0x72, 0x1A, 0x46, 0x36, 0x6E, 0x01, 0x51, 0x00, 0x33, 0x59, 0x04, 0xC0,
    0xE4, 0x24, 0x98, 0xCB, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// 2 x 2 grey: 0, 100 / 200, 255.
// clang-format off
const unsigned char kGrey[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x57, 0xDD, 0x52,
    0xF8, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x48, 0x61, 0x38,
    0xF1, 0x1F, 0x00, 0x04, 0x25, 0x02, 0x2C, 0xC6, 0x0F, 0xBA, 0x21, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// clang-format on
// 10 x 2, 1 bit grey (1 white): 1011000001 / 1111111111.
// clang-format off
const unsigned char kBilevel[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x49, 0x1A, 0x70,
    0x7D, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xD8, 0xE0, 0xC0, 0xF0,
    0xFF, 0x00, 0x00, 0x07, 0x34, 0x02, 0xB0, 0x97, 0x03, 0xD7, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// clang-format on
// 2 x 1 palette (9, 8, 7), (200, 100, 50): indices 1, 0.
// clang-format off
const unsigned char kPalette[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xC3, 0xFC, 0x8F,
    0xB8, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4C, 0x54, 0x45, 0x09, 0x08, 0x07, 0xC8, 0x64, 0x32, 0x79,
    0x35, 0xA3, 0xA4, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x64,
    0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0xD1, 0x66, 0x33, 0x78, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// clang-format on
// 2 x 1 RGBA: black at alpha 0, black at alpha 128.
// clang-format off
const unsigned char kRgba[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F,
    0x8A, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x80, 0x80, 0x06,
    0x00, 0x00, 0x89, 0x00, 0x81, 0xA4, 0x6B, 0x53, 0xCD, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82,
};
// clang-format on
// 1 x 1 RGB at 16 bits: 0x1234, 0xABCD, 0xFFFF.
// clang-format off
const unsigned char kRgb16[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10, 0x02, 0x00, 0x00, 0x00, 0xC0, 0xE7, 0x8F,
    0x9D, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x32, 0x59, 0x7D,
    0xF6, 0xFF, 0x7F, 0x00, 0x09, 0x87, 0x03, 0xBD, 0xE5, 0x0C, 0x77, 0x05, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// clang-format on
// 1 x 1 grey and alpha: black at alpha 51.
// clang-format off
const unsigned char kGreyAlpha[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00, 0x00, 0xB5, 0x1C, 0x0C,
    0x02, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x30, 0x06, 0x00,
    0x00, 0x36, 0x00, 0x34, 0x39, 0x32, 0xD3, 0x91, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
    0xAE, 0x42, 0x60, 0x82,
};
// clang-format on

// kRgb's data under a header that says 16000 x 16000: far more than its
// few compressed bytes can hold.
const unsigned char kRgbHugeHeader[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x3E, 0x80, 0x00, 0x00, 0x3E, 0x80, 0x08, 0x02, 0x00, 0x00, 0x00, 0xCE, 0x1C, 0x48,
    0x89, 0x00, 0x00, 0x00, 0x17, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0,
    0x00, 0xC1, 0x5C, 0x22, 0x72, 0x1A, 0x46, 0x36, 0x6E, 0x01, 0x51, 0x00, 0x33, 0x59, 0x04, 0xC0,
    0xE4, 0x24, 0x98, 0xCB, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

// N is deduced from the array, so the string takes its full length. The fixtures hold zero bytes
// from index 8 on, and a string built from the pointer alone would end there.
template <std::size_t N>
std::string FileBytes(const unsigned char (&bytes)[N]) {
    return std::string(reinterpret_cast<const char*>(bytes), N);
}

// One good file and the picture it must decode to. The samples run row by row from the top, three
// per pixel (red, green, blue) for Colour and one for Grey and Bilevel. Grey and colour samples
// are scaled to 0 ... 255 whatever maximum the file states; in Bilevel a 1 is black, as in a PNM
// bitmap.
struct ImageFile {
    const char* name;
    std::string bytes;
    Kind kind;
    LONG width;
    LONG height;
    Samples samples;
};

class ImageFileTest : public standintest::StandinTest, public ::testing::WithParamInterface<ImageFile> {};

TEST_P(ImageFileTest, ReadsThePixels) {
    const ImageFile& c = GetParam();
    standintest::TempDir dir;
    // PNM and PNG cases get the same .img extension, so the format has to be told from the
    // content.
    const std::string path = (dir.path() / (std::string(c.name) + ".img")).string();
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // flushed and closed before it is loaded. Binary mode keeps newline bytes in the raster from
    // being translated.
    std::ofstream(path, std::ios::binary) << c.bytes;
    standin::Image image;
    std::string error;
    ASSERT_TRUE(standin::LoadImageFile(path, image, error)) << error;
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.samples, c.samples);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFileTest,
    ::testing::Values(
        ImageFile{"PlainBitmap", "P1\n# plain\n4 2\n1 0 0 1\n0110", Kind::Bilevel, 4, 2, {1, 0, 0, 1, 0, 1, 1, 0}},
        ImageFile{"PlainGrey", "P2 3 1 15 0 7 15", Kind::Grey, 3, 1, {0, 119, 255}},
        ImageFile{"PlainColour", "P3\n2 1\n# max\n100\n100 0 50 0 100 1", Kind::Colour, 2, 1, {255, 0, 128, 0, 255, 3}},
        ImageFile{"RawBitmap", std::string("P4\n10 2\n") + "\xB0\x40\xFF\xC0", Kind::Bilevel, 10, 2,
                  {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        ImageFile{"RawGreyWide", std::string("P5 2 1 65535\n") + std::string("\xFF\xFF\x80\x00", 4), Kind::Grey, 2, 1, {255, 128}},
        ImageFile{"RawColour", std::string("P6\n1 1\n255\n") + "\x01\x02\x03", Kind::Colour, 1, 1, {1, 2, 3}},
        ImageFile{"PngRgb", FileBytes(kRgb), Kind::Colour, 3, 2,
                  {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        ImageFile{"PngGrey", FileBytes(kGrey), Kind::Grey, 2, 2, {0, 100, 200, 255}},
        ImageFile{"PngBilevel", FileBytes(kBilevel), Kind::Bilevel, 10, 2,
                  {0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ImageFile{"PngPalette", FileBytes(kPalette), Kind::Colour, 2, 1, {200, 100, 50, 9, 8, 7}},
        ImageFile{"PngAlphaOverWhite", FileBytes(kRgba), Kind::Colour, 2, 1, {255, 255, 255, 127, 127, 127}},
        ImageFile{"Png16Bits", FileBytes(kRgb16), Kind::Colour, 1, 1, {0x12, 0xAB, 0xFF}},
        ImageFile{"PngGreyAlpha", FileBytes(kGreyAlpha), Kind::Grey, 1, 1, {204}}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

struct BadFile {
    const char* name;
    std::string bytes;
    const char* message;
};

class BadImageFileTest : public standintest::StandinTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadImageFileTest, SaysWhatIsWrong) {
    const BadFile& c = GetParam();
    standintest::TempDir dir;
    const std::string path = (dir.path() / "bad.img").string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    standin::Image image;
    std::string error;
    EXPECT_FALSE(standin::LoadImageFile(path, image, error));
    // The error must name the file as well as the reason, so both are searched for separately.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// The limits are tried just past the edge, such as a maximum of 0 or 65536 against 1 ... 65535.
// The huge raw header asks for 16384 x 16384 x 3 = 805306368 bytes and supplies three. In kRgb the
// compressed data starts at offset 41 and is 23 bytes long: cutting at 50 leaves 9 of them, and
// the replacement at 45 overwrites bytes inside them, so the chunk's checksum no longer matches.
// That replacement gives its length because zeros would otherwise end the literal at once.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadImageFileTest,
    ::testing::Values(BadFile{"NotAPicture", "GIF89a", "not a PNM"}, BadFile{"Empty", "", "not a PNM"},
                      BadFile{"NoSize", "P6\n\n", "header is malformed"},
                      BadFile{"MaximumZero", "P5 1 1 0\n\x01", "outside 1 ... 65535"},
                      BadFile{"MaximumTooLarge", "P5 1 1 65536\n\x01\x01", "outside 1 ... 65535"},
                      BadFile{"ZeroWidth", "P5 0 1 255\n", "empty"},
                      BadFile{"TooLarge", "P5 100001 1 255\n", "too large"},
                      BadFile{"CutRaster", std::string("P6 2 1 255\n") + "\x01\x02\x03", "truncated"},
                      // Refused before the header's size is allocated.
                      BadFile{"HugeHeaderRaw", "P6 16384 16384 255\n\x01\x02\x03", "truncated"},
                      BadFile{"HugeHeaderPlain", "P3 16384 16384 255\n1 2 3", "truncated"},
                      BadFile{"HugeHeaderPng", FileBytes(kRgbHugeHeader), "cut short"},
                      BadFile{"ValueAboveMaximum", "P2 1 1 15 16", "truncated or malformed"},
                      BadFile{"NoBlankAfterHeader", "P5 1 1 255", "header is malformed"},
                      BadFile{"CutPng", FileBytes(kRgb).substr(0, 50), "not a readable PNG"},
                      BadFile{"DamagedPng", FileBytes(kRgb).replace(45, 4, "\0\0\0\0", 4), "not a readable PNG"}),
    [](const auto& p) { return std::string(p.param.name); });

class ImageLoadTest : public standintest::StandinTest {};

// Image files are outside input: damaged forms of every good file either
// read as a whole picture or are refused with the file named, and a picture
// that reads becomes an engine bitmap.
TEST_F(ImageLoadTest, DamagedFilesReadWholeOrAreRefused) {
    standintest::TempDir dir;
    const std::string path = (dir.path() / "damaged.img").string();
    std::mt19937 random(0x1A6E);
    const std::string good[] = {"P1\n4 2\n1 0 0 1\n0110",
                                "P2 3 1 15 0 7 15",
                                "P3\n2 1\n100\n100 0 50 0 100 1",
                                std::string("P4\n10 2\n") + "\xB0\x40\xFF\xC0",
                                std::string("P5 2 1 65535\n") + std::string("\xFF\xFF\x80\x00", 4),
                                std::string("P6\n1 1\n255\n") + "\x01\x02\x03",
                                FileBytes(kRgb),
                                FileBytes(kPalette),
                                FileBytes(kRgba),
                                FileBytes(kGreyAlpha)};
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = good[random() % std::size(good)];
        for (int edit = 1 + static_cast<int>(random() % 4); edit > 0 && !bytes.empty(); --edit) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.resize(at);
                    break;
                case 2:
                    bytes.insert(at, 1, "0123456789 \n#"[random() % 14]);
                    break;
                default:
                    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
                    break;
            }
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        standin::Image image;
        std::string error;
        if (!standin::LoadImageFile(path, image, error)) {
            EXPECT_NE(error.find(path), std::string::npos) << error;
            continue;
        }
        ++read;
        const std::size_t channels = image.kind == Kind::Colour ? 3 : 1;
        ASSERT_GT(image.width, 0);
        ASSERT_GT(image.height, 0);
        ASSERT_EQ(image.samples.size(), static_cast<std::size_t>(image.width) * image.height * channels);
        standin::ImageBitmap bitmap;
        if (standin::CreateImageBitmap(image, bitmap)) {
            standin::DeleteImageBitmap(bitmap);
        }
    }
    EXPECT_GT(read, 100) << "some damage leaves a readable picture";
}

TEST_F(ImageLoadTest, MissingFileIsNamed) {
    standin::Image image;
    std::string error;
    EXPECT_FALSE(standin::LoadImageFile("/nonexistent-folder/picture.png", image, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

// ---- Engine bitmaps of pictures ------------------------------------------------------

struct BitmapOf {
    Kind kind;
    ULONG format;
    Samples samples;                 // 2 x 2
    // Raw values as stored in the surface; at 24 bits blue is the low byte, so red reads as
    // 0xFF0000.
    std::vector<ULONG> pixelValues;  // top row first
    // Device colours have red in the low byte, so the same red becomes 0x0000FF.
    std::vector<ULONG> colours;      // through the translation
};

class ImageBitmapTest : public standintest::StandinTest, public ::testing::WithParamInterface<BitmapOf> {};

TEST_P(ImageBitmapTest, BottomUpWithItsTranslation) {
    const BitmapOf& c = GetParam();
    // The picture is filled in by hand, which keeps the file readers out of this test.
    standin::Image image;
    image.kind = c.kind;
    image.width = 2;
    image.height = 2;
    image.samples = c.samples;
    standin::ImageBitmap bitmap;
    // This and the two pointer checks must end the test on failure, as both pointers are
    // dereferenced below.
    ASSERT_TRUE(standin::CreateImageBitmap(image, bitmap));
    ASSERT_NE(bitmap.surface, nullptr);
    ASSERT_NE(bitmap.xlate, nullptr);
    EXPECT_EQ(bitmap.surface->iBitmapFormat, c.format);
    EXPECT_EQ(bitmap.surface->fjBitmap & BMF_TOPDOWN, 0) << "bottom-up, as the engine makes bitmaps";
    for (int i = 0; i < 4; ++i) {
        // Rows are asked for counting from the top although the surface is stored bottom-up: i = 2
        // is row 1, x 0, the lower left pixel.
        const BYTE* row = standin::BitmapRow(bitmap.surface, i / 2);
        const int x = i % 2;
        ULONG value = 0;
        if (c.format == BMF_24BPP) {
            // Puts the three bytes together lowest first, so the sample (1, 2, 3), stored as 3, 2,
            // 1, reads as 0x010203.
            value = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        } else if (c.format == BMF_8BPP) {
            value = row[x];
        } else {
            // The leftmost pixel is the highest bit, so x = 0 is shifted by 7 and x = 1 by 6.
            value = (row[0] >> (7 - x)) & 1;
        }
        EXPECT_EQ(value, c.pixelValues[static_cast<std::size_t>(i)]) << "pixel " << i;
        EXPECT_EQ(XLATEOBJ_iXlate(bitmap.xlate, value), c.colours[static_cast<std::size_t>(i)]) << "pixel " << i;
    }
    // Indexed formats need a table with an entry for each possible pixel value, 256 or 2.
    if (c.format != BMF_24BPP) {
        EXPECT_EQ((bitmap.xlate->flXlate & XO_TABLE) != 0, true);
        EXPECT_EQ(bitmap.xlate->cEntries, c.format == BMF_8BPP ? 256u : 2u);
    }
    standin::DeleteImageBitmap(bitmap);
    // The count is taken after the deletion, so it shows that the translation was released along
    // with the surface.
    EXPECT_EQ(standin::LiveXlateObjects(), 0);
}

// Grey 200 is 0xC8 and translates to 0xC8C8C8. Bilevel keeps 1 for black in the surface, so the
// table maps 0 to white and 1 to black. The cases carry no names, so their index serves as the
// unique name the framework needs.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageBitmapTest,
    ::testing::Values(
        // Stored blue, green, red; the translation turns them into device colours.
        BitmapOf{Kind::Colour,
                 BMF_24BPP,
                 {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3},
                 {0xFF0000, 0x00FF00, 0x0000FF, 0x010203},
                 {0x0000FF, 0x00FF00, 0xFF0000, 0x030201}},
        BitmapOf{Kind::Colour,
                 BMF_24BPP,
                 {10, 20, 30, 0, 0, 0, 255, 255, 255, 9, 0, 0},
                 {0x0A141E, 0, 0xFFFFFF, 0x090000},
                 {0x1E140A, 0, 0xFFFFFF, 0x000009}},
        BitmapOf{Kind::Grey, BMF_8BPP, {0, 17, 200, 255}, {0, 17, 200, 255}, {0, 0x111111, 0xC8C8C8, 0xFFFFFF}},
        BitmapOf{Kind::Bilevel, BMF_1BPP, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0xFFFFFF, 0xFFFFFF, 0}}),
    [](const auto& p) { return std::to_string(p.index); });

// ---- Decoding straight into the engine bitmap ---------------------------------------

// The bitmap a file decodes into is, byte for byte (row padding and the
// bits past a 1-bpp row's last pixel included), the one made from its
// samples.
TEST_P(ImageFileTest, DecodesStraightIntoTheEngineBitmap) {
    const ImageFile& c = GetParam();
    standin::ImageBitmap decoded;
    Kind kind = Kind::Colour;
    std::string error;
    ASSERT_TRUE(standin::DecodeImageBitmap(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), c.name,
                                           decoded, kind, error))
        << error;
    EXPECT_EQ(kind, c.kind);
    standin::Image image;
    image.kind = c.kind;
    image.width = c.width;
    image.height = c.height;
    image.samples = c.samples;
    standin::ImageBitmap expected;
    ASSERT_TRUE(standin::CreateImageBitmap(image, expected));
    ASSERT_EQ(decoded.surface->cjBits, expected.surface->cjBits);
    EXPECT_EQ(decoded.surface->iBitmapFormat, expected.surface->iBitmapFormat);
    EXPECT_EQ(decoded.surface->lDelta, expected.surface->lDelta);
    EXPECT_EQ(std::memcmp(decoded.surface->pvBits, expected.surface->pvBits, decoded.surface->cjBits), 0);
    EXPECT_EQ(decoded.xlate->flXlate, expected.xlate->flXlate);
    EXPECT_EQ(decoded.xlate->cEntries, expected.xlate->cEntries);
    standin::DeleteImageBitmap(decoded);
    standin::DeleteImageBitmap(expected);
}

// Bytes in memory are refused as a file's are, an empty block without an
// address included.
TEST_F(ImageLoadTest, AnEmptyBlockIsNoPicture) {
    standin::ImageBitmap bitmap;
    Kind kind = Kind::Colour;
    std::string error;
    EXPECT_FALSE(standin::DecodeImageBitmap(nullptr, 0, "nothing", bitmap, kind, error));
    EXPECT_NE(error.find("nothing: not a PNM"), std::string::npos) << error;
    EXPECT_EQ(bitmap.surface, nullptr);
    const BYTE p[] = {'P'};
    EXPECT_FALSE(standin::DecodeImageBitmap(p, 1, "p", bitmap, kind, error));
    EXPECT_NE(error.find("not a PNM"), std::string::npos) << error;
}

// A 1-bit raster whose last byte carries set bits past the row's end.
TEST_F(ImageLoadTest, BitsPastTheRowAreCleared) {
    const std::string bytes = std::string("P4\n3 1\n") + "\xFF";
    standin::ImageBitmap bitmap;
    Kind kind = Kind::Colour;
    std::string error;
    ASSERT_TRUE(standin::DecodeImageBitmap(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), "p4", bitmap,
                                           kind, error))
        << error;
    EXPECT_EQ(standin::BitmapRow(bitmap.surface, 0)[0], 0xE0);
    standin::DeleteImageBitmap(bitmap);
}

// PNG files written here with libpng, interlaced and not: every pixel of
// the pattern comes back, alpha laid over white.
struct WrittenPng {
    const char* name;
    int colourType;
    int depth;
    int interlace;
};

std::string WritePng(const WrittenPng& c, int width, int height) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), c.depth, c.colourType,
                 c.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height), std::vector<png_byte>(rowBytes, 0));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < channels; ++k) {
                const int value = (x * 37 + y * 11 + k * 71) % 256;
                if (c.depth == 1) {
                    rows[y][x / 8] = static_cast<png_byte>(rows[y][x / 8] | ((value & 1) << (7 - x % 8)));
                } else {
                    rows[y][x * channels + k] = static_cast<png_byte>(value);
                }
            }
        }
        pointers.push_back(rows[y].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

class WrittenPngTest : public standintest::StandinTest, public ::testing::WithParamInterface<WrittenPng> {};

TEST_P(WrittenPngTest, ReadsEveryPixel) {
    const WrittenPng& c = GetParam();
    constexpr int kWidth = 13;
    constexpr int kHeight = 9;
    const std::string bytes = WritePng(c, kWidth, kHeight);
    ASSERT_FALSE(bytes.empty());
    standin::Image image;
    std::string error;
    ASSERT_TRUE(standin::DecodeImage(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), c.name, image, error))
        << error;
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const bool alpha = (c.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const int colours = (c.colourType & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int k = 0; k < colours; ++k) {
                int value = (x * 37 + y * 11 + k * 71) % 256;
                if (c.depth == 1) {
                    // 1 is white in the file, black (1) in a bilevel picture.
                    value = (value & 1) == 0 ? 1 : 0;
                } else if (alpha) {
                    const int a = (x * 37 + y * 11 + colours * 71) % 256;
                    value = (value * a + 255 * (255 - a) + 127) / 255;
                }
                const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * colours + k;
                ASSERT_NEAR(image.samples[at], value, alpha ? 1 : 0) << "pixel " << x << ", " << y << " sample " << k;
            }
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Layouts, WrittenPngTest,
    ::testing::Values(WrittenPng{"Rgb", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
                      WrittenPng{"RgbInterlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7},
                      WrittenPng{"GreyInterlaced", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_ADAM7},
                      WrittenPng{"BilevelInterlaced", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_ADAM7},
                      WrittenPng{"RgbaInterlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
                      WrittenPng{"GreyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
