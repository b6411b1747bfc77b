#include "shape_drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/ddi.h"
#include "platform/standin.h"
#include "shape_raster.h"

namespace player {
namespace {

// Rectangles that do not meet give crossed edges, not a zero rectangle, so the result has to be
// tested with Empty before use.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Turns page rows into band rows: with a band top of 600, page row 650 becomes 50. Rows above the
// band become negative.
RECTL MovedUp(RECTL r, LONG dy) {
    r.top -= dy;
    r.bottom -= dy;
    return r;
}

// The engine objects of one call, gone when the call is.
struct CallObjects {
    // These stay null until created, and the destructor skips nulls, so Draw can return at any
    // point, even when creating one of them failed.
    CLIPOBJ* clip = nullptr;
    BRUSHOBJ* brush = nullptr;
    XFORMOBJ* xform = nullptr;
    std::vector<PATHOBJ*> paths;

    CallObjects() = default;
    // The object owns its pointers, so a copy would delete them a second time.
    CallObjects(const CallObjects&) = delete;
    CallObjects& operator=(const CallObjects&) = delete;
    ~CallObjects() {
        for (PATHOBJ* ppo : paths) {
            standin::DeletePathObject(ppo);
        }
        if (xform != nullptr) {
            standin::DeleteXformObject(xform);
        }
        if (brush != nullptr) {
            standin::DeleteBrushObject(brush);
        }
        if (clip != nullptr) {
            standin::DeleteClipObject(clip);
        }
    }

