// Painting the whole largest real map through the pen table and the scene renderer into a device that only
// counts calls, next to a floor measured in the same run: the projection of both ends of every brush edge,
// the least any wireframe paint must do. The "x_floor" counter is the ratio of the two.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "paired_rounds.h"
#include "view/drawing_device.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/scene_render.h"

namespace {

const char* const kMap = ZD_MAPS_DIR "/e3m4.map";

// A device that draws nothing, so the figure is the renderer's own cost.
class CountingDevice final : public zd::DrawingDevice {
public:
    int64_t calls = 0;
    void selectColorPen(zd::ColorRef) override { ++calls; }
    void selectStockPen(zd::StockPen) override { ++calls; }
    void selectHollowBrush() override { ++calls; }
    void moveTo(int32_t, int32_t) override { ++calls; }
    void lineTo(int32_t, int32_t) override { ++calls; }
    void ellipse(int32_t, int32_t, int32_t, int32_t) override { ++calls; }
    void polyline(const zd::DevicePoint*, int32_t) override { ++calls; }
    void setTextColor(zd::ColorRef) override { ++calls; }
    void setTransparentBackground() override { ++calls; }
    void textOut(int32_t, int32_t, const std::string&) override { ++calls; }
};

void BM_PaintLargeMap(benchmark::State& state) {
    zd::MapDocument document;
    if (!zd::readMapFile(kMap, document).ok) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    zd::DrawContext* context = zd::newDrawContext();
    zd::setDrawOrigin(context, 320, 240);
    zd::createPens();
    zd::appendView(document);
    zd::setViewDrawContext(document, 0, context);
    zd::View& view = document.views[0];
    // Far enough above the map, looking down, that the whole of it lies in front of the camera.
    view.eye = zd::Vec3{0, 0, 8192};
    view.projection = 3;
    view.scale = 0.2;
    CountingDevice device;

    auto floor = [&] {
        int64_t visible = 0;
        zd::Vec3 a, b;
        for (const zd::Entity& entity : document.entities)
            for (const zd::Brush& brush : entity.brushes)
                for (const zd::BrushEdge& edge : brush.edges) {
                    zd::Vec3 start, end;
                    if (!zd::edgePoints(brush, edge, start, end)) continue;
                    visible += zd::projectPoint(zd::toView(start, view), view, a) &&
                               zd::projectPoint(zd::toView(end, view), view, b);
                }
        benchmark::DoNotOptimize(visible);
    };
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            zd::beginDrawing(*context, &device);
            zd::drawScene(document, 0);
        });
        rounds.floor(floor);
    }
    rounds.report(state);
    state.counters["device_calls"] = static_cast<double>(device.calls) / static_cast<double>(state.iterations());
    zd::deletePens();
    zd::freeDrawContext(context);
}
BENCHMARK(BM_PaintLargeMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
