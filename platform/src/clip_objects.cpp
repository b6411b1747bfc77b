// Clip objects as the engine hands them to the drivers: the whole surface or
// band, one rectangle, or a list of disjoint rectangles, enumerated in
// batches and handed out as a path.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/objects.h"
#include "platform/standin.h"

namespace {

struct ClipRecord {
    CLIPOBJ co{};
    // The region as made: for DC_TRIVIAL and DC_RECT the one rectangle, so a
    // driver's change to rclBounds does not reach the enumeration.
    std::vector<RECTL> rects;
    ULONG batch = 0;
    std::vector<RECTL> order;
    std::size_t next = 0;
};

std::unordered_map<const CLIPOBJ*, std::unique_ptr<ClipRecord>>& Clips() {
    static std::unordered_map<const CLIPOBJ*, std::unique_ptr<ClipRecord>> clips;
    return clips;
}

ClipRecord* FindClip(const CLIPOBJ* pco) {
    auto& clips = Clips();
    auto it = clips.find(pco);
    return it == clips.end() ? nullptr : it->second.get();
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool Disjoint(std::vector<RECTL> rects) {
    std::sort(rects.begin(), rects.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size() && rects[j].top < rects[i].bottom; ++j) {
            if (!Empty(Intersect(rects[i], rects[j]))) {
                return false;
            }
        }
    }
    return true;
}

// One identity per distinct region, so that a driver's cache keyed on iUniq
// hits when the engine makes a fresh object for the same region.
ULONG UniqFor(BYTE complexity, const RECTL& bounds, std::vector<RECTL> rects) {
    static std::map<std::vector<LONG>, ULONG> known;
    static ULONG next = 1;
    std::sort(rects.begin(), rects.end(),
              [](const RECTL& a, const RECTL& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    std::vector<LONG> key{complexity, bounds.left, bounds.top, bounds.right, bounds.bottom};
    for (const RECTL& r : rects) {
        key.insert(key.end(), {r.left, r.top, r.right, r.bottom});
    }
    auto [it, added] = known.emplace(std::move(key), next);
    if (added) {
        ++next;
    }
    return it->second;
}

std::vector<RECTL> Ordered(std::vector<RECTL> rects, ULONG direction) {
    const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    const bool leftward = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    std::sort(rects.begin(), rects.end(), [&](const RECTL& a, const RECTL& b) {
        if (up ? a.bottom != b.bottom : a.top != b.top) {
            return up ? a.bottom > b.bottom : a.top < b.top;
        }
        return leftward ? a.right > b.right : a.left < b.left;
    });
    return rects;
}

void WriteRects(ENUMRECTS* pv, const RECTL* rects, std::size_t count) {
    // Through bytes: the record declares room for one rectangle, the caller's
    // block may hold more.
    std::memcpy(reinterpret_cast<BYTE*>(pv) + offsetof(ENUMRECTS, arcl), rects, count * sizeof(RECTL));
    pv->c = static_cast<ULONG>(count);
}

}  // namespace

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL /*bAll*/, ULONG iType, ULONG iDirection, ULONG /*cLimit*/) {
    ClipRecord* record = FindClip(pco);
    if (record == nullptr) {
        // A record the engine never made (a driver's own): only its bounds
        // are known.
        return pco != nullptr && pco->iDComplexity != DC_COMPLEX ? 1 : 0;
    }
    record->order = iType == CT_RECTANGLES ? Ordered(record->rects, iDirection) : std::vector<RECTL>{};
    record->next = 0;
    return static_cast<ULONG>(record->order.size());
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ENUMRECTS* pv) {
    if (pv == nullptr || cj < sizeof(ULONG)) {
        return FALSE;
    }
    pv->c = 0;
    const std::size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
    ClipRecord* record = FindClip(pco);
    if (record == nullptr) {
        // Without engine state there is no position: every walk is one batch.
        if (pco != nullptr && pco->iDComplexity != DC_COMPLEX && room > 0) {
            WriteRects(pv, &pco->rclBounds, 1);
        }
        return FALSE;
    }
    const std::size_t remaining = record->order.size() - record->next;
    if (remaining == 0) {
        return FALSE;
    }
    std::size_t take = std::min(remaining, room);
    if (record->batch != 0) {
        take = std::min<std::size_t>(take, record->batch);
    }
    if (standin::ShouldFail(standin::Fault::ClipBatchOne)) {
        take = std::min<std::size_t>(take, 1);
    }
    WriteRects(pv, record->order.data() + record->next, take);
    record->next += take;
    if (record->next < record->order.size()) {
        return TRUE;
    }
    // The last rectangles: FALSE with them, or TRUE and an empty batch next.
    return standin::ShouldFail(standin::Fault::ClipEmptyLastBatch) ? TRUE : FALSE;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    ClipRecord* record = FindClip(pco);
    if (record == nullptr || standin::ShouldFail(standin::Fault::ClipPath)) {
        return nullptr;
    }
    return standin::CreateRectanglePath(Ordered(record->rects, CD_RIGHTDOWN));
}

namespace standin {

CLIPOBJ* CreateClipObject(const ClipConfig& config) {
    auto record = std::make_unique<ClipRecord>();
    CLIPOBJ& co = record->co;
    co.iDComplexity = config.iDComplexity;
    co.iMode = TC_RECTANGLES;
    switch (config.iDComplexity) {
        case DC_TRIVIAL:
            co.rclBounds = config.rclBounds;
            co.iFComplexity = FC_RECT;
            record->rects = {config.rclBounds};
            break;
        case DC_RECT:
            if (Empty(config.rclBounds)) {
                return nullptr;
            }
            co.rclBounds = config.rclBounds;
            co.iFComplexity = FC_RECT;
            record->rects = {config.rclBounds};
            break;
        case DC_COMPLEX: {
            if (std::any_of(config.rects.begin(), config.rects.end(), Empty) || !Disjoint(config.rects)) {
                return nullptr;
            }
            record->rects = config.rects;
            if (!config.rects.empty()) {
                RECTL bounds = config.rects.front();
                for (const RECTL& r : config.rects) {
                    bounds = RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                   std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
                }
                co.rclBounds = bounds;
            }
            co.iFComplexity = config.rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
            break;
        }
        default:
            return nullptr;
    }
    co.iUniq = config.cacheable ? UniqFor(co.iDComplexity, co.rclBounds, record->rects) : 0;
    record->batch = config.batch;
    // Made ready to walk, as if started in CD_ANY order.
    record->order = Ordered(record->rects, CD_ANY);
    CLIPOBJ* pco = &record->co;
    Clips().emplace(pco, std::move(record));
    return pco;
}

bool DeleteClipObject(CLIPOBJ* pco) { return Clips().erase(pco) == 1; }

ClipConfig CutClipToArea(const ClipConfig& clip, const RECTL& area) {
    ClipConfig cut;
    cut.batch = clip.batch;
    cut.cacheable = clip.cacheable;
    if (clip.iDComplexity == DC_TRIVIAL) {
        cut.iDComplexity = DC_TRIVIAL;
        cut.rclBounds = area;
        return cut;
    }
    std::vector<RECTL> kept;
    if (clip.iDComplexity == DC_RECT) {
        kept.push_back(Intersect(clip.rclBounds, area));
    } else {
        for (const RECTL& r : clip.rects) {
            kept.push_back(Intersect(r, area));
        }
    }
    kept.erase(std::remove_if(kept.begin(), kept.end(), Empty), kept.end());
    if (kept.size() == 1) {
        cut.iDComplexity = DC_RECT;
        cut.rclBounds = kept.front();
    } else {
        cut.iDComplexity = DC_COMPLEX;
        cut.rects = std::move(kept);
    }
    return cut;
}

ClipConfig RegionClip(const std::vector<RECTL>& spans, const ClipConfig& clip) {
    std::vector<RECTL> clipRects;
    if (clip.iDComplexity == DC_COMPLEX) {
        clipRects = clip.rects;
    } else {
        clipRects.push_back(clip.rclBounds);
    }
    std::sort(clipRects.begin(), clipRects.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
    std::vector<RECTL> done;
    // The rectangles that reach the row before, by their left and right.
    std::map<std::pair<LONG, LONG>, RECTL> open;
    std::map<std::pair<LONG, LONG>, RECTL> reaching;
    std::vector<RECTL> pieces;
    std::size_t i = 0;
    while (i < spans.size()) {
        const LONG y = spans[i].top;
        pieces.clear();
        for (; i < spans.size() && spans[i].top == y; ++i) {
            for (const RECTL& c : clipRects) {
                if (c.top > y) {
                    break;
                }
                if (y >= c.bottom) {
                    continue;
                }
                const RECTL piece{std::max(spans[i].left, c.left), y, std::min(spans[i].right, c.right), y + 1};
                if (!Empty(piece)) {
                    pieces.push_back(piece);
                }
            }
        }
        for (const RECTL& piece : pieces) {
            const std::pair<LONG, LONG> sides{piece.left, piece.right};
            auto it = open.find(sides);
            if (it != open.end() && it->second.bottom == y) {
                RECTL grown = it->second;
                grown.bottom = y + 1;
                reaching[sides] = grown;
                open.erase(it);
            } else {
                reaching[sides] = piece;
            }
        }
        // What does not go on into this row is finished.
        for (const auto& [sides, rect] : open) {
            done.push_back(rect);
        }
        open.swap(reaching);
        reaching.clear();
    }
    for (const auto& [sides, rect] : open) {
        done.push_back(rect);
    }
    ClipConfig out;
    out.cacheable = false;
    out.batch = clip.batch;
    if (done.size() == 1) {
        out.iDComplexity = DC_RECT;
        out.rclBounds = done.front();
    } else {
        out.iDComplexity = DC_COMPLEX;
        out.rects = std::move(done);
    }
    return out;
}

long LiveClipObjects() { return static_cast<long>(Clips().size()); }

}  // namespace standin
