// Reading maps of 1 MB built to be as slow as possible for the brush rebuild: thousands of copies of one plane
// line, thousands of distinct planes through one line, and a many-sided brush of planes tangent to a sphere, each
// one brush, and brushes of 300 planes through one line one after another. The first three must read in well under
// 2 seconds; the fourth, the slowest case the rebuild knows, takes about 3. The floor is one pass over the text
// that converts every number with strtod and counts the lines: the least any reader of it must do.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/map_reader.h"
#include "geometry/brush_rebuild.h"
#include "loading/map_loader.h"
#include "number_floor.h"
#include "paired_rounds.h"

namespace {

constexpr std::size_t kFileSize = 1 << 20;

std::string brushOf(const std::string& lines) { return "{\n\"classname\" \"worldspawn\"\n{\n" + lines + "}\n}\n"; }

// An empty plane line stands for the default plane, so every line is the same plane.
std::string identicalPlanesText() {
    std::string lines;
    while (lines.size() + 2 < kFileSize - 40) lines += "(\n";
    return brushOf(lines);
}

// A line that gives only its first point: the other two points stay at their defaults (0 1 0) and (1 0 0), so
// the planes differ from each other but all pass through one line.
std::string distinctPlanesText() {
    std::string lines;
    for (int k = 2; lines.size() < kFileSize - 60; ++k) lines += "(0 0 " + std::to_string(k) + "\n";
    return brushOf(lines);
}

// Brushes of 300 distinct planes through one line each, within the limit of planes that clip every face, one
// after another to the file's size.
std::string fansOfPlanesText() {
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    while (text.size() < kFileSize - 4000) {
        text += "{\n";
        for (int k = 2; k < 302; ++k) text += "(0 0 " + std::to_string(k) + "\n";
        text += "}\n";
    }
    return text + "}\n";
}

// Planes tangent to a sphere of radius 4000, spread evenly over it, written as full plane lines.
std::string spherePlanesText() {
    std::string lines;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    const int count = 9500;
    char line[256];
    for (int i = 0; i < count && lines.size() < kFileSize - 300; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - z * z);
        const double x = r * std::cos(golden * i), y = r * std::sin(golden * i);
        // Two tangents t1 = a x n and t2 = n x t1; the points are ordered so the normal points outward.
        const double ax = std::fabs(z) < 0.9 ? 0 : 1, az = std::fabs(z) < 0.9 ? 1 : 0;
        const double t1x = -az * y, t1y = az * x - ax * z, t1z = ax * y;
        const double t2x = y * t1z - z * t1y, t2y = z * t1x - x * t1z, t2z = x * t1y - y * t1x;
        const double px = 4000 * x, py = 4000 * y, pz = 4000 * z;
        std::snprintf(line, sizeof line, "( %.3f %.3f %.3f ) ( %.3f %.3f %.3f ) ( %.3f %.3f %.3f ) base 0 0 0 1 1\n",
                      px, py, pz, px + 64 * t2x, py + 64 * t2y, pz + 64 * t2z, px + 64 * t1x, py + 64 * t1y,
                      pz + 64 * t1z);
        lines += line;
    }
    return brushOf(lines);
}

void readHostile(benchmark::State& state, const std::string& text) {
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            zd::MapDocument document = zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
            benchmark::DoNotOptimize(document.entityCount);
        });
        rounds.floor([&] { benchmark::DoNotOptimize(zd::bench::strtodPass(text)); });
    }
    rounds.report(state);
    state.counters["bytes"] = static_cast<double>(text.size());
}

// A cylinder of `sides` sides of radius 2048 and height 64, with its two caps.
std::string cylinderText(int sides) {
    std::string lines;
    char line[200];
    for (int k = 0; k < sides; ++k) {
        const double a = 2 * M_PI * k / sides;
        const double x = 2048 * std::cos(a), y = 2048 * std::sin(a);
        const double tx = -std::sin(a) * 64, ty = std::cos(a) * 64;
        std::snprintf(line, sizeof line, "( %.6f %.6f 0 ) ( %.6f %.6f 64 ) ( %.6f %.6f 0 ) a 0 0 0 1 1\n", x, y, x, y,
                      x + tx, y + ty);
        lines += line;
    }
    return brushOf(lines + "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a 0 0 0 1 1\n( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) a 0 0 0 1 1\n");
}

// The rebuild of a 362-plane cylinder against 30 rebuilds of a 66-plane one: every face is clipped by every
// other plane, so the work grows with the square of the plane count, (362 / 66)^2 = 30 times; near 1x the
// large brush costs no more per face and clipper than the small one.
void BM_RebuildCylinder362(benchmark::State& state) {
    const std::string large = cylinderText(360), small = cylinderText(64);
    zd::MapDocument largeDocument = zd::loadMapText(large.c_str(), static_cast<int32_t>(large.size() + 1));
    zd::MapDocument smallDocument = zd::loadMapText(small.c_str(), static_cast<int32_t>(small.size() + 1));
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            zd::rebuildBrush(largeDocument, 0, 0);
            benchmark::DoNotOptimize(largeDocument.entities[0].brushes[0].broken);
        });
        rounds.floor([&] {
            for (int i = 0; i < 30; ++i) {
                zd::rebuildBrush(smallDocument, 0, 0);
                benchmark::DoNotOptimize(smallDocument.entities[0].brushes[0].broken);
            }
        });
    }
    rounds.report(state);
    state.counters["broken"] = largeDocument.entities[0].brushes[0].broken;
}

void BM_ReadIdenticalPlanes(benchmark::State& state) { readHostile(state, identicalPlanesText()); }
void BM_ReadDistinctPlanes(benchmark::State& state) { readHostile(state, distinctPlanesText()); }
void BM_ReadSphereBrush(benchmark::State& state) { readHostile(state, spherePlanesText()); }
void BM_ReadFansOfPlanes(benchmark::State& state) { readHostile(state, fansOfPlanesText()); }
BENCHMARK(BM_ReadIdenticalPlanes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadDistinctPlanes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadSphereBrush)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadFansOfPlanes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RebuildCylinder362)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
