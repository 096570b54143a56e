// Picks on the largest real map copied 4 x 4 times (about 355 000 faces), the whole grid in view from above in
// perspective, each next to a floor from the same rounds: projecting the same handle points from one packed
// table and keeping the nearest, the least a pick over every candidate must do. And the same picks on the map
// copied 8 x 8 times (about 1.4 million faces), the whole grid in view, each next to the same pick on the map
// itself framed the same way: a pick through the index should cost what lies near the mouse, not the map.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_maps.h"
#include "geometry/plane_equation.h"
#include "paired_rounds.h"
#include "selection/picking.h"
#include "view/projection.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;

struct PickScene {
    zd::MapDocument document;
    std::vector<zd::Vec3> faceCentres;
    std::vector<zd::Vec3> brushCorners;
};

PickScene makeScene(int32_t side) {
    PickScene s;
    s.document = zd::bench::gridOfCopies(zd::bench::largestMapText(), side);
    zd::View view = zd::defaultView;
    zd::bench::frameWholeMap(view, zd::bench::boundsOf(s.document), 3, kWidth, kHeight);
    zd::appendElement(s.document.views, s.document.viewCount, view);
    for (const zd::Entity& entity : s.document.entities) {
        for (const zd::Brush& brush : entity.brushes) {
            s.brushCorners.push_back(brush.mins);
            for (const zd::Plane& plane : brush.planes) s.faceCentres.push_back(zd::faceCenter(brush, plane));
        }
        s.brushCorners.push_back(entity.origin);
    }
    // The index is built before the rounds, as the first paint after an Open builds it.
    zd::pickPlane(s.document, s.document.views[0], 0, 0);
    return s;
}

const PickScene& scene() {
    static const PickScene made = makeScene(4);
    return made;
}
const PickScene& single() {
    static const PickScene made = makeScene(1);
    return made;
}
const PickScene& sixtyFour() {
    static const PickScene made = makeScene(8);
    return made;
}

// The nearest of the points to the mouse in whole pixels: projection, truncation and distance only.
double nearestOf(const std::vector<zd::Vec3>& points, const zd::View& view, int32_t mx, int32_t my) {
    double best = 1e30;
    zd::resetProjection();
    for (const zd::Vec3& point : points) {
        zd::Vec3 screen;
        if (!zd::projectPoint(zd::toView(point, view), view, screen)) continue;
        const double dx = static_cast<double>(static_cast<int64_t>(screen.x) - mx);
        const double dy = static_cast<double>(static_cast<int64_t>(screen.y) - my);
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

// Mouse positions spread over the window, so that no one place favours a search order.
constexpr int32_t kClicks[][2] = {{0, 0}, {-500, 400}, {420, -380}, {-90, -300}, {610, 250}};

template <typename Pick>
void pickRow(benchmark::State& state, Pick pick, const std::vector<zd::Vec3>& floorPoints) {
    if (zd::bench::largestMapText().empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const PickScene& s = scene();
    const zd::View& view = s.document.views[0];
    zd::bench::PairedRounds rounds;
    std::size_t click = 0;
    for (auto _ : state) {
        const int32_t mx = kClicks[click][0];
        const int32_t my = kClicks[click][1];
        click = (click + 1) % std::size(kClicks);
        rounds.figure([&] { benchmark::DoNotOptimize(pick(s.document, view, mx, my)); });
        rounds.floor([&] { benchmark::DoNotOptimize(nearestOf(floorPoints, view, mx, my)); });
    }
    rounds.report(state);
    state.counters["candidates"] = static_cast<double>(floorPoints.size());
}

void BM_PickFaceOnSixteenCopies(benchmark::State& state) {
    pickRow(state, [](const zd::MapDocument& d, const zd::View& v, int32_t x, int32_t y) {
        return zd::pickPlane(d, v, x, y).planeIndex;
    }, scene().faceCentres);
}
BENCHMARK(BM_PickFaceOnSixteenCopies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PickEntityOrBrushOnSixteenCopies(benchmark::State& state) {
    pickRow(state, [](const zd::MapDocument& d, const zd::View& v, int32_t x, int32_t y) {
        return zd::pickEntityOrBrush(d, v, x, y).brushIndex;
    }, scene().brushCorners);
}
BENCHMARK(BM_PickEntityOrBrushOnSixteenCopies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A pick on the 8 x 8 grid against the same pick on the map itself, at the same mouse positions.
template <typename Pick>
void scaledPickRow(benchmark::State& state, Pick pick) {
    if (zd::bench::largestMapText().empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const PickScene& large = sixtyFour();
    const PickScene& small = single();
    zd::bench::PairedRounds rounds;
    std::size_t click = 0;
    for (auto _ : state) {
        const int32_t mx = kClicks[click][0];
        const int32_t my = kClicks[click][1];
        click = (click + 1) % std::size(kClicks);
        rounds.figure([&] { benchmark::DoNotOptimize(pick(large.document, large.document.views[0], mx, my)); });
        rounds.floor([&] { benchmark::DoNotOptimize(pick(small.document, small.document.views[0], mx, my)); });
    }
    rounds.report(state);
    state.counters["faces"] = static_cast<double>(large.faceCentres.size());
    state.counters["handles"] = static_cast<double>(large.brushCorners.size());
}

void BM_PickFaceOnSixtyFourCopies(benchmark::State& state) {
    scaledPickRow(state, [](const zd::MapDocument& d, const zd::View& v, int32_t x, int32_t y) {
        return zd::pickPlane(d, v, x, y).planeIndex;
    });
}
BENCHMARK(BM_PickFaceOnSixtyFourCopies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PickEntityOrBrushOnSixtyFourCopies(benchmark::State& state) {
    scaledPickRow(state, [](const zd::MapDocument& d, const zd::View& v, int32_t x, int32_t y) {
        return zd::pickEntityOrBrush(d, v, x, y).brushIndex;
    });
}
BENCHMARK(BM_PickEntityOrBrushOnSixtyFourCopies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
