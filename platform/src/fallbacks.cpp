// The engine's own drawing for what a driver hands back: bit-block
// transfers under any ROP4 with any brush, stretching to the nearest pixel
// and erasing.
// Unit tests record the calls; the job player has them draw.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace {

standin::FallbackMode gMode = standin::FallbackMode::Record;
// Indexed by the value of FallbackKind. These are the answers of record mode; drawing returns its
// own outcome.
BOOL gResults[3] = {TRUE, TRUE, TRUE};

std::vector<standin::FallbackCall>& Calls() {
    static std::vector<standin::FallbackCall> calls;
    return calls;
}

// Doubles as the mask that keeps the 24 colour bits of a value.
constexpr ULONG WHITE = 0xFFFFFF;

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that do not meet give one with its sides reversed, which Empty recognizes and the
// pixel loops skip.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// Puts the sides in order. This loses any mirroring, so StretchOnBitmap looks at the original
// target first.
RECTL Normalized(RECTL r) {
    if (r.left > r.right) {
        std::swap(r.left, r.right);
    }
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
    }
    return r;
}

RECTL SurfaceRect(const SURFOBJ* pso) { return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}; }

// A rectangle moved by -shift, in 64 bits: one near the limits of 32 bits
// does not survive the move.
struct WideRect {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

// Turns device coordinates into those of a bitmap whose top left corner lies at shift on the
// device. A left of 100 with a shift of 80 becomes 20.
WideRect Shifted(const RECTL& r, POINTL shift) {
    return WideRect{std::int64_t{r.left} - shift.x, std::int64_t{r.top} - shift.y, std::int64_t{r.right} - shift.x,
                    std::int64_t{r.bottom} - shift.y};
}

// The part of a wide rectangle on a surface, which fits 32 bits.
RECTL OnSurface(const WideRect& r, const SURFOBJ* pso) {
    const RECTL surface = SurfaceRect(pso);
    // Limiting to the surface comes before the casts below: once the overlap is known not to be
    // empty, each side lies between 0 and the surface's size.
    const std::int64_t left = std::max<std::int64_t>(r.left, surface.left);
    const std::int64_t top = std::max<std::int64_t>(r.top, surface.top);
    const std::int64_t right = std::min<std::int64_t>(r.right, surface.right);
    const std::int64_t bottom = std::min<std::int64_t>(r.bottom, surface.bottom);
    if (left >= right || top >= bottom) {
        return RECTL{0, 0, 0, 0};
    }
    return RECTL{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

// Products of two values of 33 bits.
__extension__ typedef __int128 WideProduct;

// Where the clip lets drawing show on an engine bitmap.
struct ClipArea {
    // When false, only points inside rects may be drawn, so an empty list lets nothing through.
    bool all = true;
    std::vector<RECTL> rects;

    explicit ClipArea(CLIPOBJ* pco) {
        if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
            return;
        }
        all = false;
        // Any other clip that is not complex is just its bounds, so there is nothing to enumerate.
        if (pco->iDComplexity != DC_COMPLEX) {
            rects.push_back(pco->rclBounds);
            return;
        }
        // Starts the enumeration over; the CLIPOBJ_bEnum calls below then continue from where the
        // last one stopped.
        CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
        BOOL more = FALSE;
        do {
            // Laid out like ENUMRECTS, a count followed by rectangles, but with room for 16, as
            // the size passed below tells the enumerator.
            struct {
                ULONG c;
                RECTL arcl[16];
            } batch{};
            more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ENUMRECTS*>(&batch));
            // Added before the loop tests for more, because the last batch can hold rectangles
            // too: 20 of them would come as 16 and 4. The limit keeps the read inside the array.
            rects.insert(rects.end(), batch.arcl, batch.arcl + std::min<ULONG>(batch.c, 16));
        } while (more);
    }

    bool Contains(LONG x, LONG y) const {
        if (all) {
            return true;
        }
        for (const RECTL& r : rects) {
            // Right and bottom are exclusive, so rectangles that share an edge do not share
            // pixels.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                return true;
            }
        }
        return false;
    }
};