    // Paths created here stay alive until the call ends, so the caller must not delete them. A
    // null is handed back but not stored.
    PATHOBJ* Path(const standin::PathObjectConfig& config) {
        PATHOBJ* ppo = standin::CreatePathObject(config);
        if (ppo != nullptr) {
            paths.push_back(ppo);
        }
        return ppo;
    }
};

std::vector<ShapeSubpath> MovedUp(const std::vector<ShapeSubpath>& path, LONG dy) {
    std::vector<ShapeSubpath> out = path;
    // Path points count sixteenths of a pixel, so a shift of 100 rows is 1600 units.
    const FIX shift = dy * 16;
    for (ShapeSubpath& sub : out) {
        sub.start.y -= shift;
        for (ShapeSubpath::Part& part : sub.parts) {
            for (POINTFIX& p : part.points) {
                p.y -= shift;
            }
        }
    }
    return out;
}

// Where a path's marks can reach: its points, control points included,
// widened by the pen.
RECTL PathBounds(const std::vector<ShapeSubpath>& path, const ShapePen& pen) {
    // Starts from a real point, as starting from 0 would stretch the bounds to the page's corner.
    // The path must therefore have a subpath, which ParsePath ensures.
    FIX l = path.front().start.x;
    FIX t = path.front().start.y;
    FIX r = l;
    FIX b = t;
    for (const ShapeSubpath& sub : path) {
        auto take = [&](const POINTFIX& p) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        };
        take(sub.start);
        for (const ShapeSubpath::Part& part : sub.parts) {
            std::for_each(part.points.begin(), part.points.end(), take);
        }
    }
    // A mitred corner can stick out by half the width times the miter limit: width 4 and limit 10
    // give 20 pixels. With other joins 1.5 half-widths cover the corner of a square cap, which
    // lies about 1.41 away. A cosmetic pen adds nothing here and relies on the fixed margin of 2.
    const double reach =
        pen.geometric ? pen.width / 2 * std::max(1.0, pen.join == JOIN_MITER ? pen.miterLimit : 1.5) : 0.0;
    const auto margin = static_cast<LONG>(std::ceil(reach)) + 2;
    // The shift drops the sixteenths and rounds down, so 168 becomes 10. The extra 1 on the right
    // and bottom makes up for that and for the edges being exclusive.
    return RECTL{(l >> 4) - margin, (t >> 4) - margin, (r >> 4) + margin + 1, (b >> 4) + margin + 1};
}

standin::PathObjectConfig PathConfig(const std::vector<ShapeSubpath>& path, bool curves) {
    standin::PathObjectConfig config;
    if (curves) {
        for (const ShapeSubpath& sub : path) {
            standin::SubpathConfig s{sub.start, {}, sub.closed, false};
            for (const ShapeSubpath::Part& part : sub.parts) {
                s.parts.push_back(standin::PathPart{part.curve, part.points});
            }
            config.subpaths.push_back(std::move(s));
        }
        return config;
    }
    // For a driver without curves the path is flattened first. A polyline's first point becomes
    // the start and the rest form one line part, so each polyline needs at least one point.
    for (const Polyline& line : FlattenPath(path)) {
        standin::SubpathConfig s{line.points.front(), {}, line.closed, false};
        s.parts.push_back(standin::PathPart{false, {line.points.begin() + 1, line.points.end()}});
        config.subpaths.push_back(std::move(s));
    }
    return config;
}

// Brings the outline of a widened line back into sixteenths, for example 10.53 to 168, so that it
// can be offered to DrvFillPath. Each polygon becomes a closed subpath and must not be empty.
standin::PathObjectConfig PolygonPath(const std::vector<RasterPolygon>& polygons) {
    standin::PathObjectConfig config;
    auto fix = [](const RasterPoint& p) {
        return POINTFIX{static_cast<FIX>(std::lround(p.x * 16)), static_cast<FIX>(std::lround(p.y * 16))};
    };
    for (const RasterPolygon& polygon : polygons) {
        standin::SubpathConfig s{fix(polygon.front()), {}, true, false};
        std::vector<POINTFIX> points;
        for (std::size_t i = 1; i < polygon.size(); ++i) {
            points.push_back(fix(polygon[i]));
        }
        s.parts.push_back(standin::PathPart{false, points});
        config.subpaths.push_back(std::move(s));
    }
    return config;
}

std::vector<RasterPolygon> PolygonsOf(const std::vector<Polyline>& lines) {
    std::vector<RasterPolygon> out;
    for (const Polyline& line : lines) {
        RasterPolygon polygon;
        for (const POINTFIX& p : line.points) {
            // Dividing by 16.0 keeps the fraction: 168 becomes 10.5, where an integer division
            // would give 10.
            polygon.push_back(RasterPoint{p.x / 16.0, p.y / 16.0});
        }
        out.push_back(std::move(polygon));
    }
    return out;
}

// What the engine draws itself into the bitmap of the call's area.
struct Rendering {
    // The lines flag decides which members count: polylines and style when it is true, polygons
    // and winding when it is false. Draw reuses one object for the fill and the stroke of a call,
    // so both must set the flag again.
    RasterPaint paint;
    bool lines = false;
    std::vector<RasterPolygon> polygons;
    bool winding = false;
    std::vector<Polyline> polylines;
    std::vector<LONG> style;
};

bool PaintRendering(SURFOBJ* bitmap, POINTL origin, void* context) {
    // The cast is right only while Draw passes the address of a Rendering together with this
    // callback.
    const Rendering& r = *static_cast<const Rendering*>(context);
    if (r.lines) {
        DrawCosmeticLines(bitmap, origin, r.polylines, r.style, r.paint);
    } else {
        FillPolygons(bitmap, origin, r.polygons, r.winding, r.paint);
    }
    return true;
}

}  // namespace

