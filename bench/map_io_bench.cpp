// Reading and writing the largest real map, each next to a floor measured in the same run: strtod over the
// same numbers (reading) and a std::to_chars over the same numbers, in the same forms (writing). The "x_floor"
// counter is the ratio of the two, which stays meaningful on a noisy machine.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "number_floor.h"
#include "paired_rounds.h"

namespace {

const char* const kMap = ZD_MAPS_DIR "/e3m4.map";

const std::string& mapText() {
    static const std::string text = [] {
        std::ifstream in(kMap, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }();
    return text;
}

void BM_ReadLargeMap(benchmark::State& state) {
    const std::string& text = mapText();
    if (text.empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            zd::MapDocument document = zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
            benchmark::DoNotOptimize(document.entityCount);
        });
        rounds.floor([&] { benchmark::DoNotOptimize(zd::bench::strtodPass(text)); });
    }
    rounds.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLargeMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FormatLargeMap(benchmark::State& state) {
    const std::string& text = mapText();
    if (text.empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const zd::MapDocument document = zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
    // The floor: every number the writer writes as a real through std::to_chars, as it writes it: every number
    // of a Valve face in the shortest form that reads back, the points of a Valve map's other faces too, and
    // otherwise the points and scales at six significant digits.
    const bool valveMap = zd::isValveMap(document);
    auto floor = [&] {
        char buffer[64];
        std::size_t written = 0;
        const auto exact = [&](double value) {
            written += static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
        };
        const auto sixDigits = [&](double value) {
            written += static_cast<std::size_t>(
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr - buffer);
        };
        for (const zd::Entity& entity : document.entities)
            for (const zd::Brush& brush : entity.brushes)
                for (const zd::Plane& plane : brush.planes) {
                    const bool valve = plane.form == zd::FormValve;
                    for (const zd::Vec3& point : plane.points)
                        for (double value : {point.x, point.y, point.z})
                            valve || valveMap ? exact(value) : sixDigits(value);
                    if (!valve) {
                        for (double value : {plane.xScale, plane.yScale}) sixDigits(value);
                        continue;
                    }
                    for (const zd::Vec3& axis : {zd::uAxisOf(plane), zd::vAxisOf(plane)})
                        for (double value : {axis.x, axis.y, axis.z}) exact(value);
                    for (double value : {plane.xOffset.real(), plane.yOffset.real(), plane.rotation.real(),
                                         plane.xScale, plane.yScale})
                        exact(value);
                }
        benchmark::DoNotOptimize(written);
    };
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            std::string out = zd::formatMapText(document);
            benchmark::DoNotOptimize(out.data());
        });
        rounds.floor(floor);
    }
    rounds.report(state);
}
BENCHMARK(BM_FormatLargeMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