// A source pixel as a device colour: indices and 5-5-5 words through the
// translation; direct colours decoded when there is none. Without a
// translation a 24- or 32-bit pixel is already in the target's colours: the
// device's are red first, the stand-in's own bitmaps store theirs blue
// first.
// The point in 64 bits: a source point plus an offset into a target near
// the limits of 32 bits lies past them.
ULONG SourceColor(const SURFOBJ* pso, XLATEOBJ* pxlo, std::int64_t x64, std::int64_t y64, bool toDevice) {
    if (pso == nullptr || pso->pvScan0 == nullptr) {
        // The device surface reads back white.
        return WHITE;
    }
    // Points outside the source read as white too, so callers may pass any offset without checking
    // it first.
    if (x64 < 0 || y64 < 0 || x64 >= pso->sizlBitmap.cx || y64 >= pso->sizlBitmap.cy) {
        return WHITE;
    }
    const auto x = static_cast<LONG>(x64);
    const auto y = static_cast<LONG>(y64);
    // lDelta is signed: a bitmap stored bottom-up has a negative one and its rows run backwards
    // from pvScan0. The product is taken in 64 bits.
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<long long>(y) * pso->lDelta;
    // A translation marked trivial counts as none, and the pixel is then decoded here.
    const bool direct = pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0;
    switch (pso->iBitmapFormat) {
        case BMF_1BPP:
            // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of row[1].
            return XLATEOBJ_iXlate(pxlo, (row[x / 8] >> (7 - x % 8)) & 1);
        case BMF_4BPP:
            // Even columns are in the high half of the byte, odd ones in the low half.
            return XLATEOBJ_iXlate(pxlo, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
        case BMF_8BPP:
            return XLATEOBJ_iXlate(pxlo, row[x]);
        case BMF_16BPP: {
            const ULONG word = row[2 * x] | (row[2 * x + 1] << 8);
            if (!direct) {
                return XLATEOBJ_iXlate(pxlo, word);
            }
            // Repeats the top bits in the freed low ones so that the range is filled: 31 becomes
            // 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
            auto widen = [](ULONG v) { return (v << 3) | (v >> 2); };
            // The highest five bits of the word go to the lowest byte of the colour, and the
            // lowest five to the third byte.
            return widen((word >> 10) & 31) | (widen((word >> 5) & 31) << 8) | (widen(word & 31) << 16);
        }
        case BMF_24BPP:
        case BMF_32BPP: {
            const ULONG step = pso->iBitmapFormat == BMF_24BPP ? 3 : 4;
            const BYTE* p = row + static_cast<long long>(x) * step;
            const ULONG value = p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16);
            if (!direct) {
                return XLATEOBJ_iXlate(pxlo, value);
            }
            return toDevice ? value : p[2] | (p[1] << 8) | (static_cast<ULONG>(p[0]) << 16);
        }
        default:
            return WHITE;
    }
}

// Without a mask, or outside it, the bit reads as set, so the foreground operation applies there.
bool MaskBit(const SURFOBJ* mask, std::int64_t x, std::int64_t y) {
    if (mask == nullptr || mask->pvScan0 == nullptr || x < 0 || y < 0 || x >= mask->sizlBitmap.cx ||
        y >= mask->sizlBitmap.cy) {
        return true;
    }
    const BYTE* row = static_cast<const BYTE*>(mask->pvScan0) + static_cast<long long>(y) * mask->lDelta;
    return ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
}

// The pixel readers and writers below handle only these two formats. A device surface fails here
// and has to go through RenderThroughBitmap.
bool Drawable(const SURFOBJ* pso) {
    return pso != nullptr && pso->iType == STYPE_BITMAP &&
           (pso->iBitmapFormat == BMF_24BPP || pso->iBitmapFormat == BMF_32BPP);
}

struct BlitArgs {
    bool toDevice;
    SURFOBJ* source;
    SURFOBJ* mask;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    RECTL target;
    POINTL sourcePoint;
    POINTL maskPoint;
    BRUSHOBJ* brush;
    POINTL brushOrigin;
    ROP4 rop4;
};

