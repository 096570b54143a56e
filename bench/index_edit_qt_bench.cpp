// What an addition, a removal and a move cost the spatial index and the entity refresh, on the largest map
// itself (side 1) and copied 8 x 8 times (side 8), each against the same on the map itself in the same rounds:
// - a new cube brush added to the world as a command, then the next paint of the start view;
// - a brush in the middle of the world's table deleted as a command (the last brush moves into its slot),
//   then the next paint;
// - the undo of that deletion, then the next paint;
// - one brush moved, with the refresh of its entity (the world), without a paint; on the map as it is (its
//   world holds 4 brushes, the rest lie in func_group entities) and with every brush moved into the world.
// Beside them, what the same change cost before the index followed additions and removals: a build of the
// whole index (its own row) and, for the move, a walk over the world's brushes for its corner (walk_ms). The paints go into a 1280 x 1024 QImage, as the window's.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <functional>
#include <utility>

#include "bench_maps.h"
#include "config/configuration.h"
#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "geometry/entity_refresh.h"
#include "editing/undo_history.h"
#include "geometry/moves.h"
#include "paired_rounds.h"
#include "platform/qt/qimage_device.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/scene_index.h"
#include "view/scene_render.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;

// A document with its history, one view at the editor's start drawn into a window-sized surface.
struct EditScene {
    zd::MapDocument document;
    zd::UndoHistory history;
    zd::DrawContext context;
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};

    explicit EditScene(zd::MapDocument source) : document(std::move(source)) {
        zd::setDrawOrigin(&context, kWidth / 2, kHeight / 2);
        zd::appendView(document);
        zd::setViewDrawContext(document, 0, &context);
        zd::bench::setStartView(document.views[0]);
        zd::resetHistory(history, document);
        // The first paint after an Open builds the index; the rows time what comes after it.
        repaint();
    }

    void repaint() {
        surface.fill(Qt::black);
        zd::QImageDevice device(&surface);
        zd::beginDrawing(context, &device);
        zd::drawScene(document, 0);
    }

    void command(const std::function<void()>& change) {
        zd::beginCommand(history, document);
        change();
        zd::endCommand(history, document);
    }

    void undo() { zd::undoStep(history, document); }

    // The brush a deletion takes: the middle of the world's table, so that the last brush moves into its slot.
    int32_t middleBrush() const { return document.entities[0].brushCount / 2; }
};

const std::string& mapText() { return zd::bench::largestMapText(); }

zd::MapDocument mapOfSide(int32_t side) {
    return side == 1 ? zd::bench::parseText(mapText()) : zd::bench::gridOfCopies(mapText(), side);
}

// The map with every brush moved into the world, as a map whose world holds its brushes is: e3m4.map keeps
// most of them in func_group entities.
zd::MapDocument joinedIntoWorld(zd::MapDocument document) {
    for (int32_t e = document.entityCount - 1; e >= 1; --e)
        while (document.entities[static_cast<std::size_t>(e)].brushCount > 0)
            zd::moveBrushToEntity(document, e, document.entities[static_cast<std::size_t>(e)].brushCount - 1, 0);
    for (int32_t e = 0; e < document.entityCount; ++e) zd::refreshEntity(document, e);
    return document;
}

bool mapMissing(benchmark::State& state) {
    if (!mapText().empty()) return false;
    state.SkipWithError("e3m4.map not found in ../shared/maps");
    return true;
}

// One round of a row on both scenes: `timed` and the next paint on the figure's scene, then on the floor's,
// each followed by `settle` untimed (which brings the scene back to where it started, its index up to date);
// then on the figure's scene once more with the change (change_ms) and the paint (next_paint_ms) timed apart,
// and a paint with nothing changed (unchanged_paint_ms).
void row(benchmark::State& state, const std::function<void(EditScene&)>& prepare,
         const std::function<void(EditScene&)>& timed, const std::function<void(EditScene&)>& settle) {
    if (mapMissing(state)) return;
    zd::createPens();
    EditScene figure(mapOfSide(static_cast<int32_t>(state.range(0))));
    EditScene floor(mapOfSide(1));
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        prepare(figure);
        prepare(floor);
        rounds.figure([&] {
            timed(figure);
            figure.repaint();
        });
        settle(figure);
        rounds.floor([&] {
            timed(floor);
            floor.repaint();
        });
        settle(floor);
        // The same again on the figure's scene, the change and the paint after it apart.
        prepare(figure);
        rounds.reference("change", [&] { timed(figure); });
        rounds.reference("next_paint", [&] { figure.repaint(); });
        settle(figure);
        rounds.reference("unchanged_paint", [&] { figure.repaint(); });
    }
    rounds.report(state);
    state.counters["builds"] = static_cast<double>(figure.document.boundsIndex.builds);
    state.counters["figures"] = static_cast<double>(figure.document.boundsIndex.itemBox.size());
    zd::deletePens();
}

