// Pictures from PNM (P1 ... P6) and PNG files, and their engine bitmaps.
// A picture is decoded straight into the engine bitmap the drivers get, row
// by row as the file is read: no other copy of its pixels is ever made.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/standin.h"

namespace standin {
namespace {

// Far beyond a page at 600 dpi, and small enough that a colour image stays
// well inside the 4 GiB an engine bitmap may have.
constexpr std::uint64_t kMaxSide = 100000;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::size_t kReadBuffer = 1 << 16;

// The file's bytes, through a buffer; a file or a block in memory.
class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : m_memory(data), m_inMemory(true), m_size(size) {}
    explicit Reader(detail::InputFile& file) : m_file(&file), m_size(file.Size()), m_buffer(kReadBuffer) {}

    // The bytes the file holds from here on (by its size when opened).
    std::uint64_t Remaining() const { return m_size > m_at ? m_size - m_at : 0; }
    bool Failed() const { return m_failed; }

    // The next byte without taking it; -1 at the end.
    int Peek() {
        if (m_inMemory) {
            return m_at < m_size ? m_memory[m_at] : -1;
        }
        if (m_head == m_tail && !Fill()) {
            return -1;
        }
        return m_buffer[m_head];
    }
    int Get() {
        const int c = Peek();
        if (c >= 0) {
            Advance(1);
        }
        return c;
    }

    // Exactly count bytes into out; false when the file ends first.
    bool Read(BYTE* out, std::size_t count) {
        if (count == 0) {
            return true;
        }
        if (m_inMemory) {
            if (m_size - std::min<std::uint64_t>(m_at, m_size) < count) {
                return false;
            }
            std::memcpy(out, m_memory + m_at, count);
            m_at += count;
            return true;
        }
        while (count > 0) {
            if (m_head == m_tail) {
                // A large piece goes from the file straight to its place.
                if (count >= m_buffer.size()) {
                    const long long n = m_file->Read(out, count);
                    if (n <= 0 || m_file->Overrun()) {
                        m_failed = n < 0;
                        return false;
                    }
                    out += n;
                    count -= static_cast<std::size_t>(n);
                    m_at += static_cast<std::uint64_t>(n);
                    continue;
                }
                if (!Fill()) {
                    return false;
                }
            }
            const std::size_t n = std::min(count, m_tail - m_head);
            std::memcpy(out, m_buffer.data() + m_head, n);
            Advance(n);
            out += n;
            count -= n;
        }
        return true;
    }

private:
    void Advance(std::size_t n) {
        if (!m_inMemory) {
            m_head += n;
        }
        m_at += n;
    }
    bool Fill() {
        if (Interrupted()) {
            return false;
        }
        const long long n = m_file->Read(m_buffer.data(), m_buffer.size());
        if (n <= 0 || m_file->Overrun()) {
            m_failed = n < 0;
            return false;
        }
        m_head = 0;
        m_tail = static_cast<std::size_t>(n);
        return true;
    }

    // An empty block may come without an address: the kind of source is
    // its own flag.
    const BYTE* m_memory = nullptr;
    bool m_inMemory = false;
    detail::InputFile* m_file = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_at = 0;
    std::vector<BYTE> m_buffer;
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    bool m_failed = false;
};

bool CheckSize(std::uint64_t width, std::uint64_t height, const std::string& path, std::string& error) {
    if (width == 0 || height == 0) {
        error = path + ": the picture is empty";
        return false;
    }
    // Both limits are needed: 20000 x 20000 passes the side test but has 400 million pixels and is
    // refused, while 16384 x 16384 is exactly the limit and passes.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        error = path + ": the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

// The engine bitmap a picture of that kind and size is decoded into, with
// its translation: colour bottom-up 24 bpp (blue, green, red) with red and
// blue exchanged back, grey 8 bpp with 256 greys, bilevel 1 bpp white, black.
bool MakeBitmap(Image::Kind kind, std::uint64_t width, std::uint64_t height, ImageBitmap& out) {
    const ULONG format = kind == Image::Kind::Colour ? BMF_24BPP : kind == Image::Kind::Grey ? BMF_8BPP : BMF_1BPP;
    out.surface = CreateBitmap(SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)}, format);
    if (out.surface == nullptr) {
        return false;
    }
    XlateConfig xlate;
    if (kind == Image::Kind::Colour) {
        xlate.flXlate = 0;
        xlate.iSrcType = PAL_BGR;
    } else {
        xlate.flXlate = XO_TABLE;
        xlate.iSrcType = PAL_INDEXED;
        if (kind == Image::Kind::Grey) {
            for (ULONG i = 0; i < 256; ++i) {
                xlate.table.push_back(i * 0x010101u);
            }
        } else {
            xlate.table = {0xFFFFFF, 0x000000};
        }
        xlate.sourcePalette = xlate.table;
    }
    out.xlate = CreateXlateObject(xlate);
    return true;
}

