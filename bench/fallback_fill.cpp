// The player's own fill of what a driver refuses, on a wide-pen stroke of
// many segments: its outline is thousands of polygons, and the fill's cost
// should grow with the rows plus the edges, not with their product.
#include <benchmark/benchmark.h>

#include <vector>

#include "shape_raster.h"

namespace {

// A zigzag of the given segments across a 600-dpi Letter band, each
// segment 40 pixels along and 30 pixels up or down.
std::vector<player::Polyline> Zigzag(int segments) {
    player::Polyline line;
    for (int i = 0; i <= segments; ++i) {
        const LONG x = 100 + (i * 40) % 4800;
        const LONG y = 100 + (i % 2) * 30 + (i * 40 / 4800) * 50;
        line.points.push_back(POINTFIX{x * 16, y * 16});
    }
    return {line};
}

void WideStrokeFill(benchmark::State& state) {
    player::ShapePen pen;
    pen.geometric = true;
    pen.width = 20;
    const std::vector<player::RasterPolygon> outline =
        player::StrokeOutline(Zigzag(static_cast<int>(state.range(0))), pen);
    std::size_t edges = 0;
    for (const player::RasterPolygon& polygon : outline) {
        edges += polygon.size();
    }
    const RECTL band{0, 0, 5100, 1100};
    std::size_t spans = 0;
    for (auto _ : state) {
        const std::vector<RECTL> out = player::PolygonSpans(outline, true, band);
        spans = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["edges"] = static_cast<double>(edges);
    state.counters["spans"] = static_cast<double>(spans);
}

BENCHMARK(WideStrokeFill)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
