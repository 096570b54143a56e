// What the editor's steps cost as the map grows: e3m4.map alone and copied 16 and 64 times side by side (made
// at run time, written once to a scratch folder for the rows that read or write files), each figure beside a
// floor timed in the same rounds:
// - ending a command that changed nothing, against the same on the empty map;
// - a one-brush drag recorded (the command's begin, the notes its first writes take, its end), undone and
//   redone, against one copy of that brush;
// - a Delete of 1 000 brushes spread over the map, recorded and undone, against copying those brushes;
// - the heap the history holds after 1 000 one-brush drags, against 1 000 copies of those brushes;
// - Save (writeMapFile), against writing the same bytes, fsync and rename; its formatting beside std::to_chars
//   over the numbers it writes;
// - the longest the window's thread is held by one autosave tick while a copy is made (the interval's tick or a
//   slice's), against the 16 ms of a frame.
// Rows run one map size after another, so that only one copied map is held at a time.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_maps.h"
#include "config/configuration.h"
#include "document/change_journal.h"
#include "document/map_writer.h"
#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "heap_count.h"
#include "paired_rounds.h"
#include "save_floor.h"
#include "undo_rounds.h"
#include "platform/scripted_platform.h"
#include "selection/dragging.h"
#include "shell/autosave.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "state/editor_state.h"


