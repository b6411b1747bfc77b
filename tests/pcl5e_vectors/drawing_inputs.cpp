// The drawing entry points under outside input: sizes, rectangles, points
// and counts the engine hands over, at their extremes, in vector and in
// raster mode. No call may crash, read or write out of bounds or hit
// undefined behaviour (the sanitizer build sees to that); each answers TRUE
// or FALSE, and what a call that answered TRUE wrote still reads as
// well-formed PCL and HP-GL/2. The cases hold the inputs of each fault
// found, so that it stays caught.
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

// The switch has no default, so a compiler can warn of an entry point added without a name.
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

// MakeXlate turns these into objects: None passes a null pointer, Trivial sets XO_TRIVIAL, Swap
// sets no flag but marks the source as BGR, and Table supplies a vector of colours.
enum class XlateKind { None, Trivial, Swap, Table };

// An engine bitmap, or a record of one that claims no pixels (a side of 0,
// which the stand-in does not make) over a small block.
struct BitmapInput {
    // The flags are looked at in this order by MakeBitmap: not present gives null, device gives
    // the surface itself, fake gives a bare record, and otherwise a real bitmap is made from size,
    // format and fill.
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

// None hands over no clip object, and the other fields are then unused. The remaining kinds pass
// bounds and rects on just as they stand here, so the generator has to keep them plausible.
struct ClipInput {
    ClipKind kind = ClipKind::None;
    RECTL bounds{};
    std::vector<RECTL> rects;
    ULONG batch = 0;
};

enum class BrushKind { None, Solid, Hatch, Pattern };

// The kind picks the fields that count: color for Solid, hatch for Hatch, and size and format for
// Pattern, whose pixels and colours come from a seed given to MakeBrush.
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
    // The width of LINEATTRS is a union of a LONG and a float; this chooses which of the two Call
    // fills in.
    bool floatWidth = false;
    LONG width = 1;
    FLOATL widthE = 1.0f;
    FLOATL miter = 10.0f;
    ULONG join = 0;
    ULONG cap = 0;
    std::vector<LONG> style;
    // Call uses this count only together with nullStyle. Otherwise it takes the size of style, so
    // that the count handed over never exceeds the array.
    ULONG cstyle = 0;        // as handed over; the array holds style
    bool nullStyle = false;  // pstyle NULL whatever cstyle says
};

// Everything one call can need, whatever its entry point; fields an entry point has no use for are
// ignored. PinnedCases names the fields in designated initialisers, which must follow the order of
// declaration, so moving a field here can stop that list from compiling.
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
    // HS_DDI_MAX is the first value past the hatch styles and so stands for no hatch.
    ULONG hatch = HS_DDI_MAX;  // DrvRealizeBrush's iHatch
    ULONG mode = 0;            // DrvStretchBlt's iMode, DrvDitherColor's iMode
    int expected = -1;         // the answer a pinned case must give; -1 either
};

