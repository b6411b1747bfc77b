#include "raster_page.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "delta_row.h"
#include "pcl_tokenizer.h"

namespace rastercheck {

// Each row is rounded up to whole bytes, so a width of 10 takes 2 bytes a row. Zeroed bits make a
// new bitmap all white.
MonoBitmap::MonoBitmap(int w, int h)
    : width(w), height(h), bits(static_cast<std::size_t>((w + 7) / 8) * static_cast<std::size_t>(h), 0) {}

bool MonoBitmap::Black(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[static_cast<std::size_t>(y) * Stride() + x / 8] >> (7 - x % 8) & 1) != 0;
}

void MonoBitmap::Set(int x, int y, bool is_black) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t& byte = bits[static_cast<std::size_t>(y) * Stride() + x / 8];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = static_cast<std::uint8_t>(is_black ? byte | mask : byte & ~mask);
}

MonoBitmap MonoBitmap::Crop(int left, int top, int w, int h) const {
    MonoBitmap out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) out.Set(x, y, Black(left + x, top + y));
    }
    return out;
}

std::size_t MonoBitmap::BlackPixels() const {
    std::size_t count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) count += Black(x, y) ? 1 : 0;
    }
    return count;
}

std::string DescribeDifference(const MonoBitmap& expected, const MonoBitmap& actual) {
    if (expected.width != actual.width || expected.height != actual.height) {
        return "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + ", expected " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    }
    std::size_t differing = 0;
    int first_x = -1;
    int first_y = -1;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.Black(x, y) != actual.Black(x, y)) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixel(s) differ, the first at (" + std::to_string(first_x) + ", " +
           std::to_string(first_y) + "): expected " + (expected.Black(first_x, first_y) ? "black" : "white");
}

bool UserPattern::Black(int x, int y) const {
    const int stride = (width + 7) / 8;
    return (bits[static_cast<std::size_t>(y) * stride + x / 8] >> (7 - x % 8) & 1) != 0;
}

std::string RasterModel::Report() const {
    std::ostringstream out;
    for (const ModelFault& fault : faults) out << "at " << fault.offset << ": " << fault.message << "\n";
    return out.str();
}

namespace {

using pclreader::PclParameter;
using pclreader::Token;
using pclreader::TokenKind;

class Model {
public:
    explicit Model(const PageOptions& options) : options_(options), page_(options.width, options.height) {}

    RasterModel run(std::span<const std::uint8_t> bytes) {
        pclreader::TokenStream stream = pclreader::Tokenize(bytes);
        for (const pclreader::Error& error : stream.errors) fault(error.offset, "stream: " + error.message);
        for (const Token& token : stream.tokens) {
            if (token.kind == TokenKind::UniversalExit) {
                end_raster(token.offset);
                eject_if_marked();
                reset();
            } else if (token.kind == TokenKind::Control && token.text == "\f") {
                end_raster(token.offset);
                eject();
            } else if (token.kind == TokenKind::PclEscape) {
                escape(token);
            }
        }
        end_raster(bytes.size());
        eject_if_marked();
        result_.patterns = patterns_;
        return std::move(result_);
    }

private:
    void fault(std::size_t offset, std::string message) { result_.faults.push_back({offset, std::move(message)}); }

    void reset() {
        units_ = 300;
        raster_resolution_ = 75;
        cursor_x_ = cursor_y_ = 0;
        source_opaque_ = pattern_opaque_ = false;
        rop_ = 252;
        rect_width_ = rect_height_ = 0;
        fill_id_ = 0;
        current_type_ = 0;
        current_id_ = 0;
        reference_x_ = reference_y_ = 0;
        compression_ = 0;
        raster_width_.reset();
        raster_height_.reset();
        patterns_.clear();
    }

    void eject() {
        result_.pages.push_back(page_);
        page_ = MonoBitmap(options_.width, options_.height);
        marked_ = false;
    }

    void eject_if_marked() {
        if (marked_) eject();
    }

    // Rounds down, also below zero: at 600 dpi and 7200 units an inch, 100 units are 8.33 and give
    // 8, while -100 give -9.
    int to_dots(double units) const { return static_cast<int>(std::floor(units * options_.dpi / units_)); }

    void escape(const Token& token) {
        if (token.parameterized == 0) {
            if (token.command == 'E') {
                end_raster(token.offset);
                eject_if_marked();
                reset();
            }
            return;
        }
        // One escape can carry several parameters for the same family and group; they take effect
        // in the order sent.
        for (const PclParameter& p : token.parameters) parameter(token, p);
    }

    void parameter(const Token& token, const PclParameter& p) {
        const char family = token.parameterized;
        const char group = token.group;
        const char key = p.Key();
        const double value = p.value ? p.value->value : 0;
        const bool relative = p.value && !p.value->text.empty() && (p.value->text[0] == '+' || p.value->text[0] == '-');
        const int v = p.IntValue();
        if (family == '&' && group == 'u' && key == 'D') {
            if (v > 0) units_ = v;
        } else if (family == '*' && group == 't' && key == 'R') {
            raster_resolution_ = v;
        } else if (family == '*' && group == 'p') {
            if (key == 'X') cursor_x_ = relative ? cursor_x_ + to_dots(value) : to_dots(value);
            if (key == 'Y') cursor_y_ = relative ? cursor_y_ + to_dots(value) : to_dots(value);
            if (key == 'R') {
                reference_x_ = cursor_x_;
                reference_y_ = cursor_y_;
            }
        } else if (family == '*' && group == 'r') {
            raster_control(token, key, v);
        } else if (family == '*' && group == 'b') {
            raster_data(token, p, key, v);
        } else if (family == '*' && group == 'l' && key == 'O') {
            rop_ = v;
        } else if (family == '*' && group == 'v') {
            if (key == 'N') source_opaque_ = v == 1;
            if (key == 'O') pattern_opaque_ = v == 1;
            if (key == 'T') {
                current_type_ = v;
                current_id_ = fill_id_;
            }
        } else if (family == '*' && group == 'c') {
            rectangle(token, p, key, v);
        }
    }

    void raster_control(const Token& token, char key, int v) {
        switch (key) {
            case 'S':
                // Width and height are read when an image starts, so a change in the middle of one
                // applies from the next. They stay in force until reset().
                raster_width_ = v;
                break;
            case 'T':
                raster_height_ = v;
                break;
            case 'A':
                // Value 1 starts at the cursor; other values start at the left edge of the page.
                start_raster(token.offset, v == 1 ? cursor_x_ : 0);
                break;
            case 'B':
            case 'C':
                end_raster(token.offset);
                break;
            default:
                break;
        }
    }

    void start_raster(std::size_t offset, int x) {
        end_raster(offset);
        // The mismatch is only reported: rows are still placed at one dot a pixel.
        if (raster_resolution_ != options_.dpi) {
            fault(offset, "raster graphics at " + std::to_string(raster_resolution_) + " dpi on a " +
                              std::to_string(options_.dpi) + "-dpi page; scaling is not modelled");
        }
        in_raster_ = true;
        RasterImage image;
        image.offset = offset;
        image.x = x;
        image.y = cursor_y_;
        image.width = raster_width_;
        image.height = raster_height_;
        result_.images.push_back(image);
        // Without a set width the rows run to the right page edge: x = 100 on 5100 dots gives 5000
        // pixels and a seed of 625 bytes. A start beyond the edge gives an empty row instead of a
        // negative width.
        const int width = raster_width_ ? *raster_width_ : std::max(0, options_.width - x);
        seed_.assign(static_cast<std::size_t>((width + 7) / 8), 0);
        pixels_ = width;
    }

    // Does nothing when no image is open, so callers need not check. The cursor returns to the
    // image's left edge and stays below its last row.
    void end_raster(std::size_t) {
        if (!in_raster_) return;
        in_raster_ = false;
        result_.images.back().ended = true;
        cursor_x_ = result_.images.back().x;
    }

    void raster_data(const Token& token, const PclParameter& p, char key, int v) {
        if (key == 'M') {
            compression_ = v;
            return;
        }
        if (key != 'W' && key != 'Y') return;
        if (!in_raster_) start_raster(token.offset, 0);
        RasterImage& image = result_.images.back();
        if (key == 'Y') {
            // A y offset skips rows and empties the seed.
            std::fill(seed_.begin(), seed_.end(), 0);
            image.rows += v;
            cursor_y_ += v;
            return;
        }
        image.modes.push_back(compression_);
        std::optional<RowFault> row_fault;
        switch (compression_) {
            case 0:
                std::fill(seed_.begin(), seed_.end(), 0);
                std::copy_n(p.data.begin(), std::min(p.data.size(), seed_.size()), seed_.begin());
                break;
            case 2:
                row_fault = DecodePackBits(p.data, seed_);
                break;
            case 3:
                if (p.data.empty()) ++image.repeatedRows;
                row_fault = ApplyDeltaRow(p.data, seed_);
                break;
            default:
                fault(token.offset, "compression method " + std::to_string(compression_) + " is not modelled");
                return;
        }
        if (row_fault) fault(token.offset, "row " + std::to_string(image.rows) + ": " + row_fault->message);
        if (image.height && image.rows >= *image.height) {
            fault(token.offset, "a row beyond the raster height " + std::to_string(*image.height));
        }
        const UserPattern* current = current_type_ == 4 ? user_pattern(token.offset, current_id_) : nullptr;
        if (current_type_ != 4 || current != nullptr) {
            for (int i = 0; i < pixels_; ++i) {
                const bool bit = (seed_[static_cast<std::size_t>(i / 8)] >> (7 - i % 8) & 1) != 0;
                if (!bit && !source_opaque_) continue;
                const bool ink = texture_black(current_type_, current_id_, current, image.x + i, cursor_y_);
                if (!ink && !pattern_opaque_) continue;
                paint(image.x + i, cursor_y_, bit, ink);
            }
        }
        marked_ = true;
        ++image.rows;
        ++cursor_y_;
    }

    void rectangle(const Token& token, const PclParameter& p, char key, int v) {
        switch (key) {
            case 'A':
                rect_width_ = to_dots(v);
                break;
            case 'B':
                rect_height_ = to_dots(v);
                break;
            case 'G':
                // This id is used both to store the next pattern and to choose one for a fill, so
                // it must be sent before either.
                fill_id_ = v;
                break;
            case 'W':
                define_pattern(token.offset, p.data);
                break;
            case 'P':
                fill_rectangle(token.offset, v);
                break;
            default:
                break;
        }
    }

    void define_pattern(std::size_t offset, const std::vector<std::uint8_t>& data) {
        if (data.size() < 8) {
            fault(offset, "a pattern shorter than its header");
            return;
        }
        UserPattern pattern;
        pattern.format = data[0];
        pattern.height = data[4] << 8 | data[5];
        pattern.width = data[6] << 8 | data[7];
        std::size_t header = 8;
        if (pattern.format == 20) {
            if (data.size() < 12) {
                fault(offset, "a pattern with resolution shorter than its header");
                return;
            }
            pattern.xResolution = data[8] << 8 | data[9];
            pattern.yResolution = data[10] << 8 | data[11];
            header = 12;
            if (pattern.xResolution != options_.dpi || pattern.yResolution != options_.dpi) {
                fault(offset, "a pattern at another resolution; scaling is not modelled");
            }
        } else if (pattern.format != 0) {
            fault(offset, "pattern format " + std::to_string(pattern.format) + " is not modelled");
            return;
        }
        if (data[2] != 1) fault(offset, "a pattern of more than 1 bit a pixel");
        const std::size_t expected = header + static_cast<std::size_t>((pattern.width + 7) / 8) * pattern.height;
        if (pattern.width == 0 || pattern.height == 0 || data.size() != expected) {
            fault(offset, "pattern data of " + std::to_string(data.size()) + " bytes for " +
                              std::to_string(pattern.width) + " x " + std::to_string(pattern.height) + " pixels");
            return;
        }
        pattern.bits.assign(data.begin() + static_cast<std::ptrdiff_t>(header), data.end());
        patterns_[fill_id_] = std::move(pattern);
    }

    void fill_rectangle(std::size_t offset, int kind) {
        RectFill fill;
        fill.offset = offset;
        fill.x = cursor_x_;
        fill.y = cursor_y_;
        fill.width = rect_width_;
        fill.height = rect_height_;
        int type = kind;
        int id = fill_id_;
        if (kind == 5) {
            // The current pattern: black, white, shading, cross-hatch or
            // user pattern as ESC*v#T chose it, with the id of then.
            type = current_type_;
            id = current_id_;
        }
        fill.patternId = id;
        switch (type) {
            case 0:
                fill.fill = Fill::Black;
                break;
            case 1:
                fill.fill = Fill::White;
                break;
            case 2:
                fill.fill = Fill::Shading;
                break;
            case 3:
                fill.fill = Fill::CrossHatch;
                break;
            case 4:
                fill.fill = Fill::UserPattern;
                break;
            default:
                fault(offset, "fill type " + std::to_string(kind) + " is not a PCL fill");
                return;
        }
        result_.fills.push_back(fill);
        marked_ = true;
        const UserPattern* pattern = nullptr;
        if (fill.fill == Fill::UserPattern) {
            pattern = user_pattern(offset, id);
            if (pattern == nullptr) return;
        }
        // The rectangle is the source, all black; its fill is the pattern.
        // A white fill is opaque whatever the pattern transparency.
        for (int y = fill.y; y < fill.y + fill.height; ++y) {
            for (int x = fill.x; x < fill.x + fill.width; ++x) {
                const bool ink = texture_black(type, id, pattern, x, y);
                if (!ink && !pattern_opaque_ && type != 1) continue;
                paint(x, y, true, ink);
            }
        }
    }

    const UserPattern* user_pattern(std::size_t offset, int id) {
        auto it = patterns_.find(id);
        if (it == patterns_.end()) {
            fault(offset, "a fill with user pattern " + std::to_string(id) + ", which is not defined");
            return nullptr;
        }
        return &it->second;
    }

    // Whether the pattern of a fill type (as ESC*c#P numbers them) is black
    // at a page dot, the pattern anchored at the reference point.
    bool texture_black(int type, int id, const UserPattern* pattern, int x, int y) const {
        const int rx = x - reference_x_;
        const int ry = y - reference_y_;
        const auto wrap = [](int v, int n) { return (v % n + n) % n; };
        switch (type) {
            case 0:
                return true;
            case 1:
                return false;
            case 2: {
                // The model's own ordered dither of the percentage.
                static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                return kBayer[wrap(ry, 4)][wrap(rx, 4)] * 100 < std::clamp(id, 0, 100) * 16;
            }
            case 3: {
                // Lines of the model's own spacing: 16 dots at 300 dpi.
                const int width = std::max(1, options_.dpi / 300);
                const int period = 16 * width;
                const bool horizontal = wrap(ry, period) < width;
                const bool vertical = wrap(rx, period) < width;
                const bool rising = wrap(rx + ry, period) < width;
                const bool falling = wrap(rx - ry, period) < width;
                switch (id) {
                    case 1:
                        return horizontal;
                    case 2:
                        return vertical;
                    case 3:
                        return rising;
                    case 4:
                        return falling;
                    case 5:
                        return horizontal || vertical;
                    case 6:
                        return rising || falling;
                    default:
                        return false;
                }
            }
            case 4:
                return pattern != nullptr && pattern->Black(wrap(rx, pattern->width), wrap(ry, pattern->height));
            default:
                return false;
        }
    }

    // The logical operation on one dot, in PCL's terms: 1 is white for
    // pattern (texture), source and destination alike.
    void paint(int x, int y, bool source_black, bool texture_black) {
        const int index = (texture_black ? 0 : 4) | (source_black ? 0 : 2) | (page_.Black(x, y) ? 0 : 1);
        page_.Set(x, y, ((rop_ >> index) & 1) == 0);
    }

    const PageOptions options_;
    RasterModel result_;
    MonoBitmap page_;
    bool marked_ = false;

    int units_ = 300;
    int raster_resolution_ = 75;
    int cursor_x_ = 0;
    int cursor_y_ = 0;
    bool source_opaque_ = false;
    bool pattern_opaque_ = false;
    int rop_ = 252;
    int rect_width_ = 0;
    int rect_height_ = 0;
    int fill_id_ = 0;
    int current_type_ = 0;
    int current_id_ = 0;
    int reference_x_ = 0;
    int reference_y_ = 0;
    std::map<int, UserPattern> patterns_;

    bool in_raster_ = false;
    int compression_ = 0;
    std::optional<int> raster_width_;
    std::optional<int> raster_height_;
    // The last decoded row, which is both what gets painted and what the next delta row starts
    // from.
    std::vector<std::uint8_t> seed_;
    int pixels_ = 0;
};

}  // namespace

RasterModel ModelRaster(std::span<const std::uint8_t> bytes, const PageOptions& options) {
    return Model(options).run(bytes);
}

RasterModel ModelRaster(std::string_view bytes, const PageOptions& options) {
    return ModelRaster(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       options);
}

}  // namespace rastercheck