namespace {

using zd::bench::Clock;
using zd::bench::millisecondsSince;


const std::filesystem::path& scratchFolder() { return zd::bench::scratchFolder("scale-bench"); }

// The map copied side x side times, its file, and every brush of it; one size is held at a time.
struct ScaledMap {
    int32_t side = 0;
    zd::MapDocument document;
    std::string path;
    double fileBytes = 0;
    std::vector<std::pair<int32_t, int32_t>> brushes;
};

ScaledMap& scaledMap(int32_t side) {
    static ScaledMap map;
    if (map.side == side) return map;
    map = ScaledMap{};
    const std::string& text = zd::bench::largestMapText();
    if (text.empty()) return map;
    map.side = side;
    map.document = side == 1 ? zd::bench::parseText(text) : zd::bench::gridOfCopies(text, side);
    map.path = (scratchFolder() / ("e3m4-" + std::to_string(side * side) + "x.map")).string();
    zd::writeMapFile(map.document, map.path);
    map.fileBytes = static_cast<double>(std::filesystem::file_size(map.path));
    for (int32_t e = 0; e < map.document.entityCount; ++e)
        for (int32_t b = 0; b < map.document.entities[static_cast<std::size_t>(e)].brushCount; ++b)
            map.brushes.emplace_back(e, b);
    return map;
}

bool haveMap(benchmark::State& state, const ScaledMap& map) {
    if (map.side != 0) return true;
    state.SkipWithError("e3m4.map not found in ../shared/maps");
    return false;
}

void countMap(benchmark::State& state, const ScaledMap& map) {
    state.counters["copies"] = map.side * map.side;
    state.counters["file_mb"] = map.fileBytes / (1 << 20);
}

const zd::Brush& brushAt(const zd::MapDocument& document, std::pair<int32_t, int32_t> path) {
    return document.entities[static_cast<std::size_t>(path.first)].brushes[static_cast<std::size_t>(path.second)];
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

void dragOneStep(zd::MapDocument& document) {
    zd::beginMove(document);
    zd::moveSelection(document, topView(), 16, 0, 0);
}

void BM_CommandThatChangesNothing(benchmark::State& state) {
    ScaledMap& map = scaledMap(static_cast<int32_t>(state.range(0)));
    if (!haveMap(state, map)) return;
    zd::UndoHistory history;
    zd::resetHistory(history, map.document);
    zd::selectOnly(map.document, zd::KindBrush, map.brushes[0].first, map.brushes[0].second, 0);
    zd::MapDocument empty = zd::newDocument();
    zd::UndoHistory emptyHistory;
    zd::resetHistory(emptyHistory, empty);
    zd::selectOnly(empty, zd::KindEntity, 0, 0, 0);
    zd::bench::PairedRounds rounds;
    bool recorded = false;
    for (auto _ : state) {
        rounds.figure([&] {
            zd::beginCommand(history, map.document);
            recorded = zd::endCommand(history, map.document) || recorded;
        });
        rounds.floor([&] {
            zd::beginCommand(emptyHistory, empty);
            zd::endCommand(emptyHistory, empty);
        });
    }
    if (recorded) state.SkipWithError("a command that changed nothing recorded a step");
    rounds.report(state);
    countMap(state, map);
    zd::stopJournal(map.document);
}

void BM_OneBrushDrag(benchmark::State& state) {
    ScaledMap& map = scaledMap(static_cast<int32_t>(state.range(0)));
    if (!haveMap(state, map)) return;
    zd::MapDocument& document = map.document;
    zd::UndoHistory history;
    zd::resetHistory(history, document);
    double record = 1e30, command = 1e30, undo = 1e30, redo = 1e30, copyFloor = 1e30;
    std::size_t round = 0;
    for (auto _ : state) {
        const auto brush = map.brushes[(round++ * 7919) % map.brushes.size()];
        zd::selectOnly(document, zd::KindBrush, brush.first, brush.second, 0);

        // Recording: the begin, the notes the drag's first writes take (taken here, so the drag's own writes
        // find them taken), and the end; the drag itself in between is not timed.
        auto start = Clock::now();
        zd::beginCommand(history, document);
        zd::noteEntityRecord(document, brush.first);
        zd::noteBrush(document, brush.first, brush.second);
        double spent = millisecondsSince(start);
        dragOneStep(document);
        start = Clock::now();
        const bool recorded = zd::endCommand(history, document);
        spent += millisecondsSince(start);
        record = std::min(record, spent);
        if (!recorded) state.SkipWithError("the drag recorded no step");

        zd::bench::timeUndoAndRedo(history, document, undo, redo);

        // The whole command as the mouse makes it, drag included.
        start = Clock::now();
        zd::beginCommand(history, document);
        dragOneStep(document);
        zd::endCommand(history, document);
        command = std::min(command, millisecondsSince(start));
        zd::undoStep(history, document);

        start = Clock::now();
        zd::Brush copy = brushAt(document, brush);
        benchmark::DoNotOptimize(copy.planes.data());
        copyFloor = std::min(copyFloor, millisecondsSince(start));
    }
    state.counters["best_ms"] = record;
    state.counters["floor_ms"] = copyFloor;
    state.counters["x_floor"] = record / copyFloor;
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
    state.counters["command_ms"] = command;
    countMap(state, map);
    zd::stopJournal(document);
}

constexpr std::size_t kBrushes = 1000;

// 1 000 brushes spread over the whole map.
std::vector<std::pair<int32_t, int32_t>> spreadBrushes(const ScaledMap& map) {
    std::vector<std::pair<int32_t, int32_t>> chosen;
    const std::size_t stride = std::max<std::size_t>(1, map.brushes.size() / kBrushes);
    for (std::size_t i = 0; i < kBrushes && i * stride < map.brushes.size(); ++i) chosen.push_back(map.brushes[i * stride]);
    return chosen;
}

void BM_DeleteOf1000Brushes(benchmark::State& state) {
    ScaledMap& map = scaledMap(static_cast<int32_t>(state.range(0)));
    if (!haveMap(state, map)) return;
    zd::MapDocument& document = map.document;
    const std::vector<std::pair<int32_t, int32_t>> chosen = spreadBrushes(map);
    zd::UndoHistory history;
    zd::resetHistory(history, document);
    double whole = 1e30, record = 1e30, undo = 1e30, redo = 1e30, floor = 1e30;
    for (auto _ : state) {
        zd::clearSelection(document);
        for (const auto& [e, b] : chosen) {
            const auto item = static_cast<std::size_t>(zd::appendSelectionItem(document));
            document.selection[item].kind = zd::KindBrush;
            document.selection[item].entityIndex = e;
            document.selection[item].brushIndex = b;
        }
        std::vector<zd::Brush> copies;
        copies.reserve(chosen.size());
        auto start = Clock::now();
        for (const auto& path : chosen) copies.push_back(brushAt(document, path));
        floor = std::min(floor, millisecondsSince(start));
        benchmark::DoNotOptimize(copies.data());

        start = Clock::now();
        zd::beginCommand(history, document);
        zd::deleteSelected(document);
        zd::clearSelection(document);
        const auto ending = Clock::now();
        const bool recorded = zd::endCommand(history, document);
        record = std::min(record, millisecondsSince(ending));
        whole = std::min(whole, millisecondsSince(start));
        if (!recorded) state.SkipWithError("the delete recorded no step");

        zd::bench::timeUndoAndRedo(history, document, undo, redo);
    }
    state.counters["best_ms"] = undo;
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = undo / floor;
    state.counters["redo_ms"] = redo;
    state.counters["record_ms"] = record;
    state.counters["command_ms"] = whole;
    countMap(state, map);
    zd::stopJournal(document);
}

void BM_HistoryMemoryAfter1000Drags(benchmark::State& state) {
    ScaledMap& map = scaledMap(static_cast<int32_t>(state.range(0)));
    if (!haveMap(state, map)) return;
    zd::MapDocument& document = map.document;
    const std::vector<std::pair<int32_t, int32_t>> chosen = spreadBrushes(map);
    int64_t steps = 0, floor = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        zd::UndoHistory history;
        zd::resetHistory(history, document);
        // The selection's own storage is taken before the count starts.
        zd::selectOnly(document, zd::KindBrush, 0, 0, 0);
        int64_t start = heapBytes.load();
        for (const auto& [e, b] : chosen) {
            zd::selectOnly(document, zd::KindBrush, e, b, 0);
            zd::beginCommand(history, document);
            dragOneStep(document);
            if (!zd::endCommand(history, document)) state.SkipWithError("a drag recorded no step");
        }
        steps = heapBytes.load() - start;
        held = history.heldBytes;

        std::vector<zd::Brush> copies;
        copies.reserve(chosen.size());
        start = heapBytes.load();
        for (const auto& path : chosen) copies.push_back(brushAt(document, path));
        floor = heapBytes.load() - start;
        while (zd::undoStep(history, document)) {
        }
    }
    state.counters["best_mb"] = static_cast<double>(steps) / (1 << 20);
    state.counters["floor_mb"] = static_cast<double>(floor) / (1 << 20);
    state.counters["x_floor"] = static_cast<double>(steps) / static_cast<double>(floor);
    state.counters["counted_mb"] = static_cast<double>(held) / (1 << 20);
    countMap(state, map);
    zd::stopJournal(document);
}

// Every number the writer writes, through std::to_chars as it writes it (the map is a Valve one: every number
// in the shortest form that reads back).
std::size_t toCharsOverEveryNumber(const zd::MapDocument& document) {
    char buffer[64];
    std::size_t written = 0;
    const auto exact = [&](double value) {
        written += static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
    };
    for (const zd::Entity& entity : document.entities)
        for (const zd::Brush& brush : entity.brushes)
            for (const zd::Plane& plane : brush.planes) {
                for (const zd::Vec3& point : plane.points)
                    for (double value : {point.x, point.y, point.z}) exact(value);
                for (const zd::Vec3& axis : {zd::uAxisOf(plane), zd::vAxisOf(plane)})
                    for (double value : {axis.x, axis.y, axis.z}) exact(value);
                for (double value :
                     {plane.xOffset.real(), plane.yOffset.real(), plane.rotation.real(), plane.xScale, plane.yScale})
                    exact(value);
            }
    return written;
}

void BM_Save(benchmark::State& state) {
    ScaledMap& map = scaledMap(static_cast<int32_t>(state.range(0)));
    if (!haveMap(state, map)) return;
    const std::string saved = (scratchFolder() / "saved.map").string();
    const std::string floorTarget = (scratchFolder() / "floor.map").string();
    const std::string text = zd::formatMapText(map.document);
    zd::bench::PairedRounds rounds;
    double format = 1e30, toChars = 1e30;
    for (auto _ : state) {
        rounds.figure([&] {
            if (!zd::writeMapFile(map.document, saved).ok) state.SkipWithError("the save failed");
        });
        rounds.floor([&] {
            if (!zd::bench::writeFlushRename(text, floorTarget)) state.SkipWithError("the floor's write failed");
        });
        // The safe writer alone, with the text formatted already: what a save costs beyond the floor's calls.
        rounds.reference("safe_write", [&] { zd::writeMapText(text, saved); });
        auto start = Clock::now();
        {
            const std::string formatted = zd::formatMapText(map.document);
            benchmark::DoNotOptimize(formatted.data());
            format = std::min(format, millisecondsSince(start));
        }
        start = Clock::now();
        benchmark::DoNotOptimize(toCharsOverEveryNumber(map.document));
        toChars = std::min(toChars, millisecondsSince(start));
    }
    rounds.report(state);
    state.counters["format_ms"] = format;
    state.counters["to_chars_ms"] = toChars;
    state.counters["format_x_to_chars"] = format / toChars;
    countMap(state, map);
    std::filesystem::remove(saved);
    std::filesystem::remove(floorTarget);
}

// The editor on the scripted platform with the map open and changed by one command: the interval's tick starts
// a copy and the slice ticks carry it on, as the message loop would send them while idle (a millisecond apart
// here); each tick is timed on this, the window's, thread.
void BM_AutosaveLongestTick(benchmark::State& state) {
    ScaledMap& map = scaledMap(static_cast<int32_t>(state.range(0)));
    if (!haveMap(state, map)) return;
    const std::filesystem::path stateHome = scratchFolder() / "state";
    ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratchFolder() / "config").c_str(), 1);
    zd::ScriptedPlatform platform;
    zd::installPlatform(&platform);
    zd::resetEditorState();
    zd::resetConfiguration();
    if (!zd::startEditor(1, 0, zd::SW_SHOWNORMAL)) {
        state.SkipWithError("the editor did not start");
        return;
    }
    platform.attachSurface(zd::editor.mainWindow, nullptr);
    platform.attachSurface(zd::editor.infoBarWindow, nullptr);
    zd::destroyDocument(zd::editor.document);
    zd::editor.document = std::move(map.document);
    zd::resetHistory(zd::editor.history, zd::editor.document);
    zd::noteMapFiled();
    const zd::HWND window = zd::editor.mainWindow;
    double longest = 0, total = 1e30;
    int64_t ticks = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        const auto brush = map.brushes[(round++ * 7919) % map.brushes.size()];
        zd::selectOnly(zd::editor.document, zd::KindBrush, brush.first, brush.second, 0);
        zd::beginCommand(zd::editor.history, zd::editor.document);
        dragOneStep(zd::editor.document);
        zd::endCommand(zd::editor.history, zd::editor.document);
        const auto began = Clock::now();
        auto start = Clock::now();
        platform.fireTimer(window, zd::kAutosaveTimerId);
        longest = std::max(longest, millisecondsSince(start));
        ticks = 1;
        while (platform.timers.count({window, zd::kAutosaveSliceTimerId}) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            start = Clock::now();
            platform.fireTimer(window, zd::kAutosaveSliceTimerId);
            longest = std::max(longest, millisecondsSince(start));
            ++ticks;
        }
        total = std::min(total, millisecondsSince(began));
        if (zd::mapHasUnfiledChanges()) state.SkipWithError("the copy did not file the map");
    }
    state.counters["best_ms"] = longest;
    state.counters["floor_ms"] = 16.0;
    state.counters["x_floor"] = longest / 16.0;
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["copy_ms"] = total;
    countMap(state, map);
    while (zd::undoStep(zd::editor.history, zd::editor.document)) {
    }
    zd::stopJournal(zd::editor.document);
    map.document = std::move(zd::editor.document);
    zd::editor.document = zd::newDocument();
    zd::DestroyWindow(window);
    zd::installPlatform(nullptr);
    std::filesystem::remove_all(stateHome);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const int64_t side : {1, 4, 8}) {
        benchmark::RegisterBenchmark("BM_CommandThatChangesNothing", BM_CommandThatChangesNothing)
            ->Arg(side)->Unit(benchmark::kMillisecond)->MinTime(0.5);
        benchmark::RegisterBenchmark("BM_OneBrushDrag", BM_OneBrushDrag)->Arg(side)->Unit(benchmark::kMillisecond)->Iterations(200);
        benchmark::RegisterBenchmark("BM_DeleteOf1000Brushes", BM_DeleteOf1000Brushes)
            ->Arg(side)->Unit(benchmark::kMillisecond)->Iterations(10);
        benchmark::RegisterBenchmark("BM_HistoryMemoryAfter1000Drags", BM_HistoryMemoryAfter1000Drags)
            ->Arg(side)->Unit(benchmark::kMillisecond)->Iterations(2);
        benchmark::RegisterBenchmark("BM_Save", BM_Save)->Arg(side)->Unit(benchmark::kMillisecond)->Iterations(side == 1 ? 20 : 4);
        benchmark::RegisterBenchmark("BM_AutosaveLongestTick", BM_AutosaveLongestTick)
            ->Arg(side)->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder(), ec);
    return 0;
}