std::string Describe(const RECTL& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

std::string Describe(const POINTL& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// The text Run attaches to each failure. The path, line, mask and transform are not in it; for a
// random case the index in the name leads back to them, as the same seed draws the same sequence
// up to that case.
std::string Describe(const Case& c) {
    std::string s = c.name + ": " + EntryName(c.entry) + (c.raster ? " raster band " + std::to_string(c.band) : "") +
                    (c.render ? " render" : "") + " target " + (c.hasTarget ? Describe(c.target) : "none") +
                    " source " + Describe(c.source) + " point " + Describe(c.point) + " rop " + std::to_string(c.rop);
    if (c.bitmap.present) {
        s += " bitmap " + std::to_string(c.bitmap.size.cx) + "x" + std::to_string(c.bitmap.size.cy) + " format " +
             std::to_string(c.bitmap.format) + (c.bitmap.topDown ? " top-down" : "") + (c.bitmap.fake ? " fake" : "");
    }
    s += " brush " + std::to_string(static_cast<int>(c.brush.kind)) + " fill " +
         std::to_string(static_cast<int>(c.fillBrush.kind));
    s += " clip " + std::to_string(static_cast<int>(c.clip.kind)) + " " + Describe(c.clip.bounds);
    for (const RECTL& r : c.clip.rects) {
        s += " " + Describe(r);
    }
    return s;
}

// ---- Running a case --------------------------------------------------------------

class DrawingInputsTest : public VectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        raster_ = GetParam();
        VectorTest::SetUp();
        if (raster_) {
            // The raster cases start in PCL, so Run puts no command for entering HP-GL/2 in front
            // of their output.
            pdev_->StateCache.bInHPGL2 = 0;
        }
    }

    // What the call wrote, without copying what came before (the fixture's
    // Written copies the whole job, which grows with every case).
    std::string FreshBytes() {
        // The flush comes first, because bytes still in the driver's buffer are not part of the
        // job yet and would be counted to the next case.
        vdra::pcl5e::FlushOutput(pdev_);
        const std::vector<std::uint8_t>& all = standin::JobBytes(job_);
        std::string fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        // Marks everything up to here as read, so each byte of the job is handed out once.
        seen_ = all.size();
        return fresh;
    }

    // Rounded up, so a last band that the page fills only in part counts as well.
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
        // A null is reported but not kept, so the destructor has nothing false to delete, and the
        // case runs on with a null argument.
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
                // No flag and a BGR source: the pixels are direct colours with red and blue in the
                // other order, and there is no table to look them up in.
                config.flXlate = 0;
                config.iSrcType = PAL_BGR;
                break;
            case XlateKind::Table: {
                config.flXlate = XO_TABLE;
                config.iSrcType = PAL_INDEXED;
                const ULONG bpp = standin::BitsPerPixel(format);
                // Sometimes shorter than the format's colours.
                const ULONG entries = bpp <= 8 ? (1u << bpp) - (seed % 2) : 2;
                // The table has one entry per colour, less one for an odd seed: at 4 bits per
                // pixel that is 16 or 15. Depths above 8 get 2. The colours follow from seed and
                // index alone and are cut to 24 bits.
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
        // The surface belongs to the fixture and is not kept in Objects, so the end of the case
        // does not delete it.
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
            // A step of 0 puts every row at the start of the 16-byte block, whatever height the
            // record claims.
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
        // The three shifts below turn 0 into 0 for ever, so the lowest bit is set to keep the
        // state from starting there.
        std::uint32_t v = wanted.fill | 1u;
        // Fills 64 bytes at a time with one value. The last piece is cut to what is left: 100
        // bytes are filled as 64 and 36.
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
                // A value past the hatch styles makes the brush use its pattern.
                config.iHatch = HS_DDI_MAX;
                // The pattern goes into the same Objects as the other bitmaps, so it lives as long
                // as the brush does and is deleted after it.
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
        // Declared first and so destroyed last: the objects outlive the call and the arrays built
        // below, and are deleted once the answer is known.
        Objects o;
        SURFOBJ* bitmap = MakeBitmap(o, c.bitmap);
        XLATEOBJ* pxlo = MakeXlate(o, c.bitmap.xlate, c.bitmap.format, c.bitmap.fill);
        SURFOBJ* mask = MakeBitmap(o, c.mask);
        CLIPOBJ* pco = MakeClip(o, c.clip);
        BRUSHOBJ* pbo = MakeBrush(o, c.brush, c.bitmap.fill);
        // Another seed than the stroke brush has, so two pattern brushes of one case differ in
        // their pixels.
        BRUSHOBJ* fill = MakeBrush(o, c.fillBrush, c.bitmap.fill + 1);
        // The entry points take pointers they could write through, so they get copies, and the
        // case stays as Describe printed it.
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
        // The pointer and the count belong together: a real array comes with its own size, and an
        // empty one with null and 0. Only nullStyle passes a count without an array.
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
                // The destination of a read back has to be a real bitmap, so the three flags are
                // overruled whatever the case drew.
                wanted.device = false;
                wanted.fake = false;
                wanted.present = true;
                // A format without a depth cannot be created as a bitmap, so 24 bits per pixel
                // take its place.
                if (standin::BitsPerPixel(wanted.format) == 0) {
                    wanted.format = BMF_24BPP;
                }
                // Clamps each side to 1 to 64, so 100000 becomes 64 and 0 becomes 1.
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
                // 0xFFFFFFFF means that the brush has no solid colour, which is when the engine
                // asks a driver to realize it.
                config.iSolidColor = c.brush.kind == BrushKind::Solid ? c.brush.color : 0xFFFFFFFF;
                BRUSHOBJ* brush = Keep(o.brushes, standin::CreateBrushObject(config));
                return DrvRealizeBrush(brush, pso_, bitmap, mask, pxlo, c.hatch);
            }
            case Entry::DitherColor: {
                ULONG pul[64] = {};
                // This call takes the device's handle and no surface. The colour is the x of the
                // source point, so a negative coordinate arrives as a large number: -1 is
                // 0xFFFFFFFF.
                return DrvDitherColor(pdevs_.front(), c.mode, static_cast<ULONG>(c.point.x), pul);
            }
        }
        return FALSE;
    }

    // Sets up the band and the engine's fallbacks, makes the call and judges its answer and
    // output. All cases of a test share one device, so each starts in the state the one before
    // left, and a failure may depend on the cases that ran earlier.
    void Run(const Case& c) {
        SCOPED_TRACE(Describe(c));
        if (c.raster) {
            // The band's rectangle and its origin describe the same place, so they are moved
            // together.
            pdev_->rclBand = RECTL{0, c.band, static_cast<LONG>(pdev_->ulHorzRes), c.band + vdra::BAND_HEIGHT};
            pdev_->ptlBandOrigin = POINTL{0, c.band};
        }
        standin::ResetFallbacks();
        standin::SetFallbackMode(c.render ? standin::FallbackMode::Render : standin::FallbackMode::Record);
        for (auto kind :
             {standin::FallbackKind::BitBlt, standin::FallbackKind::StretchBlt, standin::FallbackKind::EraseSurface}) {
            standin::SetFallbackResult(kind, c.fallbackResult);
        }
        // Read before the call, because the call may switch the language, and the new bytes have
        // to be read in the one they start in.
        const bool hpgl = pdev_->StateCache.bInHPGL2 != 0;
        const ULONG result = Call(c);
        standin::ResetFallbacks();
        // Taken for every case, also where the bytes are not looked at: it moves the mark forward,
        // and bytes left behind would appear in the next case's stream.
        const std::string bytes = FreshBytes();
        // The one entry point that answers with a code and not with TRUE or FALSE. It must write
        // nothing, and it is left out of the count of answers.
        if (c.entry == Entry::DitherColor) {
            EXPECT_TRUE(result == DCR_SOLID || result == DCR_DRIVER || result == DCR_HALFTONE) << result;
            EXPECT_EQ(bytes, "");
            return;
        }
        // Has to end the case here, as the answer is the index into answered_, which holds two
        // counters.
        ASSERT_TRUE(result == TRUE || result == FALSE) << "answered " << result;
        if (c.expected >= 0) {
            EXPECT_EQ(result, static_cast<ULONG>(c.expected));
        }
        ++answered_[result];
        // After FALSE the output may stop anywhere, so only a call that claims success has its
        // bytes parsed.
        if (result != TRUE) {
            return;
        }
        // The reader starts in PCL; a driver in HP-GL/2 is entered as it was.
        const std::string stream = (hpgl ? std::string("\x1b%1B") : std::string()) + bytes;
        const pcl_reader::TokenStream tokens = pcl_reader::tokenize(stream);
        EXPECT_TRUE(tokens.ok()) << pcl_reader::describe(tokens.errors) << "\nin "
                                 << stream.substr(0, std::min<std::size_t>(stream.size(), 400));
    }

    // How often FALSE and TRUE came back, indexed by the answer itself.
    unsigned answered_[2] = {};
};

