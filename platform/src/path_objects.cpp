// Path objects as the engine hands them to the drivers: subpaths of lines
// and Bezier curves in 28.4, walked in batches. Engine-owned paths (the
// player's, glyph outlines) are deleted by their maker; region paths are the
// driver's and come back through EngDeletePath.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace {

// A stretch of one subpath that one kind of batch covers: lines (the start
// point counts as one) or curve points.
struct Run {
    bool bezier = false;
    std::size_t first = 0;
    std::size_t count = 0;
};

struct Subpath {
    std::vector<POINTFIX> points;
    std::vector<Run> runs;
    bool closed = false;
    bool resetStyle = false;
};

struct PathRecord {
    PATHOBJ po{};
    std::vector<Subpath> subpaths;
    ULONG batchPoints = 0;
    bool driverOwned = false;
    std::size_t subpath = 0;
    std::size_t run = 0;
    std::size_t offset = 0;
    // A fresh block per batch: a driver that reads a batch after the next
    // call reads freed memory, which AddressSanitizer reports.
    std::unique_ptr<POINTFIX[]> batch;
};

std::unordered_map<const PATHOBJ*, std::unique_ptr<PathRecord>>& Paths() {
    static std::unordered_map<const PATHOBJ*, std::unique_ptr<PathRecord>> paths;
    return paths;
}

long gLiveEnginePaths = 0;
long gLiveDriverPaths = 0;

PathRecord* FindPath(const PATHOBJ* ppo) {
    auto& paths = Paths();
    auto it = paths.find(ppo);
    return it == paths.end() ? nullptr : it->second.get();
}

PATHOBJ* Register(std::unique_ptr<PathRecord> record) {
    PATHOBJ* ppo = &record->po;
    if (record->driverOwned) {
        ++gLiveDriverPaths;
        standin::detail::CountUp(standin::Account::EngineBlocks);
    } else {
        ++gLiveEnginePaths;
    }
    Paths().emplace(ppo, std::move(record));
    return ppo;
}

void Unregister(const PATHOBJ* ppo) {
    auto& paths = Paths();
    auto it = paths.find(ppo);
    if (it->second->driverOwned) {
        --gLiveDriverPaths;
        standin::detail::CountDown(standin::Account::EngineBlocks);
    } else {
        --gLiveEnginePaths;
    }
    paths.erase(it);
}

}  // namespace

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    PathRecord* record = FindPath(ppo);
    if (record == nullptr) {
        return;
    }
    record->subpath = 0;
    record->run = 0;
    record->offset = 0;
    record->batch.reset();
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    if (ppd == nullptr) {
        return FALSE;
    }
    *ppd = PATHDATA{};
    PathRecord* record = FindPath(ppo);
    if (record == nullptr) {
        return FALSE;
    }
    record->batch.reset();
    if (record->subpath >= record->subpaths.size()) {
        return FALSE;
    }
    const Subpath& subpath = record->subpaths[record->subpath];
    const Run& run = subpath.runs[record->run];
    const std::size_t remaining = run.count - record->offset;
    const bool split = standin::ShouldFail(standin::Fault::PathBatchSplit);
    std::size_t take = remaining;
    if (run.bezier) {
        // A curve is never cut between batches: sizes round down to whole
        // curves, at least one.
        std::size_t limit =
            record->batchPoints == 0 ? remaining : std::max<std::size_t>(3, record->batchPoints / 3 * 3);
        if (split) {
            limit = 3;
        }
        take = std::min(remaining, limit);
        // The withheld point opens the next batch, so every point still comes
        // exactly once.
        if (standin::ShouldFail(standin::Fault::PathMalformedBatch) && take > 1) {
            --take;
        }
    } else {
        std::size_t limit = record->batchPoints == 0 ? remaining : record->batchPoints;
        if (split) {
            limit = 1;
        }
        take = std::min(remaining, limit);
    }

    FLONG flags = run.bezier ? PD_BEZIERS : 0;
    if (record->run == 0 && record->offset == 0) {
        flags |= PD_BEGINSUBPATH | (subpath.resetStyle ? PD_RESETSTYLE : 0);
    }
    record->batch = std::make_unique<POINTFIX[]>(take);
    std::copy_n(subpath.points.begin() + static_cast<std::ptrdiff_t>(run.first + record->offset), take,
                record->batch.get());
    record->offset += take;
    if (record->offset == run.count) {
        record->offset = 0;
        if (++record->run == subpath.runs.size()) {
            flags |= PD_ENDSUBPATH | (subpath.closed ? PD_CLOSEFIGURE : 0);
            record->run = 0;
            ++record->subpath;
        }
    }
    ppd->flags = flags;
    ppd->count = static_cast<ULONG>(take);
    ppd->pptfx = record->batch.get();
    if (record->subpath < record->subpaths.size()) {
        return TRUE;
    }
    // The last batch: FALSE with it, or TRUE and an empty batch next.
    return standin::ShouldFail(standin::Fault::PathEmptyLastBatch) ? TRUE : FALSE;
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
    if (prectfx == nullptr) {
        return;
    }
    *prectfx = RECTFX{};
    PathRecord* record = FindPath(ppo);
    if (record == nullptr) {
        return;
    }
    bool first = true;
    for (const Subpath& subpath : record->subpaths) {
        for (const POINTFIX& p : subpath.points) {
            if (first) {
                *prectfx = RECTFX{p.x, p.y, p.x, p.y};
                first = false;
                continue;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, p.x);
            prectfx->yTop = std::min(prectfx->yTop, p.y);
            prectfx->xRight = std::max(prectfx->xRight, p.x);
            prectfx->yBottom = std::max(prectfx->yBottom, p.y);
        }
    }
}