bool BlitOnBitmap(SURFOBJ* dst, const BlitArgs& a, POINTL shift) {
    if (!Drawable(dst)) {
        return false;
    }
    const BYTE foreground = static_cast<BYTE>(a.rop4 & 0xFF);
    const BYTE background = static_cast<BYTE>((a.rop4 >> 8) & 0xFF);
    const bool usesPattern = standin::ApplyRop3(foreground, 0, 0x123456, 0x654321) !=
                                 standin::ApplyRop3(foreground, WHITE, 0x123456, 0x654321) ||
                             standin::ApplyRop3(background, 0, 0x123456, 0x654321) !=
                                 standin::ApplyRop3(background, WHITE, 0x123456, 0x654321);
    ULONG pattern = 0;
    // A hatch or pattern brush: its bitmap tiled from the brush origin.
    SURFOBJ* tile = nullptr;
    XLATEOBJ* tileXlate = nullptr;
    if (usesPattern) {
        if (a.brush == nullptr) {
            return false;
        }
        if (a.brush->iSolidColor != 0xFFFFFFFF) {
            pattern = a.brush->iSolidColor & WHITE;
        } else if (!standin::BrushPattern(a.brush, &tile, &tileXlate) || tile->pvScan0 == nullptr ||
                   tile->sizlBitmap.cx <= 0 || tile->sizlBitmap.cy <= 0) {
            return false;
        }
    }
    const WideRect target = Shifted(a.target, shift);
    const RECTL area = OnSurface(target, dst);
    // On an engine bitmap the clip applies here; through RenderThroughBitmap
    // the driver's copy applies it.
    const ClipArea clip(shift.x == 0 && shift.y == 0 ? a.clip : nullptr);
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x) {
            if (!clip.Contains(x, y)) {
                continue;
            }
            const std::int64_t dx = x - target.left;
            const std::int64_t dy = y - target.top;
            const ULONG source = SourceColor(a.source, a.xlate, a.sourcePoint.x + dx, a.sourcePoint.y + dy, a.toDevice);
            const bool front = a.mask == nullptr || MaskBit(a.mask, a.maskPoint.x + dx, a.maskPoint.y + dy);
            if (tile != nullptr) {
                // Where the pixel lies on the surface the call drew on.
                const auto wrap = [](std::int64_t v, LONG n) { return ((v % n) + n) % n; };
                pattern =
                    SourceColor(tile, tileXlate, wrap(std::int64_t{x} + shift.x - a.brushOrigin.x, tile->sizlBitmap.cx),
                                wrap(std::int64_t{y} + shift.y - a.brushOrigin.y, tile->sizlBitmap.cy), false);
            }
            const ULONG d = standin::ReadBitmapColor(dst, x, y);
            standin::WriteBitmapColor(dst, x, y,
                                      standin::ApplyRop3(front ? foreground : background, pattern, source, d));
        }
    }
    return true;
}

// Unlike a blit's, this target keeps its sides as the caller gave them, since their order tells
// whether to mirror.
struct StretchArgs {
    bool toDevice;
    SURFOBJ* source;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    RECTL target;
    RECTL sourceRect;
};

bool StretchOnBitmap(SURFOBJ* dst, const StretchArgs& a, POINTL shift) {
    if (!Drawable(dst)) {
        return false;
    }
    const bool flipX = a.target.right < a.target.left;
    const bool flipY = a.target.bottom < a.target.top;
    // In 64 bits, the products in 128: the sides of rectangles near the
    // limits of 32 bits take 33.
    const WideRect target = Shifted(Normalized(a.target), shift);
    const RECTL src = Normalized(a.sourceRect);
    const std::int64_t tw = target.right - target.left;
    const std::int64_t th = target.bottom - target.top;
    const std::int64_t sw = std::int64_t{src.right} - src.left;
    const std::int64_t sh = std::int64_t{src.bottom} - src.top;
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) {
        return true;
    }
    const RECTL area = OnSurface(target, dst);
    const ClipArea clip(shift.x == 0 && shift.y == 0 ? a.clip : nullptr);
    for (LONG y = area.top; y < area.bottom; ++y) {
        auto v = static_cast<std::int64_t>((WideProduct{2} * (y - target.top) + 1) * sh / (WideProduct{2} * th));
        if (flipY) {
            v = sh - 1 - v;
        }
        for (LONG x = area.left; x < area.right; ++x) {
            if (!clip.Contains(x, y)) {
                continue;
            }
            auto u = static_cast<std::int64_t>((WideProduct{2} * (x - target.left) + 1) * sw / (WideProduct{2} * tw));
            if (flipX) {
                u = sw - 1 - u;
            }
            standin::WriteBitmapColor(dst, x, y, SourceColor(a.source, a.xlate, src.left + u, src.top + v, a.toDevice));
        }
    }
    return true;
}

