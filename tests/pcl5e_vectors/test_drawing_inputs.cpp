// The drawing entry points under outside input: every size, rectangle,
// point and count the engine hands over is fed at its extremes and at
// random, in vector and in raster mode. No call may crash, read or write out
// of bounds, hit undefined behaviour or hang (the sanitizer build sees to
// the first three, the test's run time to the last); each answers TRUE or
// FALSE, and what a call that answered TRUE wrote still reads as well-formed
// PCL and HP-GL/2. The random cases come from a fixed seed; the pinned ones
// hold the inputs of each fault found, so that it stays caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pcl_tokenizer.h"
#include "vector_fixture.h"

namespace {

using vectors::VectorTest;

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

// ---- What one case hands the driver ---------------------------------------------

enum class Entry {
    BitBlt,
    StretchBlt,
    CopyBits,          // to the device from a bitmap
    CopyBitsReadBack,  // to a bitmap from the device
    StrokePath,
    FillPath,
    StrokeAndFillPath,
    LineTo,
    RealizeBrush,
    DitherColor,
};

const char* EntryName(Entry e) {
    switch (e) {
        case Entry::BitBlt:
            return "DrvBitBlt";
        case Entry::StretchBlt:
            return "DrvStretchBlt";
        case Entry::CopyBits:
            return "DrvCopyBits";
        case Entry::CopyBitsReadBack:
            return "DrvCopyBits (read back)";
        case Entry::StrokePath:
            return "DrvStrokePath";
        case Entry::FillPath:
            return "DrvFillPath";
        case Entry::StrokeAndFillPath:
            return "DrvStrokeAndFillPath";
        case Entry::LineTo:
            return "DrvLineTo";
        case Entry::RealizeBrush:
            return "DrvRealizeBrush";
        case Entry::DitherColor:
            return "DrvDitherColor";
    }
    return "?";
}

enum class XlateKind { None, Trivial, Swap, Table };

// An engine bitmap, or a record of one that claims no pixels (a side of 0,
// which the stand-in does not make) over a small block.
struct BitmapInput {
    bool present = false;
    bool device = false;  // the device surface itself
    bool fake = false;
    SIZEL size{1, 1};
    ULONG format = BMF_24BPP;
    bool topDown = false;
    XlateKind xlate = XlateKind::None;
    ULONG fill = 0;  // seed of the pixel contents
};

enum class ClipKind { None, Trivial, Rect, Complex };

struct ClipInput {
    ClipKind kind = ClipKind::None;
    RECTL bounds{};
    std::vector<RECTL> rects;
    ULONG batch = 0;
};

enum class BrushKind { None, Solid, Hatch, Pattern };

struct BrushInput {
    BrushKind kind = BrushKind::Solid;
    ULONG color = 0;
    ULONG hatch = 0;
    SIZEL patternSize{8, 8};
    ULONG patternFormat = BMF_1BPP;
};

struct LineInput {
    bool present = false;
    FLONG fl = 0;
    bool floatWidth = false;
    LONG width = 1;
    FLOATL widthE = 1.0f;
    FLOATL miter = 10.0f;
    ULONG join = 0;
    ULONG cap = 0;
    std::vector<LONG> style;
    ULONG cstyle = 0;        // as handed over; the array holds style
    bool nullStyle = false;  // pstyle NULL whatever cstyle says
};

struct Case {
    std::string name{};
    Entry entry = Entry::BitBlt;
    bool raster = false;
    LONG band = 0;        // raster mode: the band's top on the page
    bool render = false;  // the engine's fallbacks draw
    BOOL fallbackResult = TRUE;
    bool hasTarget = true;
    RECTL target{};
    bool hasSource = true;
    RECTL source{};  // DrvStretchBlt
    bool hasPoint = true;
    POINTL point{};  // the source point
    POINTL brushOrigin{};
    BitmapInput bitmap{};
    BitmapInput mask{};
    ClipInput clip{};
    BrushInput brush{};
    BrushInput fillBrush{};
    ULONG rop = 0xCCCC;  // ROP4, or the mix of the path and line calls
    FLONG options = 0;
    bool hasPath = true;
    standin::PathObjectConfig path{};
    LineInput line{};
    bool hasXform = false;
    XFORML xform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    LONG x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ULONG hatch = HS_DDI_MAX;  // DrvRealizeBrush's iHatch
    ULONG mode = 0;            // DrvStretchBlt's iMode, DrvDitherColor's iMode
    int expected = -1;         // the answer a pinned case must give; -1 either
};

std::string Describe(const RECTL& r) {
    return std::string("{") + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + "}";
}

std::string Describe(const POINTL& p) {
    return std::string("(") + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string Describe(const Case& c) {
    std::string s = c.name + ": " + EntryName(c.entry) +
                    (c.raster ? std::string(" raster band ") + std::to_string(c.band) : "") +
                    (c.render ? " render" : "") + " target " + (c.hasTarget ? Describe(c.target) : "none") +
                    " source " + Describe(c.source) + " point " + Describe(c.point) + " rop " + std::to_string(c.rop);
    if (c.bitmap.present) {
        s += std::string(" bitmap ") + std::to_string(c.bitmap.size.cx) + "x" + std::to_string(c.bitmap.size.cy) +
             " format " + std::to_string(c.bitmap.format) + (c.bitmap.topDown ? " top-down" : "") +
             (c.bitmap.fake ? " fake" : "");
    }
    s += std::string(" brush ") + std::to_string(static_cast<int>(c.brush.kind)) + " fill " +
         std::to_string(static_cast<int>(c.fillBrush.kind));
    s += std::string(" clip ") + std::to_string(static_cast<int>(c.clip.kind)) + " " + Describe(c.clip.bounds);
    for (const RECTL& r : c.clip.rects) {
        s += std::string(" ") + Describe(r);
    }
    return s;
}

// ---- A fixed-seed generator -----------------------------------------------------
// splitmix64, and ranges taken from it by hand: the standard distributions
// differ between libraries, and the cases must be the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 ... n - 1.
    ULONG Below(ULONG n) { return n == 0 ? 0 : static_cast<ULONG>(Next() % n); }
    // lo ... hi.
    LONG Between(LONG lo, LONG hi) {
        const auto span = static_cast<std::uint64_t>(std::int64_t{hi} - lo) + 1;
        return static_cast<LONG>(lo + static_cast<std::int64_t>(Next() % span));
    }
    bool Chance(ULONG percent) { return Below(100) < percent; }
    LONG Any() { return static_cast<LONG>(static_cast<std::uint32_t>(Next())); }

    // A coordinate: mostly on or near the page, often at a limit.
    LONG Coordinate() {
        static constexpr LONG kEdges[] = {kMin,       kMin + 1, kMax,   kMax - 1, 0,       -1,         1,
                                          32767,      32768,    -32767, -32768,   1 << 30, -(1 << 30), (1 << 27),
                                          -(1 << 27), 1100,     1099,   5100,     6600,    kMax / 2,   kMin / 2};
        switch (Below(6)) {
            case 0:
                return kEdges[Below(sizeof(kEdges) / sizeof(kEdges[0]))];
            case 1:
                return Any();
            case 2:
                return Between(-40000, 40000);
            default:
                return Between(-50, 1300);
        }
    }

    // A rectangle: on the page, inverted, empty, or anything.
    RECTL Rect() {
        switch (Below(6)) {
            case 0: {  // small and well-ordered
                const LONG x = Between(-20, 1200);
                const LONG y = Between(-20, 1200);
                return RECTL{x, y, x + Between(1, 80), y + Between(1, 60)};
            }
            case 1: {  // inverted
                const LONG x = Between(0, 1000);
                const LONG y = Between(0, 1000);
                return RECTL{x + Between(1, 50), y + Between(1, 50), x, y};
            }
            case 2: {  // empty
                const LONG x = Coordinate();
                const LONG y = Coordinate();
                return Chance(50) ? RECTL{x, y, x, Coordinate()} : RECTL{x, y, Coordinate(), y};
            }
            case 3:  // the widest there is
                return Chance(50) ? RECTL{kMin, kMin, kMax, kMax} : RECTL{kMax, kMax, kMin, kMin};
            default:
                return RECTL{Coordinate(), Coordinate(), Coordinate(), Coordinate()};
        }
    }

    // A non-empty, well-ordered rectangle anywhere.
    RECTL OrderedRect() {
        for (;;) {
            RECTL r = Rect();
            if (r.left > r.right) std::swap(r.left, r.right);
            if (r.top > r.bottom) std::swap(r.top, r.bottom);
            if (r.left < r.right && r.top < r.bottom) {
                return r;
            }
        }
    }

    POINTL Point() { return POINTL{Coordinate(), Coordinate()}; }

    FIX Fix() {
        switch (Below(5)) {
            case 0:
                return Chance(50) ? kMin : kMax;
            case 1:
                return Any();
            case 2:
                return Between(-(1 << 27), 1 << 27) * 16;
            default:
                return Between(-50, 1300) * 16 + Between(0, 15);
        }
    }

    POINTFIX FixPoint() { return POINTFIX{Fix(), Fix()}; }

private:
    std::uint64_t state_;
};

const FLOATL kInfinity = std::numeric_limits<FLOATL>::infinity();
const FLOATL kNaN = std::numeric_limits<FLOATL>::quiet_NaN();

constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

BitmapInput RandomBitmap(Random& rnd) {
    BitmapInput b;
    b.present = true;
    b.format = kFormats[rnd.Below(6)];
    b.topDown = rnd.Chance(50);
    b.fill = static_cast<ULONG>(rnd.Next());
    switch (rnd.Below(10)) {
        case 0:
            b.size = SIZEL{1, 100000};
            break;
        case 1:
            b.size = SIZEL{100000, 1};
            break;
        case 2:
            // No pixels: a side of 0, or a format of none (BMF_4RLE, BMF_8RLE).
            b.fake = true;
            if (rnd.Chance(70)) {
                b.size = rnd.Chance(50) ? SIZEL{0, rnd.Between(0, 50)} : SIZEL{rnd.Between(0, 50), 0};
            } else {
                b.size = SIZEL{rnd.Between(1, 50), rnd.Between(1, 50)};
                b.format = rnd.Chance(50) ? 7 : 8;
            }
            break;
        case 3:
            b.size = SIZEL{rnd.Between(1, 3), rnd.Between(1, 3)};
            break;
        default:
            b.size = SIZEL{rnd.Between(1, 70), rnd.Between(1, 70)};
            break;
    }
    const ULONG bpp = standin::BitsPerPixel(b.format);
    if (bpp <= 8) {
        b.xlate = rnd.Chance(80) ? XlateKind::Table : XlateKind::None;
    } else if (bpp == 16) {
        b.xlate = rnd.Chance(50) ? XlateKind::Trivial : XlateKind::None;
    } else {
        static constexpr XlateKind kDirect[] = {XlateKind::Swap, XlateKind::Swap, XlateKind::Trivial, XlateKind::None,
                                                XlateKind::Table};
        b.xlate = kDirect[rnd.Below(5)];
    }
    return b;
}

ClipInput RandomClip(Random& rnd) {
    ClipInput c;
    switch (rnd.Below(5)) {
        case 0:
            c.kind = ClipKind::None;
            break;
        case 1:
            c.kind = ClipKind::Trivial;
            c.bounds = rnd.Chance(50) ? RECTL{0, 0, 5100, 6600} : rnd.Rect();
            break;
        case 2:
            c.kind = ClipKind::Rect;
            c.bounds = rnd.OrderedRect();
            break;
        default: {
            c.kind = ClipKind::Complex;
            // Disjoint: each in rows of its own (rows are half open, so two
            // may share an edge). Rows of no height hold none.
            const ULONG n = rnd.Below(5);
            std::vector<LONG> ys;
            for (ULONG i = 0; i < 2 * n; ++i) {
                ys.push_back(rnd.Coordinate());
            }
            std::sort(ys.begin(), ys.end());
            for (ULONG i = 0; i + 1 < ys.size(); i += 2) {
                if (ys[i] == ys[i + 1]) {
                    continue;
                }
                LONG a = rnd.Coordinate();
                LONG b = rnd.Coordinate();
                if (a > b) std::swap(a, b);
                if (a == b) {
                    continue;
                }
                c.rects.push_back(RECTL{a, ys[i], b, ys[i + 1]});
            }
            c.batch = rnd.Below(3);
            break;
        }
    }
    return c;
}

BrushInput RandomBrush(Random& rnd) {
    BrushInput b;
    static constexpr ULONG kColors[] = {0x000000, 0xFFFFFF, 0x808080, 0x123456, 0xFF000000, 0x00FFFFFF};
    switch (rnd.Below(6)) {
        case 0:
            b.kind = BrushKind::None;
            break;
        case 1:
        case 2:
            b.kind = BrushKind::Solid;
            b.color = rnd.Chance(50) ? kColors[rnd.Below(6)] : static_cast<ULONG>(rnd.Next()) & 0xFFFFFF;
            break;
        case 3:
            b.kind = BrushKind::Hatch;
            b.hatch = rnd.Below(HS_DDI_MAX);
            break;
        default:
            b.kind = BrushKind::Pattern;
            b.patternFormat = kFormats[rnd.Below(6)];
            b.patternSize = rnd.Chance(20) ? SIZEL{rnd.Between(1, 300), rnd.Between(1, 3)}
                                           : SIZEL{rnd.Between(1, 16), rnd.Between(1, 16)};
            break;
    }
    return b;
}

standin::PathObjectConfig RandomPath(Random& rnd) {
    standin::PathObjectConfig config;
    const ULONG subpaths = rnd.Below(4);
    for (ULONG s = 0; s < subpaths; ++s) {
        standin::SubpathConfig sub;
        sub.start = rnd.FixPoint();
        const ULONG runs = rnd.Below(4);
        for (ULONG r = 0; r < runs; ++r) {
            standin::PathPart piece;
            piece.bezier = rnd.Chance(40);
            const ULONG points = piece.bezier ? 3 * (1 + rnd.Below(2)) : 1 + rnd.Below(4);
            for (ULONG i = 0; i < points; ++i) {
                piece.points.push_back(rnd.FixPoint());
            }
            sub.parts.push_back(std::move(piece));
        }
        sub.closed = rnd.Chance(50);
        sub.resetStyle = rnd.Chance(20);
        config.subpaths.push_back(std::move(sub));
    }
    config.batchPoints = rnd.Below(4);
    return config;
}

LineInput RandomLine(Random& rnd) {
    LineInput l;
    if (rnd.Chance(15)) {
        return l;
    }
    l.present = true;
    static constexpr FLONG kFlags[] = {0, LA_STYLED, LA_ALTERNATE, LA_GEOMETRIC, LA_STARTGAP, LA_STYLED | LA_GEOMETRIC};
    l.fl = rnd.Chance(90) ? kFlags[rnd.Below(6)] : static_cast<FLONG>(rnd.Next());
    static constexpr LONG kWidths[] = {1, 1, 3, 2, 0, -1, kMax, kMin, 1 << 30};
    l.width = rnd.Chance(80) ? kWidths[rnd.Below(9)] : rnd.Any();
    static const FLOATL kFloats[] = {1.0f, 10.0f, 0.0f, -5.0f, 1e30f, -1e30f, 65536.0f, kInfinity, kNaN};
    l.floatWidth = (l.fl & LA_GEOMETRIC) != 0;
    l.widthE = kFloats[rnd.Below(9)];
    l.miter = kFloats[rnd.Below(9)];
    l.join = rnd.Below(4);
    l.cap = rnd.Below(4);
    ULONG entries = 0;
    switch (rnd.Below(5)) {
        case 0:
            entries = 0;
            break;
        case 1:
            entries = 1000;
            break;
        case 2:
            entries = 20 + rnd.Below(3);
            break;
        default:
            entries = rnd.Below(6);
            break;
    }
    for (ULONG i = 0; i < entries; ++i) {
        static constexpr LONG kEntries[] = {1, 2, 3, 0, -1, kMax, kMin, 100};
        l.style.push_back(rnd.Chance(70) ? kEntries[rnd.Below(8)] : rnd.Any());
    }
    l.cstyle = entries;
    l.nullStyle = entries > 0 && rnd.Chance(10);
    if (l.nullStyle) {
        l.style.clear();
    }
    return l;
}

ULONG RandomRop4(Random& rnd) {
    const ULONG rop3 = rnd.Below(256);
    if (rnd.Chance(85)) {
        return rop3 | (rop3 << 8);
    }
    return rnd.Chance(50) ? (rop3 | (rnd.Below(256) << 8)) : static_cast<ULONG>(rnd.Next());
}

ULONG RandomMix(Random& rnd) {
    return rnd.Chance(80) ? (rnd.Below(17) | (rnd.Below(17) << 8)) : static_cast<ULONG>(rnd.Next());
}

Case RandomCase(Random& rnd, bool raster, LONG bands, int index) {
    Case c;
    c.name = "random " + std::to_string(index);
    c.raster = raster;
    c.band = raster ? static_cast<LONG>(rnd.Below(static_cast<ULONG>(bands))) * vdra::BAND_HEIGHT : 0;
    static constexpr Entry kEntries[] = {
        Entry::BitBlt,       Entry::BitBlt,      Entry::BitBlt,           Entry::StretchBlt,        Entry::StretchBlt,
        Entry::CopyBits,     Entry::CopyBits,    Entry::StrokePath,       Entry::StrokePath,        Entry::FillPath,
        Entry::FillPath,     Entry::LineTo,      Entry::LineTo,           Entry::StrokeAndFillPath, Entry::RealizeBrush,
        Entry::RealizeBrush, Entry::DitherColor, Entry::CopyBitsReadBack,
    };
    c.entry = kEntries[rnd.Below(sizeof(kEntries) / sizeof(kEntries[0]))];
    c.hasTarget = rnd.Chance(97);
    c.target = rnd.Rect();
    c.hasSource = rnd.Chance(97);
    c.source = rnd.Chance(30) ? RECTL{0, 0, rnd.Between(1, 70), rnd.Between(1, 70)} : rnd.Rect();
    c.hasPoint = rnd.Chance(90);
    c.point = rnd.Chance(40) ? POINTL{rnd.Between(-5, 40), rnd.Between(-5, 40)} : rnd.Point();
    c.brushOrigin = rnd.Point();
    c.bitmap = RandomBitmap(rnd);
    if (rnd.Chance(5)) {
        c.bitmap.present = false;
    } else if (rnd.Chance(5)) {
        c.bitmap.device = true;
    }
    if (rnd.Chance(5)) {
        c.mask = BitmapInput{true, false, false, SIZEL{rnd.Between(1, 40), rnd.Between(1, 40)}, BMF_1BPP};
    }
    c.clip = RandomClip(rnd);
    c.brush = RandomBrush(rnd);
    c.fillBrush = RandomBrush(rnd);
    c.rop = c.entry == Entry::BitBlt ? RandomRop4(rnd) : RandomMix(rnd);
    c.options = rnd.Chance(80) ? (rnd.Chance(50) ? FP_WINDINGMODE : 0) : static_cast<FLONG>(rnd.Next());
    c.hasPath = rnd.Chance(95);
    c.path = RandomPath(rnd);
    c.line = RandomLine(rnd);
    c.hasXform = rnd.Chance(30);
    if (c.hasXform) {
        static const FLOATL kScales[] = {1.0f, 2.0f, -3.0f, 0.0f, 1e30f, kNaN};
        c.xform = XFORML{kScales[rnd.Below(6)], 0.0f, 0.0f, kScales[rnd.Below(6)], 0.0f, 0.0f};
    }
    c.x1 = rnd.Coordinate();
    c.y1 = rnd.Coordinate();
    c.x2 = rnd.Coordinate();
    c.y2 = rnd.Coordinate();
    c.hatch = rnd.Chance(50) ? rnd.Below(HS_DDI_MAX + 1) : static_cast<ULONG>(rnd.Next());
    c.mode = rnd.Chance(70) ? rnd.Below(5) : static_cast<ULONG>(rnd.Next());
    c.fallbackResult = rnd.Chance(85) ? TRUE : FALSE;
    // A share of the copies with real pixels: a small target on the page
    // from a point of the bitmap.
    const bool copies = c.entry == Entry::BitBlt || c.entry == Entry::StretchBlt || c.entry == Entry::CopyBits;
    if (copies && rnd.Chance(35)) {
        const LONG x = rnd.Between(-10, 1200);
        const LONG y = rnd.Between(-10, 1200);
        c.target = RECTL{x, y, x + rnd.Between(1, 80), y + rnd.Between(1, 60)};
        c.point = POINTL{rnd.Between(0, std::max<LONG>(0, c.bitmap.size.cx - 1)),
                         rnd.Between(0, std::max<LONG>(0, c.bitmap.size.cy - 1))};
        c.source = RECTL{c.point.x, c.point.y, c.point.x + rnd.Between(1, 90), c.point.y + rnd.Between(1, 90)};
        // Or from anywhere at all.
        if (rnd.Chance(35)) {
            c.point = rnd.Point();
            c.source = rnd.Rect();
        }
    }
    // Band strokes take cosmetic lines, solid or styled.
    if (raster && c.entry == Entry::StrokePath && c.line.present && rnd.Chance(70)) {
        c.line.fl = rnd.Chance(50) ? 0 : LA_STYLED;
    }
    // A band line costs a PCL rectangle per dot inside its box: most band
    // strokes get a small one.
    if (raster && c.entry == Entry::StrokePath && rnd.Chance(80)) {
        const LONG x = rnd.Between(-10, 5000);
        const LONG y = rnd.Between(-10, 1090);
        c.clip = ClipInput{ClipKind::Rect, RECTL{x, y, x + rnd.Between(1, 100), y + rnd.Between(1, 100)}, {}, 0};
    }
    // The engine's own drawing costs a pixel loop over what it draws: only
    // over a small clip.
    if (rnd.Chance(12)) {
        c.render = true;
        const LONG x = rnd.Between(0, 1000);
        const LONG y = rnd.Between(0, 1000);
        c.clip = ClipInput{ClipKind::Rect, RECTL{x, y, x + rnd.Between(1, 24), y + rnd.Between(1, 24)}, {}, 0};
    }
    return c;
}

// ---- Running a case --------------------------------------------------------------

class DrawingInputsTest : public VectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        raster_ = GetParam();
        VectorTest::SetUp();
        if (raster_) {
            pdev_->StateCache.bInHPGL2 = 0;
        }
    }

    // What the call wrote, without copying what came before (the fixture's
    // Written copies the whole job, which grows with every case).
    std::string FreshBytes() {
        vdra::pcl5e::FlushOutput(pdev_);
        const std::vector<std::uint8_t>& all = standin::JobBytes(job_);
        std::string fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    LONG Bands() const { return static_cast<LONG>((pdev_->ulVertRes + vdra::BAND_HEIGHT - 1) / vdra::BAND_HEIGHT); }

    // The objects of one case, deleted when it is done.
    struct Objects {
        std::vector<SURFOBJ*> bitmaps;
        std::vector<XLATEOBJ*> xlates;
        std::vector<BRUSHOBJ*> brushes;
        std::vector<CLIPOBJ*> clips;
        std::vector<PATHOBJ*> paths;
        std::vector<XFORMOBJ*> xforms;
        std::vector<std::unique_ptr<SURFOBJ>> fakes;
        std::vector<std::unique_ptr<BYTE[]>> blocks;

        ~Objects() {
            for (BRUSHOBJ* p : brushes) EXPECT_TRUE(standin::DeleteBrushObject(p));
            for (CLIPOBJ* p : clips) EXPECT_TRUE(standin::DeleteClipObject(p));
            for (PATHOBJ* p : paths) EXPECT_TRUE(standin::DeletePathObject(p));
            for (XFORMOBJ* p : xforms) EXPECT_TRUE(standin::DeleteXformObject(p));
            for (XLATEOBJ* p : xlates) EXPECT_TRUE(standin::DeleteXlateObject(p));
            for (SURFOBJ* p : bitmaps) EXPECT_TRUE(standin::DeleteBitmap(p));
        }
    };

    // What the stand-in made, kept for deleting; it makes all a case asks.
    template <typename T>
    static T* Keep(std::vector<T*>& kept, T* made) {
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            kept.push_back(made);
        }
        return made;
    }

    XLATEOBJ* MakeXlate(Objects& o, XlateKind kind, ULONG format, ULONG seed) {
        standin::XlateConfig config;
        switch (kind) {
            case XlateKind::None:
                return nullptr;
            case XlateKind::Trivial:
                config.flXlate = XO_TRIVIAL;
                break;
            case XlateKind::Swap:
                config.flXlate = 0;
                config.iSrcType = PAL_BGR;
                break;
            case XlateKind::Table: {
                config.flXlate = XO_TABLE;
                config.iSrcType = PAL_INDEXED;
                const ULONG bpp = standin::BitsPerPixel(format);
                // Sometimes shorter than the format's colours.
                const ULONG entries = bpp <= 8 ? (1u << bpp) - (seed % 2) : 2;
                for (ULONG i = 0; i < entries; ++i) {
                    config.table.push_back((seed * 2654435761u + i * 40503u) & 0xFFFFFF);
                }
                config.sourcePalette = config.table;
                break;
            }
        }
        return Keep(o.xlates, standin::CreateXlateObject(config));
    }

    SURFOBJ* MakeBitmap(Objects& o, const BitmapInput& wanted) {
        if (!wanted.present) {
            return nullptr;
        }
        if (wanted.device) {
            return pso_;
        }
        if (wanted.fake) {
            // A record of no pixels over a block of its own, which no read
            // may leave.
            auto block = std::make_unique<BYTE[]>(16);
            auto so = std::make_unique<SURFOBJ>();
            so->sizlBitmap = wanted.size;
            so->iBitmapFormat = wanted.format;
            so->iType = STYPE_BITMAP;
            so->fjBitmap = wanted.topDown ? BMF_TOPDOWN : 0;
            so->pvBits = block.get();
            so->pvScan0 = block.get();
            so->lDelta = 0;
            so->cjBits = 0;
            SURFOBJ* pso = so.get();
            o.blocks.push_back(std::move(block));
            o.fakes.push_back(std::move(so));
            return pso;
        }
        SURFOBJ* pso = Keep(o.bitmaps, standin::CreateBitmap(wanted.size, wanted.format, wanted.topDown));
        if (pso == nullptr) {
            return nullptr;
        }
        // Rows of a pattern of the seed: bands of ink and paper.
        auto* bits = static_cast<BYTE*>(pso->pvBits);
        const ULONG n = pso->cjBits;
        std::uint32_t v = wanted.fill | 1u;
        for (ULONG i = 0; i < n; i += 64) {
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            std::memset(bits + i, static_cast<int>(v & 0xFF), std::min<ULONG>(64, n - i));
        }
        return pso;
    }

    BRUSHOBJ* MakeBrush(Objects& o, const BrushInput& wanted, ULONG seed) {
        standin::BrushConfig config;
        config.target = pso_;
        switch (wanted.kind) {
            case BrushKind::None:
                return nullptr;
            case BrushKind::Solid:
                config.iSolidColor = wanted.color;
                break;
            case BrushKind::Hatch:
                config.iHatch = wanted.hatch;
                break;
            case BrushKind::Pattern: {
                BitmapInput bits;
                bits.present = true;
                bits.size = wanted.patternSize;
                bits.format = wanted.patternFormat;
                bits.fill = seed;
                config.iHatch = HS_DDI_MAX;
                config.pattern = MakeBitmap(o, bits);
                config.xlate =
                    MakeXlate(o, standin::BitsPerPixel(wanted.patternFormat) <= 8 ? XlateKind::Table : XlateKind::Swap,
                              wanted.patternFormat, seed);
                break;
            }
        }
        return Keep(o.brushes, standin::CreateBrushObject(config));
    }

    CLIPOBJ* MakeClip(Objects& o, const ClipInput& wanted) {
        standin::ClipConfig config;
        switch (wanted.kind) {
            case ClipKind::None:
                return nullptr;
            case ClipKind::Trivial:
                config.iDComplexity = DC_TRIVIAL;
                break;
            case ClipKind::Rect:
                config.iDComplexity = DC_RECT;
                break;
            case ClipKind::Complex:
                config.iDComplexity = DC_COMPLEX;
                break;
        }
        config.rclBounds = wanted.bounds;
        config.rects = wanted.rects;
        config.batch = wanted.batch;
        return Keep(o.clips, standin::CreateClipObject(config));
    }

    // Calls the case's entry point; the bytes it wrote and what it answered.
    ULONG Call(const Case& c) {
        Objects o;
        SURFOBJ* bitmap = MakeBitmap(o, c.bitmap);
        XLATEOBJ* pxlo = MakeXlate(o, c.bitmap.xlate, c.bitmap.format, c.bitmap.fill);
        SURFOBJ* mask = MakeBitmap(o, c.mask);
        CLIPOBJ* pco = MakeClip(o, c.clip);
        BRUSHOBJ* pbo = MakeBrush(o, c.brush, c.bitmap.fill);
        BRUSHOBJ* fill = MakeBrush(o, c.fillBrush, c.bitmap.fill + 1);
        RECTL target = c.target;
        RECTL source = c.source;
        POINTL point = c.point;
        POINTL brushOrigin = c.brushOrigin;
        POINTL maskPoint = c.point;
        RECTL* prclTarget = c.hasTarget ? &target : nullptr;
        POINTL* pptlSrc = c.hasPoint ? &point : nullptr;

        PATHOBJ* ppo = c.hasPath ? Keep(o.paths, standin::CreatePathObject(c.path)) : nullptr;
        XFORMOBJ* pxo = c.hasXform ? Keep(o.xforms, standin::CreateXformObject(c.xform)) : nullptr;
        std::vector<FLOAT_LONG> style(c.line.style.size());
        for (std::size_t i = 0; i < style.size(); ++i) {
            style[i].l = c.line.style[i];
        }
        LINEATTRS la{};
        la.fl = c.line.fl;
        if (c.line.floatWidth) {
            la.elWidth.e = c.line.widthE;
        } else {
            la.elWidth.l = c.line.width;
        }
        la.eMiterLimit = c.line.miter;
        la.iJoin = c.line.join;
        la.iEndCap = c.line.cap;
        la.cstyle = c.line.nullStyle ? c.line.cstyle : static_cast<ULONG>(style.size());
        la.pstyle = c.line.nullStyle || style.empty() ? nullptr : style.data();
        LINEATTRS* pla = c.line.present ? &la : nullptr;

        switch (c.entry) {
            case Entry::BitBlt:
                return DrvBitBlt(pso_, bitmap, mask, pco, pxlo, prclTarget, pptlSrc, &maskPoint, pbo, &brushOrigin,
                                 c.rop);
            case Entry::StretchBlt:
                return DrvStretchBlt(pso_, bitmap, mask, pco, pxlo, nullptr, &brushOrigin, prclTarget,
                                     c.hasSource ? &source : nullptr, &maskPoint, c.mode);
            case Entry::CopyBits:
                return DrvCopyBits(pso_, bitmap, pco, pxlo, prclTarget, pptlSrc);
            case Entry::CopyBitsReadBack: {
                // The engine reads the device back into a bitmap of its own.
                BitmapInput wanted = c.bitmap;
                wanted.device = false;
                wanted.fake = false;
                wanted.present = true;
                if (standin::BitsPerPixel(wanted.format) == 0) {
                    wanted.format = BMF_24BPP;
                }
                wanted.size = SIZEL{std::max<LONG>(1, std::min<LONG>(wanted.size.cx, 64)),
                                    std::max<LONG>(1, std::min<LONG>(wanted.size.cy, 64))};
                SURFOBJ* into = MakeBitmap(o, wanted);
                // Now and then a bitmap to a bitmap, which is not the driver's.
                SURFOBJ* from = c.bitmap.present && !c.bitmap.device && c.mode % 4 == 0 ? bitmap : pso_;
                return DrvCopyBits(into, from, pco, pxlo, prclTarget, pptlSrc);
            }
            case Entry::StrokePath:
                return DrvStrokePath(pso_, ppo, pco, pxo, pbo, &brushOrigin, pla, c.rop);
            case Entry::FillPath:
                return DrvFillPath(pso_, ppo, pco, pbo, &brushOrigin, c.rop, c.options);
            case Entry::StrokeAndFillPath:
                return DrvStrokeAndFillPath(pso_, ppo, pco, pxo, pbo, pla, fill, &brushOrigin, c.rop, c.options);
            case Entry::LineTo:
                return DrvLineTo(pso_, pco, pbo, c.x1, c.y1, c.x2, c.y2, prclTarget, c.rop);
            case Entry::RealizeBrush: {
                // The engine's call with a brush of its own and any pattern.
                standin::BrushConfig config;
                config.target = pso_;
                config.iSolidColor = c.brush.kind == BrushKind::Solid ? c.brush.color : 0xFFFFFFFF;
                BRUSHOBJ* brush = Keep(o.brushes, standin::CreateBrushObject(config));
                return DrvRealizeBrush(brush, pso_, bitmap, mask, pxlo, c.hatch);
            }
            case Entry::DitherColor: {
                ULONG pul[64] = {};
                return DrvDitherColor(pdevs_.front(), c.mode, static_cast<ULONG>(c.point.x), pul);
            }
        }
        return FALSE;
    }

    void Run(const Case& c) {
        SCOPED_TRACE(Describe(c));
        if (c.raster) {
            pdev_->rclBand = RECTL{0, c.band, static_cast<LONG>(pdev_->ulHorzRes), c.band + vdra::BAND_HEIGHT};
            pdev_->ptlBandOrigin = POINTL{0, c.band};
        }
        standin::ResetFallbacks();
        standin::SetFallbackMode(c.render ? standin::FallbackMode::Render : standin::FallbackMode::Record);
        for (auto kind :
             {standin::FallbackKind::BitBlt, standin::FallbackKind::StretchBlt, standin::FallbackKind::EraseSurface}) {
            standin::SetFallbackResult(kind, c.fallbackResult);
        }
        const bool hpgl = pdev_->StateCache.bInHPGL2 != 0;
        const ULONG result = Call(c);
        standin::ResetFallbacks();
        const std::string bytes = FreshBytes();
        if (c.entry == Entry::DitherColor) {
            EXPECT_TRUE(result == DCR_SOLID || result == DCR_DRIVER || result == DCR_HALFTONE) << result;
            EXPECT_EQ(bytes, "");
            return;
        }
        ASSERT_TRUE(result == TRUE || result == FALSE) << "answered " << result;
        if (c.expected >= 0) {
            EXPECT_EQ(result, static_cast<ULONG>(c.expected));
        }
        ++answered_[result];
        if (result != TRUE) {
            return;
        }
        // The reader starts in PCL; a driver in HP-GL/2 is entered as it was.
        const std::string stream = (hpgl ? std::string("\x1b%1B") : std::string()) + bytes;
        const pclreader::TokenStream tokens = pclreader::Tokenize(stream);
        EXPECT_TRUE(tokens.ok()) << pclreader::Describe(tokens.errors) << "\nin "
                                 << stream.substr(0, std::min<std::size_t>(stream.size(), 400));
    }

    unsigned answered_[2] = {};
};