void EngDeletePath(PATHOBJ* ppo) {
    if (ppo == nullptr) {
        return;
    }
    PathRecord* record = FindPath(ppo);
    if (record == nullptr || !record->driverOwned) {
        // Freeing an engine-owned path (a glyph outline) or one never handed
        // out corrupts the engine; the tests must hear of it.
        std::fprintf(stderr, "EngDeletePath: %s path\n", record == nullptr ? "unknown" : "engine-owned");
        std::abort();
    }
    Unregister(ppo);
}

namespace {

std::unique_ptr<PathRecord> Build(const standin::PathObjectConfig& config) {
    auto record = std::make_unique<PathRecord>();
    record->batchPoints = config.batchPoints;
    ULONG curves = 0;
    bool anyBezier = false;
    for (const standin::SubpathConfig& source : config.subpaths) {
        Subpath subpath;
        subpath.closed = source.closed;
        subpath.resetStyle = source.resetStyle;
        subpath.points.push_back(source.start);
        subpath.runs.push_back(Run{false, 0, 1});
        ULONG segments = 0;
        for (const standin::PathPart& part : source.parts) {
            if (part.points.empty()) {
                continue;
            }
            if (part.bezier && part.points.size() % 3 != 0) {
                return nullptr;
            }
            if (subpath.runs.back().bezier == part.bezier) {
                subpath.runs.back().count += part.points.size();
            } else {
                subpath.runs.push_back(Run{part.bezier, subpath.points.size(), part.points.size()});
            }
            subpath.points.insert(subpath.points.end(), part.points.begin(), part.points.end());
            segments += static_cast<ULONG>(part.bezier ? part.points.size() / 3 : part.points.size());
            anyBezier = anyBezier || part.bezier;
        }
        // The closing line of a closed figure is a line of the path too.
        if (subpath.closed && segments > 0) {
            ++segments;
        }
        curves += segments;
        record->subpaths.push_back(std::move(subpath));
    }
    record->po.fl = (anyBezier ? PO_BEZIERS : 0) | (config.ellipse ? PO_ELLIPSE : 0);
    record->po.cCurves = curves;
    return record;
}

}  // namespace

namespace standin {

PATHOBJ* CreatePathObject(const PathObjectConfig& config) {
    std::unique_ptr<PathRecord> record = Build(config);
    return record == nullptr ? nullptr : Register(std::move(record));
}

bool DeletePathObject(PATHOBJ* ppo) {
    PathRecord* record = FindPath(ppo);
    if (record == nullptr || record->driverOwned) {
        return false;
    }
    Unregister(ppo);
    return true;
}

PATHOBJ* CreateRectanglePath(const std::vector<RECTL>& rects) {
    constexpr LONG kLimit = 0x7FFFFFF;  // the largest magnitude 28.4 holds
    PathObjectConfig config;
    for (const RECTL& r : rects) {
        for (LONG v : {r.left, r.top, r.right, r.bottom}) {
            if (v > kLimit || v < -kLimit) {
                return nullptr;
            }
        }
        const POINTFIX topLeft{r.left * 16, r.top * 16};
        const POINTFIX topRight{r.right * 16, r.top * 16};
        const POINTFIX bottomRight{r.right * 16, r.bottom * 16};
        const POINTFIX bottomLeft{r.left * 16, r.bottom * 16};
        config.subpaths.push_back(
            SubpathConfig{topLeft, {PathPart{false, {topRight, bottomRight, bottomLeft}}}, true, false});
    }
    std::unique_ptr<PathRecord> record = Build(config);
    record->driverOwned = true;
    return Register(std::move(record));
}

long LivePathObjects() { return gLiveEnginePaths; }

long LiveClipPaths() { return gLiveDriverPaths; }

}  // namespace standin