// Needs pixel memory and a format of known depth; EngEraseSurface checks both before it calls. The
// rectangle may have its sides reversed or reach past the surface.
void FillOnBitmap(SURFOBJ* dst, const RECTL& rect, ULONG color) {
    const RECTL area = Intersect(Normalized(rect), SurfaceRect(dst));
    const ULONG bpp = standin::BitsPerPixel(dst->iBitmapFormat);
    for (LONG y = area.top; y < area.bottom; ++y) {
        BYTE* row = static_cast<BYTE*>(dst->pvScan0) + static_cast<long long>(y) * dst->lDelta;
        for (LONG x = area.left; x < area.right; ++x) {
            if (bpp >= 24) {
                // All ones is tested apart because it stands for white; other values lose their
                // top byte.
                standin::WriteBitmapColor(dst, x, y, color == 0xFFFFFFFF ? WHITE : color & WHITE);
                continue;
            }
            // Indexed formats take the value as an index; all ones for white.
            const long long bit = static_cast<long long>(x) * bpp;
            // Writes the index from its highest bit down, touching only this pixel's bits. At 4
            // bits per pixel, x = 3 starts at bit 12, so it fills the low half of byte 1 and its
            // neighbour in the high half stays.
            for (ULONG b = 0; b < bpp; ++b) {
                const long long at = bit + b;
                const BYTE flag = static_cast<BYTE>(0x80 >> (at % 8));
                const bool set = ((color >> (bpp - 1 - b)) & 1) != 0;
                row[at / 8] = static_cast<BYTE>(set ? row[at / 8] | flag : row[at / 8] & ~flag);
            }
        }
    }
}

// Only record mode keeps the calls: a played job makes too many.
standin::FallbackCall& Log(standin::FallbackKind kind, SURFOBJ* target, const RECTL* rect) {
    // Gives the Eng functions something to fill in outside record mode, so they need no test of
    // their own. It is cleared each time, so nothing is carried over from an earlier call.
    static standin::FallbackCall scratch;
    if (gMode != standin::FallbackMode::Record) {
        scratch = standin::FallbackCall{};
        return scratch;
    }
    // The returned reference points into the vector and holds only until the next call is logged,
    // which may move the entries.
    Calls().emplace_back();
    standin::FallbackCall& call = Calls().back();
    call.kind = kind;
    call.target = target;
    // A null rectangle is recorded as absent through hasTargetRect, which then tells it from a
    // rectangle of zeros.
    if (rect != nullptr) {
        call.targetRect = *rect;
        call.hasTargetRect = true;
    }
    return call;
}

BOOL Recorded(standin::FallbackKind kind) { return gResults[static_cast<int>(kind)]; }

bool IsDevice(const SURFOBJ* pso) { return pso != nullptr && pso->iType == STYPE_DEVICE; }

}  // namespace