// ---- The pinned cases -------------------------------------------------------------
// Each fault the random cases found, in a few inputs of its own.

constexpr ULONG kCopyPen = 0x0D0D;  // R2_COPYPEN in both halves
constexpr ULONG kSrcCopy = 0xCCCC;
constexpr ULONG kPatCopy = 0xF0F0;

BitmapInput Bits(SIZEL size, bool topDown = false) {
    BitmapInput b;
    b.present = true;
    b.size = size;
    b.format = BMF_24BPP;
    b.topDown = topDown;
    b.xlate = XlateKind::Swap;
    b.fill = 7;
    return b;
}

ClipInput RectClip(RECTL r) { return ClipInput{ClipKind::Rect, r, {}, 0}; }

ClipInput ComplexClip(std::vector<RECTL> rects) { return ClipInput{ClipKind::Complex, {}, std::move(rects), 0}; }

BrushInput SolidBrush(ULONG color) { return BrushInput{BrushKind::Solid, color, 0, {8, 8}, BMF_1BPP}; }

standin::PathObjectConfig LinePath(POINTFIX from, POINTFIX to) {
    standin::PathObjectConfig config;
    config.subpaths.push_back({from, {{false, {to}}}, false, false});
    return config;
}

standin::PathObjectConfig CurvePath() {
    standin::PathObjectConfig config;
    config.subpaths.push_back({vectors::Fix(10, 10),
                               {{true, {vectors::Fix(40, 0), vectors::Fix(80, 90), vectors::Fix(120, 20)}}},
                               false,
                               false});
    return config;
}

