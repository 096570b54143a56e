// The undo history on the largest real map, each figure next to a floor measured in the same rounds:
// - a brush drag and a face drag: recording the step (beginning and ending the command around the drag),
//   undoing it and redoing it, against one read of every plane's points (what a compare over the whole map
//   would read at the least) and one copy of the dragged brush (the least a restore writes);
// - the heap held by 1 000 single-brush drag steps, against 1 000 plain copies of the same brushes;
// - a Delete of 1 000 brushes undone, against copying those 1 000 brush records.
// The "x_floor" counters are the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "heap_count.h"
#include "loading/map_loader.h"
#include "selection/dragging.h"
#include "undo_rounds.h"


namespace {

using zd::bench::Clock;
using zd::bench::millisecondsSince;

const char* const kMap = ZD_MAPS_DIR "/e3m4.map";

bool loadMap(zd::MapDocument& document) {
    std::ifstream in(kMap, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    document = zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
    return true;
}


// Looking down the z axis, so a drag in u and v moves along x and y.
const zd::View& topView() {
    static const zd::View view = [] {
        zd::View v = zd::defaultView;
        v.projection = 1;
        v.orientation = 3;
        return v;
    }();
    return view;
}

struct BrushPath {
    int32_t entityIndex;
    int32_t brushIndex;
};

// Every brush of the map (most of them lie in brush entities, not in the world).
std::vector<BrushPath> everyBrush(const zd::MapDocument& document) {
    std::vector<BrushPath> paths;
    for (int32_t e = 0; e < document.entityCount; ++e)
        for (int32_t b = 0; b < document.entities[static_cast<std::size_t>(e)].brushCount; ++b) paths.push_back({e, b});
    return paths;
}

const zd::Brush& brushAt(const zd::MapDocument& document, BrushPath path) {
    const zd::Entity& entity = document.entities[static_cast<std::size_t>(path.entityIndex)];
    return entity.brushes[static_cast<std::size_t>(path.brushIndex)];
}

// One drag of the selection by a grid step, as the mouse makes it.
void dragSelection(zd::MapDocument& document) {
    zd::beginMove(document);
    zd::moveSelection(document, topView(), 16, 0, 0);
}

// Every plane's three points and every brush's corner, read once.
double readEveryPlane(const zd::MapDocument& document) {
    double sum = 0.0;
    for (const zd::Entity& entity : document.entities)
        for (const zd::Brush& brush : entity.brushes) {
            sum += brush.mins.x;
            for (const zd::Plane& plane : brush.planes)
                for (const zd::Vec3& point : plane.points) sum += point.x + point.y + point.z;
        }
    return sum;
}

void dragBenchmark(benchmark::State& state, int32_t kind) {
    zd::MapDocument document;
    if (!loadMap(document)) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    zd::UndoHistory history;
    zd::resetHistory(history, document);
    const std::vector<BrushPath> brushes = everyBrush(document);
    double record = 1e30, undo = 1e30, redo = 1e30, scanFloor = 1e30, copyFloor = 1e30;
    std::size_t round = 0;
    for (auto _ : state) {
        const BrushPath brush = brushes[(round++ * 17) % brushes.size()];
        zd::selectOnly(document, kind, brush.entityIndex, brush.brushIndex, 0);

        auto start = Clock::now();
        zd::beginCommand(history, document);
        double spent = millisecondsSince(start);
        dragSelection(document);
        start = Clock::now();
        const bool recorded = zd::endCommand(history, document);
        spent += millisecondsSince(start);
        record = std::min(record, spent);

        zd::bench::timeUndoAndRedo(history, document, undo, redo);
        if (!recorded) state.SkipWithError("the drag recorded no step");

        start = Clock::now();
        benchmark::DoNotOptimize(readEveryPlane(document));
        scanFloor = std::min(scanFloor, millisecondsSince(start));
        start = Clock::now();
        zd::Brush copy = brushAt(document, brush);
        benchmark::DoNotOptimize(copy.planes.data());
        copyFloor = std::min(copyFloor, millisecondsSince(start));
    }
    state.counters["record_ms"] = record;
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
    state.counters["floor_ms"] = scanFloor;
    state.counters["copy_floor_ms"] = copyFloor;
    state.counters["record_x_floor"] = record / scanFloor;
    state.counters["undo_x_copy"] = undo / copyFloor;
}

void BM_UndoBrushDrag(benchmark::State& state) { dragBenchmark(state, zd::KindBrush); }
BENCHMARK(BM_UndoBrushDrag)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_UndoFaceDrag(benchmark::State& state) { dragBenchmark(state, zd::KindPlane); }
BENCHMARK(BM_UndoFaceDrag)->Unit(benchmark::kMillisecond)->Iterations(200);

constexpr std::size_t kSteps = 1000;

void BM_UndoMemoryOf1000BrushDrags(benchmark::State& state) {
    zd::MapDocument document;
    if (!loadMap(document)) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const std::vector<BrushPath> brushes = everyBrush(document);
    int64_t steps = 0, floor = 0;
    for (auto _ : state) {
        zd::UndoHistory history;
        zd::resetHistory(history, document);
        // The selection's own storage is taken before the count starts.
        zd::selectOnly(document, zd::KindBrush, 0, 0, 0);
        int64_t start = heapBytes.load();
        for (std::size_t i = 0; i < kSteps; ++i) {
            const BrushPath brush = brushes[(i * 3) % brushes.size()];
            zd::selectOnly(document, zd::KindBrush, brush.entityIndex, brush.brushIndex, 0);
            zd::beginCommand(history, document);
            dragSelection(document);
            if (!zd::endCommand(history, document)) state.SkipWithError("a drag recorded no step");
        }
        steps = heapBytes.load() - start;

        std::vector<zd::Brush> copies;
        copies.reserve(kSteps);
        start = heapBytes.load();
        for (std::size_t i = 0; i < kSteps; ++i) copies.push_back(brushAt(document, brushes[(i * 3) % brushes.size()]));
        floor = heapBytes.load() - start;
        while (zd::undoStep(history, document)) {
        }
    }
    state.counters["steps_mb"] = static_cast<double>(steps) / (1 << 20);
    state.counters["floor_mb"] = static_cast<double>(floor) / (1 << 20);
    state.counters["x_floor"] = static_cast<double>(steps) / static_cast<double>(floor);
}
BENCHMARK(BM_UndoMemoryOf1000BrushDrags)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoDeleteOf1000Brushes(benchmark::State& state) {
    zd::MapDocument document;
    if (!loadMap(document)) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const std::vector<BrushPath> brushes = everyBrush(document);
    if (brushes.size() < 3 * kSteps) {
        state.SkipWithError("the map has fewer than 3 000 brushes");
        return;
    }
    zd::UndoHistory history;
    zd::resetHistory(history, document);
    double record = 1e30, undo = 1e30, redo = 1e30, floor = 1e30;
    for (auto _ : state) {
        // Every third brush of the map, so most removals move their table's last brush into the freed slot.
        zd::clearSelection(document);
        for (std::size_t i = 0; i < kSteps; ++i) {
            const auto item = static_cast<std::size_t>(zd::appendSelectionItem(document));
            document.selection[item].kind = zd::KindBrush;
            document.selection[item].entityIndex = brushes[3 * i].entityIndex;
            document.selection[item].brushIndex = brushes[3 * i].brushIndex;
        }
        std::vector<zd::Brush> removed;
        removed.reserve(kSteps);
        auto start = Clock::now();
        for (std::size_t i = 0; i < kSteps; ++i) removed.push_back(brushAt(document, brushes[3 * i]));
        floor = std::min(floor, millisecondsSince(start));
        benchmark::DoNotOptimize(removed.data());

        zd::beginCommand(history, document);
        zd::deleteSelected(document);
        zd::clearSelection(document);
        start = Clock::now();
        const bool recorded = zd::endCommand(history, document);
        record = std::min(record, millisecondsSince(start));
        if (!recorded) state.SkipWithError("the delete recorded no step");

        zd::bench::timeUndoAndRedo(history, document, undo, redo);
    }
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
    state.counters["record_ms"] = record;
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = undo / floor;
}
BENCHMARK(BM_UndoDeleteOf1000Brushes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