namespace standin {

void SetFallbackMode(FallbackMode mode) { gMode = mode; }

FallbackMode CurrentFallbackMode() { return gMode; }

// Refers to the live list, so later recorded calls appear in it and ResetFallbacks empties it.
const std::vector<FallbackCall>& FallbackCalls() { return Calls(); }

void SetFallbackResult(FallbackKind kind, BOOL result) { gResults[static_cast<int>(kind)] = result; }

// Restores the starting state: record mode, success for each kind, and no calls.
void ResetFallbacks() {
    gMode = FallbackMode::Record;
    std::fill(std::begin(gResults), std::end(gResults), TRUE);
    Calls().clear();
}

// Bit i of rop3 is the result for one combination of pattern (4), source (2) and destination (1).
// Each set bit adds its combination for all colour bits at once: 0xCC has bits 2, 3, 6 and 7,
// which together leave just the source.
ULONG ApplyRop3(BYTE rop3, ULONG pattern, ULONG source, ULONG destination) {
    ULONG result = 0;
    for (int i = 0; i < 8; ++i) {
        if (((rop3 >> i) & 1) == 0) {
            continue;
        }
        const ULONG p = (i & 4) != 0 ? pattern : ~pattern;
        const ULONG s = (i & 2) != 0 ? source : ~source;
        const ULONG d = (i & 1) != 0 ? destination : ~destination;
        result |= p & s & d;
    }
    // The complements above set bits beyond the 24 of a colour, so they are cut off here.
    return result & WHITE;
}

ULONG ReadBitmapColor(const SURFOBJ* pso, LONG x, LONG y) {
    if (!Drawable(pso) || x < 0 || y < 0 || x >= pso->sizlBitmap.cx || y >= pso->sizlBitmap.cy) {
        return WHITE;
    }
    // No translation and not for a device, so the blue-first bytes come back in the order
    // WriteBitmapColor takes.
    return SourceColor(pso, nullptr, x, y, false);
}

void WriteBitmapColor(SURFOBJ* pso, LONG x, LONG y, ULONG color) {
    // Points outside the bitmap and surfaces of other kinds are ignored without an error.
    if (!Drawable(pso) || x < 0 || y < 0 || x >= pso->sizlBitmap.cx || y >= pso->sizlBitmap.cy) {
        return;
    }
    const long long step = pso->iBitmapFormat == BMF_24BPP ? 3 : 4;
    BYTE* p = static_cast<BYTE*>(pso->pvScan0) + static_cast<long long>(y) * pso->lDelta + x * step;
    // The lowest byte of the colour goes to the third byte in memory and the third to the first.
    // In a 32-bit pixel the fourth byte is left as it was.
    p[0] = static_cast<BYTE>(color >> 16);
    p[1] = static_cast<BYTE>(color >> 8);
    p[2] = static_cast<BYTE>(color);
}

// Reads the affected part of the device into a 24-bit bitmap, lets paint change it, and has the
// driver copy it back. Both copies go through the driver's own DrvCopyBits, so a driver without
// one gets FALSE.
BOOL RenderThroughBitmap(SURFOBJ* device, CLIPOBJ* pco, const RECTL& bounds, BitmapPainter paint, void* context) {
    if (device == nullptr || paint == nullptr) {
        return FALSE;
    }
    RECTL area = Intersect(Normalized(bounds), SurfaceRect(device));
    if (pco != nullptr) {
        // Only the clip's bounds narrow the area here; its exact shape is left to the driver in
        // the copy back.
        area = Intersect(area, pco->rclBounds);
    }
    // Nothing visible counts as success, before the driver is asked for anything.
    if (Empty(area)) {
        return TRUE;
    }
    using PFN_DrvCopyBits = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
    auto copyBits = reinterpret_cast<PFN_DrvCopyBits>(DeviceFunction(device->hdev, INDEX_DrvCopyBits));
    if (copyBits == nullptr) {
        return FALSE;
    }
    const SIZEL size{area.right - area.left, area.bottom - area.top};
    SURFOBJ* bitmap = CreateBitmap(size, BMF_24BPP);
    if (bitmap == nullptr) {
        return FALSE;
    }
    RECTL whole{0, 0, size.cx, size.cy};
    // Where the bitmap lies on the device. It is the source point of the first copy and the shift
    // the painters subtract.
    POINTL origin{area.left, area.top};
    // Fetches the present contents first, since a painter may combine with them or leave pixels
    // untouched.
    BOOL ok = copyBits(bitmap, device, nullptr, nullptr, &whole, &origin);
    // If painting fails the copy back is skipped, so this function writes nothing to the device.
    if (ok && !paint(bitmap, origin, context)) {
        ok = FALSE;
    }
    if (ok) {
        // The bitmap holds blue first, so the copy back carries a translation whose source is
        // PAL_BGR. With flXlate at 0 it is not marked trivial.
        XlateConfig swap;
        swap.flXlate = 0;
        swap.iSrcType = PAL_BGR;
        XLATEOBJ* pxlo = CreateXlateObject(swap);
        POINTL zero{0, 0};
        // Here the caller's clip takes effect. The bitmap is read from its own 0,0 while area
        // gives the place on the device.
        ok = copyBits(device, bitmap, pco, pxlo, &area, &zero);
        DeleteXlateObject(pxlo);
    }
    // Every path after CreateBitmap succeeds ends here, with or without an error, so the bitmap is
    // freed once.
    DeleteBitmap(bitmap);
    return ok;
}

}  // namespace standin

