// Pictures from PNM (P1 ... P6) and PNG files, and their engine bitmaps.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/standin.h"

namespace standin {
namespace {

// Far beyond a page at 600 dpi, and small enough that a colour image stays
// well inside the 4 GiB an engine bitmap may have.
constexpr std::uint64_t kMaxSide = 100000;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool ReadFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

bool CheckSize(std::uint64_t width, std::uint64_t height, const std::string& path, std::string& error) {
    if (width == 0 || height == 0) {
        error = path + ": the picture is empty";
        return false;
    }
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        error = path + ": the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

// ---- PNM -------------------------------------------------------------------

class PnmReader {
public:
    explicit PnmReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}

    // The next header number, after blanks and '#' comments.
    bool Number(std::uint64_t& value) {
        SkipBlanks();
        if (m_at >= m_bytes.size() || m_bytes[m_at] < '0' || m_bytes[m_at] > '9') {
            return false;
        }
        value = 0;
        while (m_at < m_bytes.size() && m_bytes[m_at] >= '0' && m_bytes[m_at] <= '9') {
            value = value * 10 + (m_bytes[m_at] - '0');
            if (value > 0xFFFFFFFFu) {
                return false;
            }
            ++m_at;
        }
        return true;
    }

    // A plain bitmap's digit: blanks between digits are optional.
    bool Bit(int& bit) {
        SkipBlanks();
        if (m_at >= m_bytes.size() || (m_bytes[m_at] != '0' && m_bytes[m_at] != '1')) {
            return false;
        }
        bit = m_bytes[m_at++] - '0';
        return true;
    }

    // The one blank between the header and a raw raster.
    bool EndHeader() {
        if (m_at >= m_bytes.size() || !IsBlank(m_bytes[m_at])) {
            return false;
        }
        ++m_at;
        return true;
    }

    std::size_t Remaining() const { return m_bytes.size() - m_at; }
    const BYTE* Here() const { return m_bytes.data() + m_at; }
    void Skip(std::size_t n) { m_at += n; }

private:
    static bool IsBlank(BYTE c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

    void SkipBlanks() {
        while (m_at < m_bytes.size()) {
            if (IsBlank(m_bytes[m_at])) {
                ++m_at;
            } else if (m_bytes[m_at] == '#') {
                while (m_at < m_bytes.size() && m_bytes[m_at] != '\n' && m_bytes[m_at] != '\r') {
                    ++m_at;
                }
            } else {
                break;
            }
        }
    }

    const std::vector<BYTE>& m_bytes;
    std::size_t m_at = 2;
};

BYTE Scale(std::uint64_t value, std::uint64_t maxval) {
    return static_cast<BYTE>((value * 255 + maxval / 2) / maxval);
}

bool ReadPnm(const std::vector<BYTE>& bytes, const std::string& path, Image& image, std::string& error) {
    const char kind = static_cast<char>(bytes[1]);
    PnmReader in(bytes);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t maxval = 1;
    const bool bitmap = kind == '1' || kind == '4';
    if (!in.Number(width) || !in.Number(height) || (!bitmap && !in.Number(maxval))) {
        error = path + ": the PNM header is malformed";
        return false;
    }
    if (maxval == 0 || maxval > 65535) {
        error = path + ": the PNM maximum value " + std::to_string(maxval) + " lies outside 1 ... 65535";
        return false;
    }
    if (!CheckSize(width, height, path, error)) {
        return false;
    }
    const bool colour = kind == '3' || kind == '6';
    const std::uint64_t channels = colour ? 3 : 1;
    const std::uint64_t samples = width * height * channels;
    const std::string truncated = path + ": the picture data is truncated or malformed";
    // The least the raster takes in the file, checked before the picture is
    // made: a short file must not make a header's size be allocated. A plain
    // sample is at least one character.
    const bool raw = kind >= '4';
    const std::uint64_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::uint64_t leastBytes = !raw ? samples : (kind == '4' ? (width + 7) / 8 * height : samples * sampleBytes);
    if (raw && !in.EndHeader()) {
        error = path + ": the PNM header is malformed";
        return false;
    }
    if (in.Remaining() < leastBytes) {
        error = truncated;
        return false;
    }
    image.kind = bitmap ? Image::Kind::Bilevel : (colour ? Image::Kind::Colour : Image::Kind::Grey);
    image.width = static_cast<LONG>(width);
    image.height = static_cast<LONG>(height);
    image.samples.assign(samples, 0);
    if (kind == '1') {
        for (std::uint64_t i = 0; i < samples; ++i) {
            int bit = 0;
            if (!in.Bit(bit)) {
                error = truncated;
                return false;
            }
            image.samples[i] = static_cast<BYTE>(bit);
        }
        return true;
    }
    if (kind == '2' || kind == '3') {
        for (std::uint64_t i = 0; i < samples; ++i) {
            std::uint64_t value = 0;
            if (!in.Number(value) || value > maxval) {
                error = truncated;
                return false;
            }
            image.samples[i] = Scale(value, maxval);
        }
        return true;
    }
    // A raw raster is all there, as checked above.
    if (kind == '4') {
        const std::uint64_t rowBytes = (width + 7) / 8;
        for (std::uint64_t y = 0; y < height; ++y) {
            const BYTE* row = in.Here() + y * rowBytes;
            for (std::uint64_t x = 0; x < width; ++x) {
                image.samples[y * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
            }
        }
        return true;
    }
    const BYTE* raster = in.Here();
    for (std::uint64_t i = 0; i < samples; ++i) {
        std::uint64_t value = sampleBytes == 2 ? (raster[2 * i] << 8 | raster[2 * i + 1]) : raster[i];
        if (value > maxval) {
            error = truncated;
            return false;
        }
        image.samples[i] = Scale(value, maxval);
    }
    return true;
}

// ---- PNG -------------------------------------------------------------------

struct PngSource {
    const std::vector<BYTE>* bytes;
    std::size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes->size() - source->at < count) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

void PngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

BYTE OverWhite(unsigned value, unsigned alpha) {
    return static_cast<BYTE>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Every libpng call is here, between setjmp and its longjmp; what outlives
// a longjmp lives in the caller's frame.
bool DecodePng(const std::vector<BYTE>& bytes, Image& image, std::vector<BYTE>& pixels,
               std::vector<png_bytep>& rows, int& channels, std::string& message) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
    if (png == nullptr) {
        message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        message = "out of memory";
        return false;
    }
    PngSource source{&bytes, 0};
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t{width} * height > kMaxPixels) {
        message = "the picture is empty or too large";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Deflate packs at most about 1032 bytes into one, so a raster that
    // cannot be in the file is refused before its size is allocated.
    const std::uint64_t storedBytes = (std::uint64_t{png_get_rowbytes(png, info)} + 1) * height;
    if (storedBytes > kMaxDeflateRatio * bytes.size()) {
        message = "the picture data is cut short";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.kind = (colourType & PNG_COLOR_MASK_COLOR) != 0
                     ? Image::Kind::Colour
                     : (depth == 1 && !png_get_valid(png, info, PNG_INFO_tRNS) ? Image::Kind::Bilevel
                                                                               : Image::Kind::Grey);
    image.width = static_cast<LONG>(width);
    image.height = static_cast<LONG>(height);
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != static_cast<png_size_t>(width) * channels) {
        message = "unexpected pixel layout";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels.data() + rowBytes * y;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool ReadPng(const std::vector<BYTE>& bytes, const std::string& path, Image& image, std::string& error) {
    std::vector<BYTE> pixels;
    std::vector<png_bytep> rows;
    int channels = 0;
    std::string message;
    if (!DecodePng(bytes, image, pixels, rows, channels, message)) {
        error = path + ": not a readable PNG file (" + message + ")";
        image = Image{};
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const bool colour = image.kind == Image::Kind::Colour;
    image.samples.assign(count * (colour ? 3 : 1), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* p = pixels.data() + i * static_cast<std::size_t>(channels);
        if (colour) {
            const unsigned alpha = channels == 4 ? p[3] : 255;
            for (int c = 0; c < 3; ++c) {
                image.samples[3 * i + c] = OverWhite(p[c], alpha);
            }
        } else {
            const BYTE grey = OverWhite(p[0], channels == 2 ? p[1] : 255);
            image.samples[i] = image.kind == Image::Kind::Bilevel ? (grey < 128 ? 1 : 0) : grey;
        }
    }
    return true;
}

}  // namespace

bool LoadImageFile(const std::string& path, Image& image, std::string& error) {
    image = Image{};
    std::vector<BYTE> bytes;
    if (!ReadFile(path, bytes, error)) {
        return false;
    }
    return DecodeImage(bytes.data(), bytes.size(), path, image, error);
}

bool DecodeImage(const BYTE* data, std::size_t size, const std::string& path, Image& image, std::string& error) {
    image = Image{};
    const std::vector<BYTE> bytes(data, data + size);
    static const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof(kPngSignature) && std::equal(kPngSignature, kPngSignature + 8, bytes.begin())) {
        return ReadPng(bytes, path, image, error);
    }
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6') {
        return ReadPnm(bytes, path, image, error);
    }
    error = path + ": not a PNM (P1 ... P6) or PNG file";
    return false;
}

bool CreateImageBitmap(const Image& image, ImageBitmap& out) {
    out = ImageBitmap{};
    const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const std::size_t channels = image.kind == Image::Kind::Colour ? 3 : 1;
    if (image.width <= 0 || image.height <= 0 || image.samples.size() != count * channels) {
        return false;
    }
    const ULONG format = image.kind == Image::Kind::Colour  ? BMF_24BPP
                         : image.kind == Image::Kind::Grey ? BMF_8BPP
                                                           : BMF_1BPP;
    SURFOBJ* surface = CreateBitmap(SIZEL{image.width, image.height}, format);
    if (surface == nullptr) {
        return false;
    }
    XlateConfig xlate;
    for (LONG y = 0; y < image.height; ++y) {
        BYTE* row = BitmapRow(surface, y);
        const BYTE* in = image.samples.data() + static_cast<std::size_t>(y) * image.width * channels;
        for (LONG x = 0; x < image.width; ++x) {
            switch (image.kind) {
                case Image::Kind::Colour:
                    row[3 * x] = in[3 * x + 2];
                    row[3 * x + 1] = in[3 * x + 1];
                    row[3 * x + 2] = in[3 * x];
                    break;
                case Image::Kind::Grey:
                    row[x] = in[x];
                    break;
                case Image::Kind::Bilevel:
                    row[x / 8] = static_cast<BYTE>(row[x / 8] | (in[x] != 0 ? 0x80 >> (x % 8) : 0));
                    break;
            }
        }
    }
    if (image.kind == Image::Kind::Colour) {
        xlate.flXlate = 0;
        xlate.iSrcType = PAL_BGR;
    } else {
        xlate.flXlate = XO_TABLE;
        xlate.iSrcType = PAL_INDEXED;
        if (image.kind == Image::Kind::Grey) {
            for (ULONG i = 0; i < 256; ++i) {
                xlate.table.push_back(i * 0x010101u);
            }
        } else {
            xlate.table = {0xFFFFFF, 0x000000};
        }
        xlate.sourcePalette = xlate.table;
    }
    out.surface = surface;
    out.xlate = CreateXlateObject(xlate);
    return true;
}

void DeleteImageBitmap(ImageBitmap& bitmap) {
    if (bitmap.surface != nullptr) {
        DeleteBitmap(bitmap.surface);
    }
    if (bitmap.xlate != nullptr) {
        DeleteXlateObject(bitmap.xlate);
    }
    bitmap = ImageBitmap{};
}

}  // namespace standin