bool Fail(ImageBitmap& bitmap, std::string& error, const std::string& message) {
    DeleteImageBitmap(bitmap);
    error = message;
    return false;
}

// The bits past a 1-bpp row's last pixel stay clear, whatever the file had.
void ClearTail(BYTE* row, std::uint64_t width) {
    if (width % 8 != 0) {
        row[width / 8] = static_cast<BYTE>(row[width / 8] & (0xFF00 >> (width % 8)));
    }
}

// ---- PNM -------------------------------------------------------------------

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void SkipBlanks(Reader& in) {
    for (int c = in.Peek(); c >= 0; c = in.Peek()) {
        if (IsBlank(c)) {
            in.Get();
        } else if (c == '#') {
            while (in.Peek() >= 0 && in.Peek() != '\n' && in.Peek() != '\r') {
                in.Get();
            }
        } else {
            break;
        }
    }
}

// The next header or plain-raster number, after blanks and '#' comments.
bool Number(Reader& in, std::uint64_t& value) {
    SkipBlanks(in);
    if (in.Peek() < '0' || in.Peek() > '9') {
        return false;
    }
    value = 0;
    while (in.Peek() >= '0' && in.Peek() <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(in.Get() - '0');
        if (value > 0xFFFFFFFFu) {
            return false;
        }
    }
    return true;
}

// A plain bitmap's digit: blanks between digits are optional.
bool Bit(Reader& in, int& bit) {
    SkipBlanks(in);
    const int c = in.Peek();
    if (c != '0' && c != '1') {
        return false;
    }
    bit = in.Get() - '0';
    return true;
}

BYTE Scale(std::uint64_t value, std::uint64_t maxval) { return static_cast<BYTE>((value * 255 + maxval / 2) / maxval); }

bool ReadPnm(Reader& in, char kind, const std::string& path, ImageBitmap& bitmap, Image::Kind& imageKind,
             std::string& error) {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t maxval = 1;
    const bool bilevel = kind == '1' || kind == '4';
    if (!Number(in, width) || !Number(in, height) || (!bilevel && !Number(in, maxval))) {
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
    if (raw && !IsBlank(in.Get())) {
        error = path + ": the PNM header is malformed";
        return false;
    }
    if (in.Remaining() < leastBytes) {
        error = truncated;
        return false;
    }
    imageKind = bilevel ? Image::Kind::Bilevel : (colour ? Image::Kind::Colour : Image::Kind::Grey);
    if (!MakeBitmap(imageKind, width, height, bitmap)) {
        error = path + ": no engine bitmap can be made for the picture";
        return false;
    }
    const std::size_t rowSamples = static_cast<std::size_t>(width * channels);
    // Wide samples come through one row of their own.
    std::vector<BYTE> wide(raw && sampleBytes == 2 ? rowSamples * 2 : 0);
    for (std::uint64_t y = 0; y < height; ++y) {
        BYTE* row = BitmapRow(bitmap.surface, static_cast<LONG>(y));
        if (kind == '1') {
            for (std::uint64_t x = 0; x < width; ++x) {
                int bit = 0;
                if (!Bit(in, bit)) {
                    return Fail(bitmap, error, truncated);
                }
                row[x / 8] = static_cast<BYTE>(row[x / 8] | (bit << (7 - x % 8)));
            }
            continue;
        }
        if (kind == '4') {
            if (!in.Read(row, static_cast<std::size_t>((width + 7) / 8))) {
                return Fail(bitmap, error, truncated);
            }
            ClearTail(row, width);
            continue;
        }
        if (!raw) {
            for (std::size_t i = 0; i < rowSamples; ++i) {
                std::uint64_t value = 0;
                if (!Number(in, value) || value > maxval) {
                    return Fail(bitmap, error, truncated);
                }
                row[i] = Scale(value, maxval);
            }
        } else if (sampleBytes == 2) {
            if (!in.Read(wide.data(), wide.size())) {
                return Fail(bitmap, error, truncated);
            }
            for (std::size_t i = 0; i < rowSamples; ++i) {
                const std::uint64_t value = static_cast<std::uint64_t>(wide[2 * i] << 8 | wide[2 * i + 1]);
                if (value > maxval) {
                    return Fail(bitmap, error, truncated);
                }
                row[i] = Scale(value, maxval);
            }
        } else {
            if (!in.Read(row, rowSamples)) {
                return Fail(bitmap, error, truncated);
            }
            if (maxval != 255) {
                for (std::size_t i = 0; i < rowSamples; ++i) {
                    if (row[i] > maxval) {
                        return Fail(bitmap, error, truncated);
                    }
                    row[i] = Scale(row[i], maxval);
                }
            }
        }
        if (colour) {
            // The file's red, green, blue in the bitmap's blue, green, red.
            for (std::size_t i = 0; i < rowSamples; i += 3) {
                std::swap(row[i], row[i + 2]);
            }
        }
        if (Interrupted()) {
            return Fail(bitmap, error, path + ": reading was interrupted");
        }
    }
    return true;
}

// ---- PNG -------------------------------------------------------------------

struct PngState {
    Reader* in;
    std::string message;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (!state->in->Read(out, count)) {
        png_error(png, state->in->Failed() ? "the file cannot be read" : "truncated");
    }
}

void PngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    state->message = message;
    png_longjmp(png, 1);
}