namespace {

// The cast relies on the caller pairing this painter with a BlitArgs; PaintStretch needs a
// StretchArgs in the same way.
bool PaintBlit(SURFOBJ* bitmap, POINTL origin, void* context) {
    return BlitOnBitmap(bitmap, *static_cast<const BlitArgs*>(context), origin);
}

bool PaintStretch(SURFOBJ* bitmap, POINTL origin, void* context) {
    return StretchOnBitmap(bitmap, *static_cast<const StretchArgs*>(context), origin);
}

// Needs no origin, because the bitmap covers exactly the part of the device to be erased.
bool PaintWhite(SURFOBJ* bitmap, POINTL /*origin*/, void* /*context*/) {
    FillOnBitmap(bitmap, RECTL{0, 0, bitmap->sizlBitmap.cx, bitmap->sizlBitmap.cy}, 0xFFFFFFFF);
    return true;
}

}  // namespace

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    standin::FallbackCall& call = Log(standin::FallbackKind::BitBlt, psoTrg, prclTrg);
    call.source = psoSrc;
    call.mask = psoMask;
    call.clip = pco;
    call.xlate = pxlo;
    call.brush = pbo;
    call.rop4 = rop4;
    if (pptlSrc != nullptr) {
        call.sourcePoint = *pptlSrc;
        call.hasSourcePoint = true;
    }
    if (pptlMask != nullptr) {
        call.maskPoint = *pptlMask;
        call.hasMaskPoint = true;
    }
    if (pptlBrush != nullptr) {
        call.brushOrigin = *pptlBrush;
    }
    if (gMode == standin::FallbackMode::Record) {
        return Recorded(standin::FallbackKind::BitBlt);
    }
    if (psoTrg == nullptr || prclTrg == nullptr) {
        return FALSE;
    }
    BlitArgs args{IsDevice(psoTrg),
                  psoSrc,
                  psoMask,
                  pco,
                  pxlo,
                  Normalized(*prclTrg),
                  pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0},
                  pptlMask != nullptr ? *pptlMask : POINTL{0, 0},
                  pbo,
                  pptlBrush != nullptr ? *pptlBrush : POINTL{0, 0},
                  rop4};
    if (IsDevice(psoTrg)) {
        return standin::RenderThroughBitmap(psoTrg, pco, args.target, PaintBlit, &args);
    }
    return BlitOnBitmap(psoTrg, args, POINTL{0, 0}) ? TRUE : FALSE;
}

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* /*pca*/, POINTL* /*pptlHTOrg*/, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
    standin::FallbackCall& call = Log(standin::FallbackKind::StretchBlt, psoDest, prclDest);
    call.source = psoSrc;
    call.mask = psoMask;
    call.clip = pco;
    call.xlate = pxlo;
    call.stretchMode = iMode;
    if (prclSrc != nullptr) {
        call.sourceRect = *prclSrc;
    }
    if (pptlMask != nullptr) {
        call.maskPoint = *pptlMask;
        call.hasMaskPoint = true;
    }
    if (gMode == standin::FallbackMode::Record) {
        return Recorded(standin::FallbackKind::StretchBlt);
    }
    if (psoDest == nullptr || prclDest == nullptr || prclSrc == nullptr) {
        return FALSE;
    }
    // The rectangles go in as given so that a reversed target still mirrors; only the bounds
    // passed to RenderThroughBitmap are put in order.
    StretchArgs args{IsDevice(psoDest), psoSrc, pco, pxlo, *prclDest, *prclSrc};
    if (IsDevice(psoDest)) {
        return standin::RenderThroughBitmap(psoDest, pco, Normalized(*prclDest), PaintStretch, &args);
    }
    return StretchOnBitmap(psoDest, args, POINTL{0, 0}) ? TRUE : FALSE;
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    standin::FallbackCall& call = Log(standin::FallbackKind::EraseSurface, pso, prcl);
    call.color = iColor;
    if (gMode == standin::FallbackMode::Record) {
        return Recorded(standin::FallbackKind::EraseSurface);
    }
    if (pso == nullptr || prcl == nullptr) {
        return FALSE;
    }
    if (IsDevice(pso)) {
        // There is no clip to pass, so the whole rectangle is erased as far as it lies on the
        // surface. The device is painted white whatever iColor holds.
        return standin::RenderThroughBitmap(pso, nullptr, *prcl, PaintWhite, nullptr);
    }
    // FillOnBitmap writes straight into the pixel memory and steps by the depth, so a surface
    // without either is refused here.
    if (pso->pvScan0 == nullptr || standin::BitsPerPixel(pso->iBitmapFormat) == 0) {
        return FALSE;
    }
    FillOnBitmap(pso, *prcl, iColor);
    return TRUE;
}
