#include "pclxl_page_model.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "pclxl/xl_wire.h"

namespace xlcheck {
namespace {

namespace at = vdra::pclxl::attr;
namespace ops = vdra::pclxl::op;
namespace en = vdra::pclxl::enums;

struct State {
    Paint brush;
    Paint pen;
    double penWidth = 1;
    std::uint8_t rop = 0xFC;
    bool evenOdd = true;
    ClipState clip;
    std::uint8_t colorSpace = en::ColorSpace::eRGB;
    std::vector<std::uint8_t> palette;
};

std::uint8_t GreyOfRgb(std::int64_t r, std::int64_t g, std::int64_t b) {
    return static_cast<std::uint8_t>((3 * r + 6 * g + b) / 10);
}

// A GrayLevel, NullBrush / NullPen, PatternSelectID or RGBColor attribute.
std::optional<Paint> PaintOf(const Operation& o, std::uint16_t nullId) {
    Paint paint;
    if (o.Get(nullId) != nullptr) {
        paint.kind = Paint::Kind::Null;
        return paint;
    }
    if (const Value* g = o.Get(at::GrayLevel)) {
        paint.kind = Paint::Kind::Grey;
        paint.grey = g->type == ElementType::Real32
                         ? static_cast<std::uint8_t>(std::clamp(g->Real(0), 0.0f, 1.0f) * 255.0f + 0.5f)
                         : static_cast<std::uint8_t>(g->Int(0));
        return paint;
    }
    if (const Value* id = o.Get(at::PatternSelectID)) {
        paint.kind = Paint::Kind::Pattern;
        paint.patternId = id->Int(0);
        return paint;
    }
    if (const Value* rgb = o.Get(at::RGBColor); rgb != nullptr && rgb->size() >= 3) {
        paint.kind = Paint::Kind::Grey;
        paint.grey = GreyOfRgb(rgb->Int(0), rgb->Int(1), rgb->Int(2));
        return paint;
    }
    return std::nullopt;
}

// The points after a path operator as data: NumberOfPoints of PointType.
std::vector<Point> DataPoints(const Operation& o, bool& ok) {
    std::vector<Point> points;
    ok = true;
    const Value* count = o.Get(at::NumberOfPoints);
    const Value* type = o.Get(at::PointType);
    if (count == nullptr || type == nullptr || !o.hasData) {
        ok = false;
        return points;
    }
    const auto n = static_cast<std::size_t>(count->Int(0));
    const std::int64_t t = type->Int(0);
    const std::size_t size = (t == en::PointType::eUByte || t == en::PointType::eSByte) ? 1 : 2;
    if (o.data.size() != n * 2 * size) {
        ok = false;
        return points;
    }
    auto read = [&](std::size_t i) -> double {
        const std::uint8_t* p = o.data.data() + i * size;
        switch (t) {
            case en::PointType::eUByte:
                return p[0];
            case en::PointType::eSByte:
                return static_cast<std::int8_t>(p[0]);
            case en::PointType::eUInt16:
                return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
            default:
                return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back(Point{read(2 * i), read(2 * i + 1)});
    }
    return points;
}

class Builder {
public:
    explicit Builder(PageModel& model) : model_(model) {}

    void Run(const Decoded& decoded) {
        for (std::size_t i = 0; i < decoded.operations.size(); ++i) {
            index_ = i;
            Step(decoded.operations[i]);
        }
        if (model_.pages == 0) {
            model_.pages = 1;
        }
    }

private:
    void Error(const Operation& o, const std::string& text) { model_.errors.push_back(Diagnostic{o.offset, text}); }

    State& gs() { return stack_.back(); }

    Subpath& Open() {
        if (path_.empty() || path_.back().closed) {
            path_.push_back(Subpath{{cursor_}, false});
        }
        return path_.back();
    }

    void MoveTo(Point p) {
        cursor_ = p;
        if (!path_.empty() && !path_.back().closed && path_.back().points.size() <= 1) {
            path_.back().points = {p};
        } else {
            path_.push_back(Subpath{{p}, false});
        }
    }

    void LineTo(Point p) {
        Open().points.push_back(p);
        cursor_ = p;
    }

    void CurveTo(Point c1, Point c2, Point e) {
        const Point s = cursor_;
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0;
            const double u = 1 - t;
            LineTo(Point{u * u * u * s.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                         u * u * u * s.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y});
        }
    }

    static Point PointOf(const Value* v) { return Point{v->Number(0), v->Number(1)}; }

    void Step(const Operation& o) {
        switch (o.op) {
            case ops::BeginPage:
                page_ = model_.pages++;
                stack_.assign(1, State{});
                path_.clear();
                cursor_ = Point{};
                break;
            case ops::PushGS:
                stack_.push_back(gs());
                break;
            case ops::PopGS:
                if (stack_.size() > 1) {
                    stack_.pop_back();
                }
                break;
            case ops::SetColorSpace:
                if (const Value* cs = o.Get(at::ColorSpace)) {
                    gs().colorSpace = static_cast<std::uint8_t>(cs->Int(0));
                }
                gs().palette =
                    o.Get(at::PaletteData) != nullptr ? o.Get(at::PaletteData)->Bytes() : std::vector<std::uint8_t>{};
                break;
            case ops::SetBrushSource:
                if (auto p = PaintOf(o, at::NullBrush)) {
                    gs().brush = Selected(*p);
                }
                break;
            case ops::SetPenSource:
                if (auto p = PaintOf(o, at::NullPen)) {
                    gs().pen = Selected(*p);
                }
                break;
            case ops::SetPenWidth:
                if (const Value* w = o.Get(at::PenWidth)) {
                    gs().penWidth = w->Number(0);
                }
                break;
            case ops::SetROP:
                if (const Value* r = o.Get(at::ROP3)) {
                    gs().rop = static_cast<std::uint8_t>(r->Int(0));
                }
                break;
            case ops::SetFillMode:
                if (const Value* m = o.Get(at::FillMode)) {
                    gs().evenOdd = m->Int(0) == en::ClipMode::eEvenOdd;
                }
                break;
            case ops::SetClipToPage:
                gs().clip = ClipState{};
                break;
            case ops::SetClipRectangle:
                if (const Value* b = o.Get(at::BoundingBox)) {
                    ClipState clip;
                    clip.kind = ClipState::Kind::Rectangle;
                    clip.box[0] = std::min(b->Int(0), b->Int(2));
                    clip.box[1] = std::min(b->Int(1), b->Int(3));
                    clip.box[2] = std::max(b->Int(0), b->Int(2));
                    clip.box[3] = std::max(b->Int(1), b->Int(3));
                    gs().clip = clip;
                }
                break;
            case ops::SetClipReplace: {
                ClipState clip;
                clip.kind = ClipState::Kind::Path;
                clip.path = path_;
                clip.evenOdd = gs().evenOdd;
                gs().clip = clip;
                break;
            }
            case ops::SetCursor:
                if (const Value* p = o.Get(at::Point)) {
                    MoveTo(PointOf(p));
                }
                break;
            case ops::SetCursorRel:
                if (const Value* p = o.Get(at::Point)) {
                    MoveTo(Point{cursor_.x + p->Number(0), cursor_.y + p->Number(1)});
                }
                break;
            case ops::NewPath:
                path_.clear();
                break;
            case ops::LinePath:
            case ops::LineRelPath: {
                const bool relative = o.op == ops::LineRelPath;
                if (const Value* e = o.Get(at::EndPoint)) {
                    Point p = PointOf(e);
                    LineTo(relative ? Point{cursor_.x + p.x, cursor_.y + p.y} : p);
                    break;
                }
                bool ok = false;
                for (const Point& p : DataPoints(o, ok)) {
                    LineTo(relative ? Point{cursor_.x + p.x, cursor_.y + p.y} : p);
                }
                if (!ok) {
                    Error(o, "line path without a readable point list");
                }
                break;
            }
            case ops::BezierPath: {
                const Value* c1 = o.Get(at::ControlPoint1);
                const Value* c2 = o.Get(at::ControlPoint2);
                const Value* e = o.Get(at::EndPoint);
                if (c1 != nullptr && c2 != nullptr && e != nullptr) {
                    CurveTo(PointOf(c1), PointOf(c2), PointOf(e));
                    break;
                }
                bool ok = false;
                std::vector<Point> points = DataPoints(o, ok);
                if (!ok || points.size() % 3 != 0) {
                    Error(o, "Bezier path without whole curves");
                    break;
                }
                for (std::size_t i = 0; i < points.size(); i += 3) {
                    CurveTo(points[i], points[i + 1], points[i + 2]);
                }
                break;
            }
            case ops::RectanglePath:
                if (const Value* b = o.Get(at::BoundingBox)) {
                    const double l = static_cast<double>(b->Int(0));
                    const double t = static_cast<double>(b->Int(1));
                    const double r = static_cast<double>(b->Int(2));
                    const double btm = static_cast<double>(b->Int(3));
                    path_.push_back(Subpath{{{l, t}, {r, t}, {r, btm}, {l, btm}}, true});
                    cursor_ = Point{l, t};
                }
                break;
            case ops::CloseSubPath:
                if (!path_.empty() && !path_.back().closed) {
                    path_.back().closed = true;
                    cursor_ = path_.back().points.front();
                }
                break;
            case ops::PaintPath: {
                ShapeMark mark = Shape(ShapeMark::Kind::Path);
                mark.subpaths = path_;
                model_.shapes.push_back(std::move(mark));
                break;
            }
            case ops::Rectangle:
                if (const Value* b = o.Get(at::BoundingBox)) {
                    ShapeMark mark = Shape(ShapeMark::Kind::Rectangle);
                    for (int k = 0; k < 4; ++k) {
                        mark.box[k] = b->Int(static_cast<std::size_t>(k));
                    }
                    model_.shapes.push_back(std::move(mark));
                }
                break;
            case ops::Text:
                model_.texts.push_back(TextMark{page_, index_, gs().brush, gs().rop, gs().clip});
                break;
            case ops::BeginImage:
            case ops::BeginRastPattern:
                Begin(o);
                break;
            case ops::ReadImage:
            case ops::ReadRastPattern:
                Read(o);
                break;
            case ops::EndImage:
                if (inImage_) {
                    model_.images.push_back(std::move(image_));
                    image_ = ImageMark{};
                }
                inImage_ = false;
                break;
            case ops::EndRastPattern:
                if (inPattern_) {
                    PatternMark pattern{patternId_, image_.destWidth, image_.destHeight, std::move(image_.pixels)};
                    model_.patterns[patternId_] = model_.definitions.size();
                    model_.definitions.push_back(std::move(pattern));
                    image_ = ImageMark{};
                }
                inPattern_ = false;
                break;
            default:
                break;
        }
    }

    // A pattern paint names the definition its id has at the selection.
    Paint Selected(Paint paint) {
        if (paint.kind == Paint::Kind::Pattern) {
            auto it = model_.patterns.find(paint.patternId);
            paint.definition = it != model_.patterns.end() ? static_cast<std::int64_t>(it->second) : -1;
        }
        return paint;
    }

    ShapeMark Shape(ShapeMark::Kind kind) {
        ShapeMark mark;
        mark.kind = kind;
        mark.page = page_;
        mark.operation = index_;
        mark.brush = gs().brush;
        mark.pen = gs().pen;
        mark.penWidth = gs().penWidth;
        mark.rop = gs().rop;
        mark.evenOdd = gs().evenOdd;
        mark.clip = gs().clip;
        return mark;
    }

    void Begin(const Operation& o) {
        image_ = ImageMark{};
        image_.page = page_;
        image_.operation = index_;
        image_.x = static_cast<std::int64_t>(std::floor(cursor_.x));
        image_.y = static_cast<std::int64_t>(std::floor(cursor_.y));
        auto number = [&](std::uint16_t id, std::int64_t fallback) {
            const Value* v = o.Get(id);
            return v != nullptr ? v->Int(0) : fallback;
        };
        image_.colorMapping = number(at::ColorMapping, 0);
        image_.colorDepth = number(at::ColorDepth, 0);
        image_.pixels.width = static_cast<std::size_t>(number(at::SourceWidth, 0));
        image_.pixels.height = static_cast<std::size_t>(number(at::SourceHeight, 0));
        if (const Value* d = o.Get(at::DestinationSize)) {
            image_.destWidth = static_cast<std::size_t>(d->Int(0));
            image_.destHeight = static_cast<std::size_t>(d->Int(1));
        }
        image_.pixels.grey.assign(image_.pixels.width * image_.pixels.height, 255);
        image_.palette = gs().palette;
        image_.brush = gs().brush;
        image_.rop = gs().rop;
        image_.clip = gs().clip;
        const bool indexed = image_.colorMapping == en::ColorMapping::eIndexedPixel;
        const std::size_t bits = image_.colorDepth == en::ColorDepth::e1Bit   ? 1
                                 : image_.colorDepth == en::ColorDepth::e4Bit ? 4
                                                                              : 8;
        components_ = !indexed && gs().colorSpace != en::ColorSpace::eGray ? 3 : 1;
        bits_ = bits;
        if (indexed && image_.palette.size() != (std::size_t{1} << bits)) {
            Error(o, "indexed " + std::to_string(bits) + "-bit data with a palette of " +
                         std::to_string(image_.palette.size()) + " entries");
        }
        if (o.op == ops::BeginRastPattern) {
            patternId_ = number(at::PatternDefineID, 0);
            inPattern_ = true;
        } else {
            inImage_ = true;
        }
    }

    void Read(const Operation& o) {
        if (!inImage_ && !inPattern_) {
            return;
        }
        const Value* start = o.Get(at::StartLine);
        const Value* lines = o.Get(at::BlockHeight);
        const Value* mode = o.Get(at::CompressMode);
        if (start == nullptr || lines == nullptr || mode == nullptr) {
            Error(o, "image block without its lines or compression");
            return;
        }
        image_.compressModes.push_back(mode->Int(0));
        std::vector<std::uint8_t> data;
        if (mode->Int(0) == en::CompressMode::eNoCompression) {
            data = o.data;
        } else if (mode->Int(0) == en::CompressMode::eRLECompression) {
            auto unpacked = UnpackRunLength(o.data);
            if (!unpacked) {
                Error(o, "run-length data ends inside a run");
                return;
            }
            data = std::move(*unpacked);
        } else {
            Error(o, "compression " + std::to_string(mode->Int(0)) + " is not read here");
            return;
        }
        std::size_t pad =
            o.Get(at::PadBytesMultiple) ? static_cast<std::size_t>(o.Get(at::PadBytesMultiple)->Int(0)) : 4;
        if (pad == 0) {
            pad = 1;
        }
        const std::size_t width = image_.pixels.width;
        std::size_t row = (width * bits_ * components_ + 7) / 8;
        row = (row + pad - 1) / pad * pad;
        const auto first = static_cast<std::size_t>(start->Int(0));
        const auto count = static_cast<std::size_t>(lines->Int(0));
        if (data.size() < row * count || first + count > image_.pixels.height) {
            Error(o, "image block shorter than its lines");
            return;
        }
        const bool indexed = image_.colorMapping == en::ColorMapping::eIndexedPixel;
        bool badIndex = false;
        for (std::size_t y = 0; y < count; ++y) {
            const std::uint8_t* in = data.data() + y * row;
            std::uint8_t* out = image_.pixels.grey.data() + (first + y) * width;
            for (std::size_t x = 0; x < width; ++x) {
                if (components_ == 3) {
                    out[x] = GreyOfRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
                    continue;
                }
                const std::size_t bit = x * bits_;
                const unsigned v = (in[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
                if (!indexed) {
                    // Direct grey of fewer than 8 bits spans the whole
                    // range: 1-bit 0/1 is 0/255, 4-bit 0..15 is 0..255.
                    out[x] = static_cast<std::uint8_t>(v * 255u / ((1u << bits_) - 1u));
                } else if (v < image_.palette.size()) {
                    out[x] = image_.palette[v];
                } else {
                    badIndex = true;
                }
            }
        }
        if (badIndex) {
            Error(o, "pixel index past the palette");
        }
    }

    PageModel& model_;
    std::vector<State> stack_{State{}};
    std::vector<Subpath> path_;
    Point cursor_{};
    std::size_t page_ = 0;
    std::size_t index_ = 0;
    ImageMark image_;
    bool inImage_ = false;
    bool inPattern_ = false;
    std::int64_t patternId_ = 0;
    std::size_t bits_ = 8;
    std::size_t components_ = 1;
};

// ---- Drawing ------------------------------------------------------------------------

// Bit i of a ROP3 is its result for pattern = bit 2, source = bit 1 and
// destination = bit 0 of i, applied to each bit of the grey levels.
std::uint8_t Rop3(std::uint8_t rop, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
    unsigned out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if ((rop >> i) & 1u) {
            const unsigned mp = (i & 4) ? p : static_cast<std::uint8_t>(~p);
            const unsigned ms = (i & 2) ? s : static_cast<std::uint8_t>(~s);
            const unsigned md = (i & 1) ? d : static_cast<std::uint8_t>(~d);
            out |= mp & ms & md;
        }
    }
    return static_cast<std::uint8_t>(out);
}

// Calls span(y, x0, x1) for the pixels [x0, x1) of row y whose centres lie
// inside the subpaths (each closed for the fill).
template <typename Span>
void ScanFill(const std::vector<Subpath>& subpaths, bool evenOdd, std::size_t width, std::size_t height, Span span) {
    double top = 1e300;
    double bottom = -1e300;
    for (const Subpath& s : subpaths) {
        for (const Point& p : s.points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    if (top > bottom) {
        return;
    }
    const auto y0 = static_cast<std::int64_t>(std::max(0.0, std::floor(top)));
    const auto y1 = static_cast<std::int64_t>(std::min(static_cast<double>(height), std::ceil(bottom) + 1));
    std::vector<std::pair<double, int>> crossings;
    for (std::int64_t y = y0; y < y1; ++y) {
        const double cy = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (const Subpath& s : subpaths) {
            const std::size_t n = s.points.size();
            for (std::size_t i = 0; i < n && n > 1; ++i) {
                const Point& a = s.points[i];
                const Point& b = s.points[(i + 1) % n];
                if ((a.y <= cy) != (b.y <= cy)) {
                    const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                    crossings.emplace_back(x, b.y > a.y ? 1 : -1);
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            const bool inside = evenOdd ? (i % 2 == 0) : winding != 0;
            if (!inside) {
                continue;
            }
            const double xa = crossings[i].first;
            const double xb = crossings[i + 1].first;
            auto from = static_cast<std::int64_t>(std::ceil(xa - 0.5));
            auto to = static_cast<std::int64_t>(std::ceil(xb - 0.5));
            from = std::max<std::int64_t>(from, 0);
            to = std::min<std::int64_t>(to, static_cast<std::int64_t>(width));
            if (from < to) {
                span(static_cast<std::size_t>(y), static_cast<std::size_t>(from), static_cast<std::size_t>(to));
            }
        }
    }
}

class Painter {
public:
    Painter(const PageModel& model, std::size_t width, std::size_t height) : model_(model) {
        page_.width = width;
        page_.height = height;
        page_.grey.assign(width * height, 255);
    }

    Raster Take() { return std::move(page_); }

    void Image(const ImageMark& m) {
        SetClip(m.clip);
        if (m.pixels.width == 0 || m.pixels.height == 0 || m.destWidth == 0 || m.destHeight == 0) {
            return;
        }
        for (std::size_t dy = 0; dy < m.destHeight; ++dy) {
            const std::int64_t y = m.y + static_cast<std::int64_t>(dy);
            if (y < 0 || y >= static_cast<std::int64_t>(page_.height)) {
                continue;
            }
            const std::size_t sy = dy * m.pixels.height / m.destHeight;
            for (std::size_t dx = 0; dx < m.destWidth; ++dx) {
                const std::int64_t x = m.x + static_cast<std::int64_t>(dx);
                if (x < 0 || x >= static_cast<std::int64_t>(page_.width)) {
                    continue;
                }
                const std::size_t sx = dx * m.pixels.width / m.destWidth;
                Plot(static_cast<std::size_t>(x), static_cast<std::size_t>(y), m.rop, m.brush, m.pixels.At(sx, sy),
                     true);
            }
        }
    }

    void Shape(const ShapeMark& m) {
        SetClip(m.clip);
        std::vector<Subpath> outline = m.subpaths;
        if (m.kind == ShapeMark::Kind::Rectangle) {
            const double l = static_cast<double>(std::min(m.box[0], m.box[2]));
            const double r = static_cast<double>(std::max(m.box[0], m.box[2]));
            const double t = static_cast<double>(std::min(m.box[1], m.box[3]));
            const double b = static_cast<double>(std::max(m.box[1], m.box[3]));
            outline = {Subpath{{{l, t}, {r, t}, {r, b}, {l, b}}, true}};
        }
        if (m.brush.kind != Paint::Kind::Null) {
            ScanFill(outline, m.evenOdd, page_.width, page_.height, [&](std::size_t y, std::size_t x0, std::size_t x1) {
                for (std::size_t x = x0; x < x1; ++x) {
                    Plot(x, y, m.rop, m.brush, 0, false);
                }
            });
        }
        if (m.pen.kind != Paint::Kind::Null) {
            for (const Subpath& s : outline) {
                const std::size_t n = s.points.size();
                if (n == 1) {
                    Line(s.points[0], s.points[0], m);
                }
                for (std::size_t i = 0; i + 1 < n; ++i) {
                    Line(s.points[i], s.points[i + 1], m);
                }
                if (s.closed && n > 1) {
                    Line(s.points[n - 1], s.points[0], m);
                }
            }
        }
    }

private:
    void SetClip(const ClipState& clip) {
        clip_ = &clip;
        if (clip.kind != ClipState::Kind::Path) {
            return;
        }
        mask_.assign(page_.width * page_.height, 0);
        ScanFill(clip.path, clip.evenOdd, page_.width, page_.height,
                 [&](std::size_t y, std::size_t x0, std::size_t x1) {
                     std::fill(mask_.begin() + static_cast<std::ptrdiff_t>(y * page_.width + x0),
                               mask_.begin() + static_cast<std::ptrdiff_t>(y * page_.width + x1), 1);
                 });
    }

    bool InClip(std::size_t x, std::size_t y) const {
        switch (clip_->kind) {
            case ClipState::Kind::Page:
                return true;
            case ClipState::Kind::Rectangle: {
                const auto sx = static_cast<std::int64_t>(x);
                const auto sy = static_cast<std::int64_t>(y);
                return sx >= clip_->box[0] && sx < clip_->box[2] && sy >= clip_->box[1] && sy < clip_->box[3];
            }
            case ClipState::Kind::Path:
                return mask_[y * page_.width + x] != 0;
        }
        return true;
    }

    std::uint8_t PaintAt(const Paint& paint, std::size_t x, std::size_t y) const {
        switch (paint.kind) {
            case Paint::Kind::Null:
                return 255;
            case Paint::Kind::Grey:
                return paint.grey;
            case Paint::Kind::Pattern: {
                if (paint.definition < 0 || static_cast<std::size_t>(paint.definition) >= model_.definitions.size()) {
                    return 0;
                }
                const PatternMark& p = model_.definitions[static_cast<std::size_t>(paint.definition)];
                if (p.destWidth == 0 || p.destHeight == 0 || p.pixels.width == 0 || p.pixels.height == 0) {
                    return 0;
                }
                const std::size_t px = (x % p.destWidth) * p.pixels.width / p.destWidth;
                const std::size_t py = (y % p.destHeight) * p.pixels.height / p.destHeight;
                return p.pixels.At(px, py);
            }
        }
        return 0;
    }

    // A fill's paint is both its pattern and its source; an image is the
    // source under the brush's pattern.
    void Plot(std::size_t x, std::size_t y, std::uint8_t rop, const Paint& paint, std::uint8_t source, bool image) {
        if (!InClip(x, y)) {
            return;
        }
        const std::uint8_t p = PaintAt(paint, x, y);
        std::uint8_t& d = page_.grey[y * page_.width + x];
        d = Rop3(rop, p, image ? source : p, d);
    }

    void Line(Point a, Point b, const ShapeMark& m) {
        auto x0 = static_cast<std::int64_t>(std::floor(a.x));
        auto y0 = static_cast<std::int64_t>(std::floor(a.y));
        const auto x1 = static_cast<std::int64_t>(std::floor(b.x));
        const auto y1 = static_cast<std::int64_t>(std::floor(b.y));
        const std::int64_t dx = std::llabs(x1 - x0);
        const std::int64_t dy = -std::llabs(y1 - y0);
        const std::int64_t sx = x0 < x1 ? 1 : -1;
        const std::int64_t sy = y0 < y1 ? 1 : -1;
        std::int64_t err = dx + dy;
        for (;;) {
            if (x0 >= 0 && y0 >= 0 && x0 < static_cast<std::int64_t>(page_.width) &&
                y0 < static_cast<std::int64_t>(page_.height)) {
                Plot(static_cast<std::size_t>(x0), static_cast<std::size_t>(y0), m.rop, m.pen, 0, false);
            }
            if (x0 == x1 && y0 == y1) {
                break;
            }
            const std::int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    const PageModel& model_;
    Raster page_;
    const ClipState* clip_ = nullptr;
    std::vector<std::uint8_t> mask_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> UnpackRunLength(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::uint8_t control = data[i++];
        if (control < 128) {
            const std::size_t n = std::size_t{control} + 1;
            if (data.size() - i < n) {
                return std::nullopt;
            }
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + n));
            i += n;
        } else if (control > 128) {
            if (i >= data.size()) {
                return std::nullopt;
            }
            out.insert(out.end(), 257 - std::size_t{control}, data[i++]);
        }
    }
    return out;
}

std::string PageModel::Report() const {
    std::ostringstream out;
    for (const Diagnostic& d : errors) {
        out << "offset " << d.offset << ": " << d.message << "\n";
    }
    return out.str();
}

PageModel BuildPageModel(const Decoded& decoded) {
    PageModel model;
    Builder(model).Run(decoded);
    return model;
}

Raster RenderPage(const PageModel& model, std::size_t page, std::size_t width, std::size_t height) {
    Painter painter(model, width, height);
    std::size_t i = 0;
    std::size_t j = 0;
    // Images and shapes in the order the stream drew them.
    while (i < model.images.size() || j < model.shapes.size()) {
        const bool image = j >= model.shapes.size() ||
                           (i < model.images.size() && model.images[i].operation < model.shapes[j].operation);
        if (image) {
            if (model.images[i].page == page) {
                painter.Image(model.images[i]);
            }
            ++i;
        } else {
            if (model.shapes[j].page == page) {
                painter.Shape(model.shapes[j]);
            }
            ++j;
        }
    }
    return painter.Take();
}

}  // namespace xlcheck
