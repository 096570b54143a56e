// The whole of the map copied 1, 16 (4 x 4) and 64 (8 x 8) times in view, in perspective, painted into the
// window's 1280 x 1024 QImage surface on every core the process may use (scripts/bench pins it to cores 1-8),
// against the same paint of the map itself framed the same way, its time multiplied by the ratio of the
// segments the two paints draw; one_core_ms is the same paint on one thread.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "bench_maps.h"
#include "document/parallel_work.h"
#include "document/record_ops.h"
#include "paired_rounds.h"
#include "platform/qt/qimage_device.h"
#include "view/pens.h"
#include "view/scene_render.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;

// Counts the device segments of a paint (lines and the sides of frames) on a window-sized surface.
class SegmentCounter final : public zd::DrawingDevice {
public:
    int64_t segments = 0;
    void selectColorPen(zd::ColorRef) override {}
    void selectStockPen(zd::StockPen) override {}
    void selectHollowBrush() override {}
    void moveTo(int32_t, int32_t) override {}
    void lineTo(int32_t, int32_t) override { ++segments; }
    void ellipse(int32_t, int32_t, int32_t, int32_t) override {}
    void polyline(const zd::DevicePoint*, int32_t count) override { segments += count > 1 ? count - 1 : 0; }
    void setTextColor(zd::ColorRef) override {}
    void setTransparentBackground() override {}
    void textOut(int32_t, int32_t, const std::string&) override {}
    bool drawableArea(int32_t& width, int32_t& height) const override {
        width = kWidth;
        height = kHeight;
        return true;
    }
};

// A document with one view drawn into a window-sized surface whose view origin is its centre.
struct Scene {
    zd::MapDocument document;
    zd::DrawContext context;
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};

    explicit Scene(zd::MapDocument source) : document(std::move(source)) {
        zd::setDrawOrigin(&context, kWidth / 2, kHeight / 2);
        zd::appendView(document);
        zd::setViewDrawContext(document, 0, &context);
        zd::bench::frameWholeMap(document.views[0], zd::bench::boundsOf(document), 3, kWidth, kHeight);
    }
    // The editor's repaint: the background, then the scene, on the given threads (0: as the editor chooses).
    void repaint(int32_t threads) {
        zd::setPaintThreads(threads);
        surface.fill(Qt::black);
        zd::QImageDevice device(&surface);
        zd::beginDrawing(context, &device);
        zd::drawScene(document, 0);
        zd::setPaintThreads(0);
    }
    int64_t segments() {
        SegmentCounter device;
        zd::beginDrawing(context, &device);
        zd::drawScene(document, 0);
        return device.segments;
    }
};

void BM_WholeMapOnCores(benchmark::State& state) {
    if (zd::bench::largestMapText().empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    zd::createPens();
    const auto side = static_cast<int32_t>(state.range(0));
    Scene single(zd::bench::parseText(zd::bench::largestMapText()));
    Scene grid(side == 1 ? zd::bench::parseText(zd::bench::largestMapText())
                         : zd::bench::gridOfCopies(zd::bench::largestMapText(), side));
    // The first paint after an Open builds the figures' index; the rows time the paints after it.
    single.repaint(0);
    grid.repaint(0);
    const double segments = static_cast<double>(grid.segments());
    const double singleSegments = static_cast<double>(single.segments());
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { grid.repaint(0); });
        rounds.floor([&] { single.repaint(0); });
        rounds.reference("one_core", [&] { grid.repaint(1); });
    }
    rounds.scaleFloor(segments / singleSegments);
    rounds.report(state);
    state.counters["segments"] = segments;
    state.counters["single_segments"] = singleSegments;
    state.counters["cores"] = zd::usableCores();
    zd::deletePens();
}
BENCHMARK(BM_WholeMapOnCores)->ArgName("side")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