void nothing(EditScene&) {}

void BM_AddBrushThenPaint(benchmark::State& state) {
    row(
        state, nothing,
        [](EditScene& scene) { scene.command([&] { zd::addCubeBrush(scene.document, 0); }); },
        [](EditScene& scene) {
            scene.undo();
            scene.repaint();
        });
}
BENCHMARK(BM_AddBrushThenPaint)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void deleteMiddleBrush(EditScene& scene) {
    scene.command([&] {
        zd::selectOnly(scene.document, zd::KindBrush, 0, scene.middleBrush(), 0);
        zd::deleteSelected(scene.document);
    });
}

void BM_DeleteBrushThenPaint(benchmark::State& state) {
    row(
        state, nothing,
        deleteMiddleBrush,
        [](EditScene& scene) {
            scene.undo();
            scene.repaint();
        });
}
BENCHMARK(BM_DeleteBrushThenPaint)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UndoDeleteThenPaint(benchmark::State& state) {
    row(
        state,
        [](EditScene& scene) {
            deleteMiddleBrush(scene);
            scene.repaint();
        },
        [](EditScene& scene) { scene.undo(); }, nothing);
}
BENCHMARK(BM_UndoDeleteThenPaint)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a change to the tables cost before the index followed additions and removals: a build of the whole
// index, on the copies against the same on the map itself.
void BM_WholeIndexBuild(benchmark::State& state) {
    if (mapMissing(state)) return;
    const zd::MapDocument figure = mapOfSide(static_cast<int32_t>(state.range(0)));
    const zd::MapDocument floor = mapOfSide(1);
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { benchmark::DoNotOptimize(zd::freshBoundsIndex(figure)); });
        rounds.floor([&] { benchmark::DoNotOptimize(zd::freshBoundsIndex(floor)); });
    }
    rounds.report(state);
}
BENCHMARK(BM_WholeIndexBuild)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The move goes back and forth between two places, the world refreshed each time, as a drag step's is.
void BM_MoveBrushWithEntityRefresh(benchmark::State& state) {
    if (mapMissing(state)) return;
    const bool joined = state.range(1) != 0;
    EditScene figure(joined ? joinedIntoWorld(mapOfSide(static_cast<int32_t>(state.range(0))))
                            : mapOfSide(static_cast<int32_t>(state.range(0))));
    EditScene floor(joined ? joinedIntoWorld(mapOfSide(1)) : mapOfSide(1));
    auto move = [](EditScene& scene, bool away) {
        const int32_t brush = scene.middleBrush();
        const zd::Vec3 mins = scene.document.entities[0].brushes[static_cast<std::size_t>(brush)].mins;
        const zd::Vec3 to = mins + (away ? zd::Vec3{32, -16, 8} : zd::Vec3{-32, 16, -8});
        zd::moveBrushTo(scene.document, 0, brush, to.x, to.y, to.z);
    };
    zd::bench::PairedRounds rounds;
    bool away = true;
    for (auto _ : state) {
        rounds.figure([&] { move(figure, away); });
        rounds.floor([&] { move(floor, away); });
        rounds.reference("walk", [&] {
            zd::Vec3 least{200000, 200000, 200000};
            for (const zd::Brush& brush : figure.document.entities[0].brushes) {
                if (brush.mins.x < least.x) least.x = brush.mins.x;
                if (brush.mins.y < least.y) least.y = brush.mins.y;
                if (brush.mins.z < least.z) least.z = brush.mins.z;
            }
            benchmark::DoNotOptimize(least);
        });
        away = !away;
    }
    rounds.report(state);
    state.counters["brushes"] = static_cast<double>(figure.document.entities[0].brushCount);
}
BENCHMARK(BM_MoveBrushWithEntityRefresh)->ArgNames({"side", "joined"})->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The entity boxes of the repository's zd.cfg, as the editor started there draws them.
    zd::readConfigFile(ZD_SOURCE_DIR "/zd.cfg");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