// ---- The pinned cases -------------------------------------------------------------
// Each fault found, in a few inputs of its own.

constexpr ULONG kCopyPen = 0x0D0D;  // R2_COPYPEN in both halves
// Source copy and pattern copy, each with the same operation in both halves, so no mask comes into
// play.
constexpr ULONG kSrcCopy = 0xCCCC;
constexpr ULONG kPatCopy = 0xF0F0;

// A real 24-bit bitmap with a swapped colour order. The seed is fixed, so the pinned cases see the
// same pixels on each run.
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

// One open subpath with a single run of one point, the shortest path that draws a line.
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

// Without flags the width is read as a LONG, which lets the limits of a LONG be passed as they
// are.
LineInput Cosmetic(LONG width, FLONG fl = 0, std::vector<LONG> style = {}) {
    LineInput l;
    l.present = true;
    l.fl = fl;
    l.width = width;
    l.cstyle = static_cast<ULONG>(style.size());
    l.style = std::move(style);
    return l;
}

// Its width and height are each 4294967295, twice what a LONG can hold, so right - left cannot be
// worked out in 32 bits.
const RECTL kWidest{kMin, kMin, kMax, kMax};

std::vector<Case> PinnedCases() {
    const standin::PathObjectConfig line = LinePath(vectors::Fix(10, 10), vectors::Fix(100, 60));
    const SIZEL square{16, 16};
    std::vector<Case> cases;
    // A field that a case does not name keeps its default from Case: a source, a point at 0, 0 and
    // a solid black brush are there, but no bitmap, no clip and no line attributes.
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
    // The pieces keep to rows of their own, as a region's rectangles must: the first ends at -5
    // and the second starts at 0.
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
    // Left is 5 and right the lowest LONG. Put in order, the width is 5 + 2147483648, which no
    // longer fits.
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
    // The other end keeps its default of 0, 0, so each axis spans 2147483648.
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
    // The lowest LONG has no positive counterpart in 32 bits, so making this width positive needs
    // care.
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
    // Both axes are reversed, and once they are put in order this is the widest rectangle there
    // is.
    add({.name = "copy to the widest inverted target",
         .entry = Entry::CopyBits,
         .target = {kMax, kMax, kMin, kMin},
         .bitmap = Bits(square),
         .expected = TRUE});
    // The source is longer than the target, so all 40000 columns have pixels, and the width alone,
    // above 32767, is what the case tests.
    add({.name = "copy wider than a raster image",
         .entry = Entry::CopyBits,
         .target = {0, 0, 40000, 1},
         .bitmap = Bits(SIZEL{100000, 1}, true),
         .expected = TRUE});
    // The right edge of the source is 2147483647 + 10 and so lies past 32 bits, although the
    // target is small.
    add({.name = "copy from the last column",
         .entry = Entry::BitBlt,
         .target = {0, 0, 10, 10},
         .point = {kMax, 0},
         .bitmap = Bits(square),
         .rop = kSrcCopy,
         .expected = TRUE});
    // Rows of a bottom-up bitmap are found by counting from the height, and 16 less the lowest
    // LONG is 2147483664, again too large.
    add({.name = "copy from the first row of a bottom-up bitmap",
         .entry = Entry::BitBlt,
         .target = {0, 0, 10, 10},
         .point = {0, kMin},
         .bitmap = Bits(square),
         .rop = kSrcCopy,
         .expected = TRUE});
    // The start still fits, but the last of the 10 rows would be 2147483653. The bitmap is
    // top-down, so nothing is counted from its height.
    add({.name = "copy from the last row of a top-down bitmap",
         .entry = Entry::CopyBits,
         .target = {0, 0, 10, 10},
         .point = {0, kMax - 3},
         .bitmap = Bits(square, true),
         .expected = TRUE});
    // The target's rows fit, but with the band's top of 1100 added to reach the page they do not.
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
    // One row of 16 pixels stretched 2500 times, so the source is ordinary and the width of the
    // result is the point.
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
    // The source is only 16 wide but 2147483658 rows high, which takes its height and the place of
    // its first row past 32 bits.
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
    // Operation 0 paints black without source or pattern. The target is ordinary, and only the
    // bottom of the clip overflows once the band's top is added.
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
    // The target starts 1000 rows above the band. Leaving those rows out moves the source start
    // down by 1000 from the last possible row.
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
    // The two entries add up to 1, so the dash alone is 2147483647 times the length of the whole
    // style. Scaling it before the division takes more than 32 bits.
    add({.name = "band stroke with a dash of all but the style",
         .entry = Entry::StrokePath,
         .raster = true,
         .clip = RectClip({0, 0, 200, 200}),
         .brush = SolidBrush(0),
         .rop = kCopyPen,
         .path = line,
         .line = Cosmetic(1, LA_STYLED, {kMax, -kMax + 1}),
         .expected = TRUE});
    // Here the running sum passes 32 bits at the second entry, 1 + 2147483647, although the whole
    // style is only 2 long.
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
        // The two halves of 0xCCAA differ, which asks for a mask, and none is given. No answer is
        // expected of these cases, since either will do; the 10 by 10 clip keeps the engine's loop
        // short.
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
        // Top and bottom are the two limits in reverse, so the image is mirrored and its height
        // does not fit a LONG, while the clip shows 10 rows of it.
        add({.name = "engine stretch of the widest mirrored target",
             .entry = Entry::StretchBlt,
             .raster = raster,
             .render = true,
             .target = {10, kMax, 20, kMin},
             .source = {0, 0, 16, 16},
             .bitmap = Bits(square),
             .clip = RectClip({10, 40, 20, 50})});
        // The target is small but upside down, from 50 to 40, and each of its pixels stands for a
        // huge stretch of the source.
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
        // The list holds the cases of both modes; each instance of the test runs those of its own.
        if (c.raster == raster_) {
            Run(c);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawingInputsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) {
                             return std::string(mode.param ? "Raster" : "Vector");
                         });

}  // namespace
