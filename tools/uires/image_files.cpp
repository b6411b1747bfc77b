/*
 * Turns a Raster into the bytes of a BMP or ICO file in memory. Both encoders append to an Out in
 * file order, so sizes and offsets have to be known before the first pixel goes out. They share
 * the header, palette and row writers, which is why the colour part of an icon is laid out like a
 * 4-bit bitmap. Palette colours are matched exactly, and one without an entry ends the encoding
 * with an exception.
 */
#include "image_files.h"

#include <array>
#include <span>
#include <stdexcept>
#include <string>

namespace uires {

namespace {

constexpr std::array<Rgb, 16> kPalette4 = {
    vga::black, vga::maroon, vga::green, vga::olive,  vga::navy, vga::purple,  vga::teal, vga::silver,
    vga::grey,  vga::red,    vga::lime,  vga::yellow, vga::blue, vga::fuchsia, vga::cyan, vga::white,
};

class Out {
public:
    // Keeps only the low eight bits. Multi-byte values go out lowest byte first, so u32(1078),
    // which is 0x436, gives 36 04 00 00.
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    std::vector<std::uint8_t> bytes;
};

// Returns the first match, so a colour listed twice gets its lower index. The coordinates serve
// only the error message.
int palette_index(std::span<const Rgb> palette, Rgb c, int x, int y) {
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == c) return static_cast<int>(i);
    throw std::invalid_argument("colour " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                                std::to_string(c.b) + " at " + std::to_string(x) + "," + std::to_string(y) +
                                " is not in the palette");
}

// Rounds a row up to whole 32-bit units, as the format requires. At 24 bits a width of 31 needs 93
// bytes; (744 + 31) / 32 * 4 gives 96.
std::uint32_t row_bytes(int width, int bits_per_pixel) {
    return static_cast<std::uint32_t>((width * bits_per_pixel + 31) / 32 * 4);
}

void info_header(Out& o, int width, int height, int bits_per_pixel, std::uint32_t image_size) {
    o.u32(40);                                  // biSize
    o.u32(static_cast<std::uint32_t>(width));   // biWidth
    o.u32(static_cast<std::uint32_t>(height));  // biHeight (bottom-up)
    o.u16(1);                                   // biPlanes
    o.u16(static_cast<std::uint32_t>(bits_per_pixel));
    o.u32(0);  // biCompression: BI_RGB
    o.u32(image_size);
    o.u32(0);  // biXPelsPerMeter
    o.u32(0);  // biYPelsPerMeter
    o.u32(0);  // biClrUsed: the full palette
    o.u32(0);  // biClrImportant
}

void palette_entries(Out& o, std::span<const Rgb> palette) {
    for (Rgb c : palette) {
        o.u8(c.b);
        o.u8(c.g);
        o.u8(c.r);
        o.u8(0);
    }
}

void pixel_rows(Out& o, const Raster& image, int bits_per_pixel, std::span<const Rgb> palette) {
    const std::uint32_t stride = row_bytes(image.width(), bits_per_pixel);
    for (int y = image.height() - 1; y >= 0; --y) {
        // Has to start at zero: the 4-bit case ORs two pixels into each byte, and the padding at
        // the end is not assigned anywhere.
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < image.width(); ++x) {
            const Rgb c = image.at(x, y);
            const auto ux = static_cast<std::size_t>(x);
            switch (bits_per_pixel) {
                case 4:
                    row[ux / 2] |= static_cast<std::uint8_t>(palette_index(palette, c, x, y) << (ux % 2 == 0 ? 4 : 0));
                    break;
                case 8:
                    row[ux] = static_cast<std::uint8_t>(palette_index(palette, c, x, y));
                    break;
                default:
                    row[ux * 3] = c.b;
                    row[ux * 3 + 1] = c.g;
                    row[ux * 3 + 2] = c.r;
                    break;
            }
        }
        o.bytes.insert(o.bytes.end(), row.begin(), row.end());
    }
}

}  // namespace

const std::vector<Rgb>& palette8() {
    static const std::vector<Rgb> palette = [] {
        std::vector<Rgb> p(kPalette4.begin(), kPalette4.end());
        // Colour r, g, b of the cube gets index 16 + 36r + 6g + b: 1, 2, 3 is entry 67, the colour
        // 51,102,153. The greys fill 232 to 255, which completes the 256 entries that a biClrUsed
        // of 0 promises.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                                 static_cast<std::uint8_t>(b * 51)});
        for (int i = 0; i < 24; ++i) {
            const auto v = static_cast<std::uint8_t>(8 + 10 * i);
            p.push_back({v, v, v});
        }
        return p;
    }();
    return palette;
}

std::vector<std::uint8_t> encode_bmp(const Raster& image, int bits_per_pixel) {
    std::span<const Rgb> palette;
    if (bits_per_pixel == 4)
        palette = kPalette4;
    else if (bits_per_pixel == 8)
        palette = palette8();
    else if (bits_per_pixel != 24)
        throw std::invalid_argument("unsupported depth " + std::to_string(bits_per_pixel));

    const std::uint32_t image_size =
        row_bytes(image.width(), bits_per_pixel) * static_cast<std::uint32_t>(image.height());
    // 118 at 4 bits and 1078 at 8 bits. At 24 bits the palette span stays empty, so the pixels
    // start at 54.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size() * 4);
    Out o;
    o.u8('B');
    o.u8('M');
    o.u32(offset + image_size);  // bfSize
    o.u16(0);
    o.u16(0);
    o.u32(offset);  // bfOffBits
    info_header(o, image.width(), image.height(), bits_per_pixel, image_size);
    palette_entries(o, palette);
    pixel_rows(o, image, bits_per_pixel, palette);
    return o.bytes;
}

std::vector<std::uint8_t> encode_icon(const Raster& image) {
    if (image.width() != 32 || image.height() != 32) throw std::invalid_argument("icons are 32 x 32");
    // 512 bytes of colour and 128 of mask; with header and palette the image takes 744. Rows are
    // 16 and 4 bytes long, so neither part needs padding.
    constexpr std::uint32_t kXorSize = 32 * 32 / 2;
    constexpr std::uint32_t kAndSize = 32 * 4;
    constexpr std::uint32_t kImageSize = 40 + 16 * 4 + kXorSize + kAndSize;

    Out o;
    o.u16(0);  // idReserved
    o.u16(1);  // idType: icon
    o.u16(1);  // idCount
    o.u8(32);  // bWidth
    o.u8(32);  // bHeight
    o.u8(16);  // bColorCount
    o.u8(0);
    o.u16(1);  // wPlanes
    o.u16(4);  // wBitCount
    o.u32(kImageSize);
    o.u32(6 + 16);

    // The colour image and the mask share one header of twice the height.
    info_header(o, 32, 64, 4, kXorSize + kAndSize);
    palette_entries(o, kPalette4);
    // Transparent pixels are black in the colour image so that the screen
    // shows through unchanged where the mask lets it.
    Raster colours(32, 32, vga::black);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (image.painted(x, y)) colours.plot(x, y, image.at(x, y));
    pixel_rows(o, colours, 4, kPalette4);
    for (int y = 31; y >= 0; --y)
        for (int byte = 0; byte < 4; ++byte) {
            // A set bit means transparent, and the leftmost pixel is the highest bit: pixel 10 is
            // bit 0x20 of byte 1.
            std::uint32_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (!image.painted(byte * 8 + bit, y)) bits |= 0x80u >> bit;
            o.u8(bits);
        }
    return o.bytes;
}

}  // namespace uires