// An empty handler, because with none given libpng prints warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Every libpng call is here, between setjmp and its longjmp; what outlives
// a longjmp lives in the caller's frame. The rows libpng writes are the
// bitmap's own: it turns the file's pixels into the bitmap's format itself
// (blue first, 8 bits, alpha laid over white, 1-bit grey as 1 = black).
bool DecodePng(png_structp png, png_infop info, PngState& state, std::uint64_t fileSize, ImageBitmap& bitmap,
               Image::Kind& kind) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &state, ReadPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t{width} * height > kMaxPixels) {
        state.message = "the picture is empty or too large";
        return false;
    }
    // Deflate packs at most about 1032 bytes into one, so a raster that
    // cannot be in the file is refused before its size is allocated.
    const std::uint64_t storedBytes = (std::uint64_t{png_get_rowbytes(png, info)} + 1) * height;
    if (storedBytes > kMaxDeflateRatio * fileSize) {
        state.message = "the picture data is cut short";
        return false;
    }
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    kind = (colourType & PNG_COLOR_MASK_COLOR) != 0 ? Image::Kind::Colour
           : depth == 1 && !transparent             ? Image::Kind::Bilevel
                                                    : Image::Kind::Grey;
    std::size_t rowBytes = 0;
    if (kind == Image::Kind::Bilevel) {
        png_set_invert_mono(png);
        rowBytes = (width + 7) / 8;
    } else {
        png_set_strip_16(png);
        png_set_palette_to_rgb(png);
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_tRNS_to_alpha(png);
        if ((colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparent) {
            png_color_16 white{};
            white.red = white.green = white.blue = white.gray = 255;
            png_set_background_fixed(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, PNG_FP_1);
        }
        if (kind == Image::Kind::Colour) {
            png_set_bgr(png);
        }
        rowBytes = static_cast<std::size_t>(width) * (kind == Image::Kind::Colour ? 3 : 1);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != rowBytes) {
        state.message = "unexpected pixel layout";
        return false;
    }
    if (!MakeBitmap(kind, width, height, bitmap)) {
        state.message = "no engine bitmap can be made for the picture";
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (Interrupted()) {
                state.message = "reading was interrupted";
                return false;
            }
            png_read_row(png, BitmapRow(bitmap.surface, static_cast<LONG>(y)), nullptr);
        }
    }
    png_read_end(png, nullptr);
    if (kind == Image::Kind::Bilevel) {
        for (png_uint_32 y = 0; y < height; ++y) {
            ClearTail(BitmapRow(bitmap.surface, static_cast<LONG>(y)), width);
        }
    }
    return true;
}

bool ReadPng(Reader& in, std::uint64_t fileSize, const std::string& path, ImageBitmap& bitmap, Image::Kind& kind,
             std::string& error) {
    PngState state{&in, ""};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr && DecodePng(png, info, state, fileSize, bitmap, kind);
    if (info == nullptr) {
        state.message = "out of memory";
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!ok) {
        DeleteImageBitmap(bitmap);
        error = path + ": not a readable PNG file (" + state.message + ")";
    }
    return ok;
}