bool ShapeDrawing::Draw(SURFOBJ* pso, const ShapeCall& call, LONG bandTop, RECTL surface, std::string& message) {
    const std::string where = "line " + std::to_string(call.line) + ": ";
    const std::vector<ShapeSubpath> path = MovedUp(call.path, bandTop);
    const RECTL bounds = call.kind == ShapeKind::Rect ? MovedUp(call.rect, bandTop) : PathBounds(path, call.pen);

    // The clip as the engine makes it for this band: cut to the band, its
    // complexity worked out anew.
    standin::ClipConfig clip;
    if (call.clip.empty()) {
        clip.iDComplexity = DC_TRIVIAL;
        clip.rclBounds = MovedUp(m_page, bandTop);
    } else {
        for (const RECTL& r : call.clip) {
            clip.rects.push_back(MovedUp(r, bandTop));
        }
        clip.iDComplexity = clip.rects.size() == 1 ? DC_RECT : DC_COMPLEX;
        clip.rclBounds = clip.rects.front();
    }
    clip = standin::CutClipToArea(clip, surface);
    if (clip.iDComplexity == DC_COMPLEX) {
        if (clip.rects.empty()) {
            return true;
        }
        // A region's bounds are those of its rectangles.
        clip.rclBounds = clip.rects.front();
        for (const RECTL& r : clip.rects) {
            clip.rclBounds = RECTL{std::min(clip.rclBounds.left, r.left), std::min(clip.rclBounds.top, r.top),
                                   std::max(clip.rclBounds.right, r.right), std::max(clip.rclBounds.bottom, r.bottom)};
        }
    }
    const RECTL area = Intersect(Intersect(bounds, surface), clip.rclBounds);
    if (Empty(area)) {
        return true;
    }

    CallObjects objects;
    objects.clip = standin::CreateClipObject(clip);
    standin::BrushConfig brush;
    brush.target = pso;
    if (call.brush.hatch) {
        brush.iSolidColor = 0xFFFFFFFF;
        brush.iHatch = call.brush.hatchKind;
        brush.hatchForeground = call.brush.color;
    } else {
        brush.iSolidColor = call.brush.color;
    }
    objects.brush = standin::CreateBrushObject(brush);
    objects.xform = standin::CreateXformObject(XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    if (objects.clip == nullptr || objects.brush == nullptr || objects.xform == nullptr) {
        message = where + "the engine could not make the call's objects";
        return false;
    }
    POINTL brushOrigin{0, -bandTop};
    Rendering rendering;
    rendering.paint = RasterPaint{call.brush, brushOrigin, Rop3OfMix(call.mix)};
    auto bitBlt = m_ddi.Get<decltype(&DrvBitBlt)>(INDEX_DrvBitBlt);
    auto render = [&](const char* what) {
        const std::string refused = where + "the driver refused the " + what + " and the engine could not draw it";
        if (DependsOnDestination(rendering.paint.rop3)) {
            // The device surface cannot be read: the shape is drawn over a
            // white read-back and copied opaque.
            if (!standin::RenderThroughBitmap(pso, objects.clip, area, PaintRendering, &rendering)) {
                message = refused;
                return false;
            }
            return true;
        }
        // The shape's region becomes the clip through which the brush is
        // blitted with the mix: nothing outside the shape is touched.
        const std::vector<RECTL> spans = rendering.lines ? CosmeticLineSpans(rendering.polylines, rendering.style, area)
                                                         : PolygonSpans(rendering.polygons, rendering.winding, area);
        const standin::ClipConfig region = standin::RegionClip(spans, clip);
        if (region.iDComplexity == DC_COMPLEX && region.rects.empty()) {
            return true;
        }
        CLIPOBJ* pco = standin::CreateClipObject(region);
        if (pco == nullptr) {
            message = refused;
            return false;
        }
        RECTL target = pco->rclBounds;
        const ROP4 rop4 = static_cast<ROP4>(rendering.paint.rop3) * 0x101;
        const BOOL drawn = bitBlt != nullptr && bitBlt(pso, nullptr, nullptr, pco, nullptr, &target, nullptr, nullptr,
                                                       objects.brush, &brushOrigin, rop4);
        standin::DeleteClipObject(pco);
        if (!drawn) {
            message = refused;
            return false;
        }
        return true;
    };

    if (call.kind == ShapeKind::Rect) {
        RECTL target = bounds;
        const ROP4 rop4 = static_cast<ROP4>(call.rop3) * 0x101;
        if (bitBlt == nullptr || !bitBlt(pso, nullptr, nullptr, objects.clip, nullptr, &target, nullptr, nullptr,
                                         objects.brush, &brushOrigin, rop4)) {
            message = where + "the driver refused DrvBitBlt for the rectangle";
            return false;
        }
        return true;
    }

    const bool curves = (m_caps & GCAPS_BEZIERS) != 0;
    PATHOBJ* ppo = objects.Path(PathConfig(path, curves));
    if (ppo == nullptr) {
        message = where + "the engine could not make the path";
        return false;
    }
    const std::vector<Polyline> flat = FlattenPath(path);
    auto fillPath = m_ddi.Get<decltype(&DrvFillPath)>(INDEX_DrvFillPath);
    auto strokePath = m_ddi.Get<decltype(&DrvStrokePath)>(INDEX_DrvStrokePath);
    const bool fillHooked = (m_hooks & HOOK_FILLPATH) != 0 && fillPath != nullptr;
    const bool strokeHooked = (m_hooks & HOOK_STROKEPATH) != 0 && strokePath != nullptr;

    auto fill = [&]() {
        const FLONG options = call.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
        if (fillHooked && fillPath(pso, ppo, objects.clip, objects.brush, &brushOrigin, call.mix, options)) {
            return true;
        }
        rendering.lines = false;
        rendering.polygons = PolygonsOf(flat);
        rendering.winding = call.winding;
        return render("fill");
    };

    std::vector<FLOAT_LONG> style;
    for (LONG e : call.pen.style) {
        FLOAT_LONG v{};
        v.l = e;
        style.push_back(v);
    }
    LINEATTRS la{};
    if (call.pen.geometric) {
        la.fl = LA_GEOMETRIC;
        la.iJoin = call.pen.join;
        la.iEndCap = call.pen.endCap;
        la.elWidth.e = static_cast<FLOATL>(call.pen.width);
        la.eMiterLimit = static_cast<FLOATL>(call.pen.miterLimit);
    } else {
        la.fl = style.empty() ? 0 : LA_STYLED;
        la.elWidth.l = 1;
        la.cstyle = static_cast<ULONG>(style.size());
        la.pstyle = style.empty() ? nullptr : style.data();
    }
    auto stroke = [&]() {
        if (strokeHooked &&
            strokePath(pso, ppo, objects.clip, objects.xform, objects.brush, &brushOrigin, &la, call.mix)) {
            return true;
        }
        if (call.pen.geometric) {
            // The engine widens the line into its outline and fills that.
            const std::vector<RasterPolygon> outline = StrokeOutline(flat, call.pen);
            if (outline.empty()) {
                return true;
            }
            PATHOBJ* widened = objects.Path(PolygonPath(outline));
            if (widened != nullptr && fillHooked &&
                fillPath(pso, widened, objects.clip, objects.brush, &brushOrigin, call.mix, FP_WINDINGMODE)) {
                return true;
            }
            rendering.lines = false;
            rendering.polygons = outline;
            rendering.winding = true;
            return render("wide stroke");
        }
        rendering.lines = true;
        rendering.polylines = flat;
        rendering.style = call.pen.style;
        return render("stroke");
    };

    switch (call.kind) {
        case ShapeKind::Fill:
            return fill();
        case ShapeKind::Stroke:
            return stroke();
        case ShapeKind::StrokeFill: {
            auto strokeAndFill = m_ddi.Get<decltype(&DrvStrokeAndFillPath)>(INDEX_DrvStrokeAndFillPath);
            const FLONG options = call.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
            if ((m_hooks & HOOK_STROKEANDFILLPATH) != 0 && strokeAndFill != nullptr &&
                strokeAndFill(pso, ppo, objects.clip, objects.xform, objects.brush, &la, objects.brush, &brushOrigin,
                              call.mix, options)) {
                return true;
            }
            return fill() && stroke();
        }
        case ShapeKind::Rect:
            break;
    }
    return true;
}

}  // namespace player