LineInput Cosmetic(LONG width, FLONG fl = 0, std::vector<LONG> style = {}) {
    LineInput l;
    l.present = true;
    l.fl = fl;
    l.width = width;
    l.cstyle = static_cast<ULONG>(style.size());
    l.style = std::move(style);
    return l;
}

const RECTL kWidest{kMin, kMin, kMax, kMax};

std::vector<Case> PinnedCases() {
    const standin::PathObjectConfig line = LinePath(vectors::Fix(10, 10), vectors::Fix(100, 60));
    const SIZEL square{16, 16};
    std::vector<Case> cases;
    auto add = [&](Case c) { cases.push_back(std::move(c)); };

    // Input windows of clip rectangles past what HP-GL/2 takes.
    add({.name = "stroke clipped to a rectangle out to the limit",
         .entry = Entry::StrokePath,
         .clip = RectClip({0, 0, kMax, kMax}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .expected = TRUE});
    add({.name = "curve clipped to a rectangle out to the limit",
         .entry = Entry::StrokePath,
         .clip = RectClip({0, 0, kMax, kMax}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = CurvePath(),
         .expected = TRUE});
    add({.name = "fill clipped to the widest rectangle",
         .entry = Entry::FillPath,
         .clip = RectClip(kWidest),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .expected = TRUE});
    add({.name = "fill clipped to wide pieces",
         .entry = Entry::FillPath,
         .clip = ComplexClip({{kMin, kMin, 0, -5}, {0, 0, kMax, kMax}}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .expected = TRUE});
    add({.name = "line in a window out to the limit",
         .entry = Entry::LineTo,
         .target = {0, 0, kMax, kMax},
         .clip = RectClip({0, 0, kMax, kMax}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .x1 = 10,
         .y1 = 10,
         .x2 = 100,
         .y2 = 60,
         .expected = TRUE});

    // HP-GL/2 rectangles whose extent does not fit 32 bits or the language.
    add({.name = "pattern fill out to the limit",
         .entry = Entry::BitBlt,
         .target = {0, 0, kMax, kMax},
         .brush = SolidBrush(0x808080),
         .rop = kPatCopy,
         .expected = TRUE});
    add({.name = "pattern fill inverted to the limit",
         .entry = Entry::BitBlt,
         .target = {5, 5, kMin, 10},
         .brush = SolidBrush(0x808080),
         .rop = kPatCopy,
         .expected = TRUE});
    add({.name = "pattern fill of the widest rectangle, clipped to it",
         .entry = Entry::BitBlt,
         .target = kWidest,
         .clip = RectClip(kWidest),
         .brush = SolidBrush(0),
         .rop = kPatCopy,
         .expected = TRUE});

    // Line ends HP-GL/2 cannot address are the engine's.
    add({.name = "line to the last coordinate",
         .entry = Entry::LineTo,
         .target = {0, 0, 100, 100},
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .x1 = 10,
         .y1 = 10,
         .x2 = kMax,
         .y2 = 10,
         .expected = FALSE});
    add({.name = "line from the first coordinate",
         .entry = Entry::LineTo,
         .target = {0, 0, 100, 100},
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .x1 = kMin,
         .y1 = kMin,
         .expected = FALSE});

    // Cosmetic pen widths past an HP-GL/2 parameter.
    add({.name = "the widest cosmetic pen",
         .entry = Entry::StrokePath,
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .line = Cosmetic(kMax),
         .expected = TRUE});
    add({.name = "the most negative cosmetic pen",
         .entry = Entry::StrokePath,
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .line = Cosmetic(kMin),
         .expected = TRUE});

    // One-to-one copies: target sizes and source rectangles past 32 bits,
    // images past what the printer takes.
    add({.name = "copy across the whole coordinate range",
         .entry = Entry::BitBlt,
         .target = {kMin, 0, kMax, 10},
         .bitmap = Bits(square),
         .rop = kSrcCopy,
         .expected = TRUE});
    add({.name = "copy to the widest inverted target",
         .entry = Entry::CopyBits,
         .target = {kMax, kMax, kMin, kMin},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "copy wider than a raster image",
         .entry = Entry::CopyBits,
         .target = {0, 0, 40000, 1},
         .bitmap = Bits(SIZEL{100000, 1}, true),
         .expected = TRUE});
    add({.name = "copy from the last column",
         .entry = Entry::BitBlt,
         .target = {0, 0, 10, 10},
         .point = {kMax, 0},
         .bitmap = Bits(square),
         .rop = kSrcCopy,
         .expected = TRUE});
    add({.name = "copy from the first row of a bottom-up bitmap",
         .entry = Entry::BitBlt,
         .target = {0, 0, 10, 10},
         .point = {0, kMin},
         .bitmap = Bits(square),
         .rop = kSrcCopy,
         .expected = TRUE});
    add({.name = "copy from the last row of a top-down bitmap",
         .entry = Entry::CopyBits,
         .target = {0, 0, 10, 10},
         .point = {0, kMax - 3},
         .bitmap = Bits(square, true),
         .expected = TRUE});
    add({.name = "band copy at the last row",
         .entry = Entry::BitBlt,
         .raster = true,
         .band = 1100,
         .target = {0, kMax - 5, 10, kMax},
         .bitmap = Bits(square),
         .rop = kSrcCopy,
         .expected = TRUE});

    // Stretches: what the printer cannot take as one image is the engine's.
    add({.name = "stretch to the widest target",
         .entry = Entry::StretchBlt,
         .target = kWidest,
         .source = {0, 0, 16, 16},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "stretch wider than a raster image",
         .entry = Entry::StretchBlt,
         .target = {0, 0, 40000, 1},
         .source = {0, 0, 16, 1},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "stretch from the widest source",
         .entry = Entry::StretchBlt,
         .target = {0, 0, 16, 16},
         .source = {kMin, 0, kMax, 16},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "stretch from the first row of a bottom-up bitmap",
         .entry = Entry::StretchBlt,
         .target = {0, 0, 16, 16},
         .source = {0, kMin, 16, 10},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "band stretch at the last row",
         .entry = Entry::StretchBlt,
         .raster = true,
         .band = 2200,
         .target = {0, kMax - 10, 10, kMax},
         .source = {0, 0, 16, 16},
         .bitmap = Bits(square),
         .expected = TRUE});

    // Band fills: rectangles moved to the page past 32 bits.
    add({.name = "band fill to the last row",
         .entry = Entry::BitBlt,
         .raster = true,
         .band = 1100,
         .target = {0, 0, 10, kMax},
         .brush = SolidBrush(0x808080),
         .rop = kPatCopy,
         .expected = TRUE});
    add({.name = "band fill clipped to the last row",
         .entry = Entry::BitBlt,
         .raster = true,
         .band = 1100,
         .target = {0, 0, 10, 10},
         .clip = RectClip({0, 0, 10, kMax}),
         .rop = 0x0000,
         .expected = TRUE});
    add({.name = "band fill clipped to pieces out to the limit",
         .entry = Entry::BitBlt,
         .raster = true,
         .band = 1100,
         .target = {0, 0, 10, 10},
         .clip = ComplexClip({{0, 0, 5, 5}, {0, 5, 10, kMax}}),
         .brush = SolidBrush(0x808080),
         .rop = kPatCopy,
         .expected = TRUE});

    // Band copies: the target on the page and the source rectangle past 32
    // bits.
    add({.name = "band copy to the last row",
         .entry = Entry::CopyBits,
         .raster = true,
         .band = 1100,
         .target = {0, kMax - 10, 10, kMax},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "band copy from the last column",
         .entry = Entry::CopyBits,
         .raster = true,
         .target = {0, 0, 10, 10},
         .point = {kMax, 0},
         .bitmap = Bits(square),
         .expected = TRUE});
    add({.name = "band copy from the last row, cut by the band",
         .entry = Entry::CopyBits,
         .raster = true,
         .band = 1100,
         .target = {0, -1000, 10, 10},
         .point = {0, kMax},
         .bitmap = Bits(square),
         .expected = TRUE});

    // Band strokes: the cursor of a far start, the clip box moved to the
    // page, dash shares past 32 bits.
    add({.name = "band stroke from the last point",
         .entry = Entry::StrokePath,
         .raster = true,
         .clip = RectClip({0, 0, 100, 100}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = LinePath(POINTFIX{kMax, kMax}, vectors::Fix(10, 10)),
         .expected = TRUE});
    add({.name = "band stroke clipped to the last row",
         .entry = Entry::StrokePath,
         .raster = true,
         .band = 1100,
         .clip = RectClip({0, 0, 100, kMax}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .expected = TRUE});
    add({.name = "band stroke with a dash of all but the style",
         .entry = Entry::StrokePath,
         .raster = true,
         .clip = RectClip({0, 0, 200, 200}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .line = Cosmetic(1, LA_STYLED, {kMax, -kMax + 1}),
         .expected = TRUE});
    add({.name = "band stroke with a gap of all but the style",
         .entry = Entry::StrokePath,
         .raster = true,
         .clip = RectClip({0, 0, 200, 200}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .line = Cosmetic(1, LA_STYLED, {1, kMax, -kMax + 1}),
         .expected = TRUE});

    // The engine's own drawing of targets and source points near the limits.
    for (bool raster : {false, true}) {
        add({.name = "engine blit of the widest target",
             .entry = Entry::BitBlt,
             .raster = raster,
             .render = true,
             .target = kWidest,
             .bitmap = Bits(square),
             .clip = RectClip({40, 40, 50, 50}),
             .rop = 0xCCAA});
        add({.name = "engine blit from the last point",
             .entry = Entry::BitBlt,
             .raster = raster,
             .render = true,
             .target = {40, 40, 50, 50},
             .point = {kMax, kMax},
             .bitmap = Bits(square),
             .clip = RectClip({40, 40, 50, 50}),
             .rop = 0xCCAA});
        add({.name = "engine stretch of the widest mirrored target",
             .entry = Entry::StretchBlt,
             .raster = raster,
             .render = true,
             .target = {10, kMax, 20, kMin},
             .source = {0, 0, 16, 16},
             .bitmap = Bits(square),
             .clip = RectClip({10, 40, 20, 50})});
        add({.name = "engine stretch from the widest source",
             .entry = Entry::StretchBlt,
             .raster = raster,
             .render = true,
             .target = {10, 50, 20, 40},
             .source = kWidest,
             .bitmap = Bits(square),
             .clip = RectClip({10, 40, 20, 50})});
    }
    return cases;
}

TEST_P(DrawingInputsTest, PinnedInputsAreSafe) {
    for (const Case& c : PinnedCases()) {
        if (c.raster == raster_) {
            Run(c);
        }
    }
}

// The seed, fixed: the same cases on every run.
constexpr std::uint64_t kSeed = 0x5EED'D4A7'1A9B'0001ull;
constexpr int kRandomCases = 450;

TEST_P(DrawingInputsTest, RandomInputsAreSafe) {
    Random rnd(kSeed + (raster_ ? 1 : 0));
    for (int i = 0; i < kRandomCases; ++i) {
        Run(RandomCase(rnd, raster_, Bands(), i));
        if (HasFatalFailure()) {
            return;
        }
    }
    // Both answers occur: the cases reach the drawing and the refusals.
    EXPECT_GT(answered_[TRUE], 0u);
    EXPECT_GT(answered_[FALSE], 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawingInputsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) {
                             return std::string(mode.param ? "Raster" : "Vector");
                         });

}  // namespace