bool Decode(Reader& in, std::uint64_t fileSize, const std::string& path, ImageBitmap& bitmap, Image::Kind& kind,
            std::string& error) {
    bitmap = ImageBitmap{};
    static const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.Peek() == kPngSignature[0]) {
        // libpng reads and checks the signature itself.
        return ReadPng(in, fileSize, path, bitmap, kind, error);
    }
    if (in.Peek() == 'P') {
        in.Get();
        const int format = in.Get();
        if (format >= '1' && format <= '6') {
            return ReadPnm(in, static_cast<char>(format), path, bitmap, kind, error);
        }
    }
    if (in.Failed()) {
        error = path + ": cannot be read";
        return false;
    }
    error = path + ": not a PNM (P1 ... P6) or PNG file";
    return false;
}

// The samples of a decoded picture, rows top first (for Image).
void SamplesOf(const ImageBitmap& bitmap, Image::Kind kind, Image& image) {
    image.kind = kind;
    image.width = bitmap.surface->sizlBitmap.cx;
    image.height = bitmap.surface->sizlBitmap.cy;
    const std::size_t channels = kind == Image::Kind::Colour ? 3 : 1;
    image.samples.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * channels, 0);
    BYTE* out = image.samples.data();
    for (LONG y = 0; y < image.height; ++y) {
        const BYTE* row = BitmapRow(bitmap.surface, y);
        for (LONG x = 0; x < image.width; ++x) {
            switch (kind) {
                case Image::Kind::Colour:
                    *out++ = row[3 * x + 2];
                    *out++ = row[3 * x + 1];
                    *out++ = row[3 * x];
                    break;
                case Image::Kind::Grey:
                    *out++ = row[x];
                    break;
                case Image::Kind::Bilevel:
                    *out++ = static_cast<BYTE>((row[x / 8] >> (7 - x % 8)) & 1);
                    break;
            }
        }
    }
}

}  // namespace

bool LoadImageBitmap(const std::string& path, ImageBitmap& out, Image::Kind& kind, std::string& error) {
    out = ImageBitmap{};
    detail::InputFile file;
    if (!file.Open(path, kPictureFileLimit, error)) {
        return false;
    }
    Reader in(file);
    return Decode(in, file.Size(), path, out, kind, error);
}

bool DecodeImageBitmap(const BYTE* data, std::size_t size, const std::string& path, ImageBitmap& out, Image::Kind& kind,
                       std::string& error) {
    Reader in(data, size);
    return Decode(in, size, path, out, kind, error);
}

bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
    detail::InputFile file;
    std::string error;
    if (!file.Open(path, kPictureFileLimit, error)) {
        return false;
    }
    device = file.Device();
    inode = file.Inode();
    return true;
}

bool LoadImageFile(const std::string& path, Image& image, std::string& error) {
    image = Image{};
    ImageBitmap bitmap;
    Image::Kind kind = Image::Kind::Colour;
    if (!LoadImageBitmap(path, bitmap, kind, error)) {
        return false;
    }
    SamplesOf(bitmap, kind, image);
    DeleteImageBitmap(bitmap);
    return true;
}

bool DecodeImage(const BYTE* data, std::size_t size, const std::string& path, Image& image, std::string& error) {
    image = Image{};
    ImageBitmap bitmap;
    Image::Kind kind = Image::Kind::Colour;
    if (!DecodeImageBitmap(data, size, path, bitmap, kind, error)) {
        return false;
    }
    SamplesOf(bitmap, kind, image);
    DeleteImageBitmap(bitmap);
    return true;
}

bool CreateImageBitmap(const Image& image, ImageBitmap& out) {
    out = ImageBitmap{};
    const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const std::size_t channels = image.kind == Image::Kind::Colour ? 3 : 1;
    if (image.width <= 0 || image.height <= 0 || image.samples.size() != count * channels) {
        return false;
    }
    if (!MakeBitmap(image.kind, static_cast<std::uint64_t>(image.width), static_cast<std::uint64_t>(image.height),
                    out)) {
        return false;
    }
    for (LONG y = 0; y < image.height; ++y) {
        BYTE* row = BitmapRow(out.surface, y);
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
    return true;
}

// Each part is tested on its own, so a bitmap with just one of them can be passed too. The final
// reset drops the pointers just deleted, so that they are not used or deleted again.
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
