// The rebuild of every brush against a plain restatement of its rule, bit for bit: every vertex, edge, bound,
// normal, distance, flag and polygon, on the real maps, the fuzz seeds of map text, brushes built to be hostile
// to the rebuild and brushes of absurd numbers. The reference does the same arithmetic in the same order in the
// simplest form (a polygon a vector of its own, edges looked up in an ordered set, equations found by a linear
// search), so that a faster rebuild cannot part from it by a bit without this test failing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/map_reader.h"
#include "document/numeric.h"
#include "document/record_ops.h"
#include "document_dump.h"
#include "geometry/brush_rebuild.h"
#include "geometry/plane_equation.h"
#include "test_maps.h"

namespace zd {
namespace {

// ---- The reference: the rule of the rebuild written out plainly. ----

void referenceEquation(Plane& plane) {
    const Vec3 a = plane.points[1] - plane.points[0];
    const Vec3 b = plane.points[2] - plane.points[0];
    if ((a.x == 0 && a.y == 0 && a.z == 0) || (b.x == 0 && b.y == 0 && b.z == 0)) {
        plane.invalid = 1;
        return;
    }
    plane.invalid = 0;
    const Vec3 c{b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x};
    const double length = std::sqrt(c.z * c.z + c.x * c.x + c.y * c.y);
    if (length == 0) {
        plane.invalid = 1;
        return;
    }
    plane.normal = Vec3{c.x / length, c.y / length, c.z / length};
    const Vec3& p = plane.points[0];
    plane.distance = p.y * plane.normal.y + p.z * plane.normal.z + plane.normal.x * p.x;
}

double referenceDot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 referenceCross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

int32_t referenceDominantAxis(Vec3 v) {
    const double components[3] = {v.x, v.y, v.z};
    double best = 0;
    int32_t axis = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (std::fabs(components[i]) > best) {
            best = std::fabs(components[i]);
            axis = i;
        }
    return axis;
}

// The distinct equations of the valid planes in plane order (a NaN equals nothing, so such a plane is one of
// its own), the second plane of each, and each plane's equation.
struct Equations {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::vector<int32_t> of;
};

Equations referenceEquations(const std::vector<Plane>& planes) {
    Equations equations;
    equations.of.assign(planes.size(), -1);
    for (std::size_t q = 0; q < planes.size(); ++q) {
        if (planes[q].invalid != 0) continue;
        int32_t found = -1;
        for (std::size_t c = 0; c < equations.first.size() && found < 0; ++c) {
            const Plane& earlier = planes[static_cast<std::size_t>(equations.first[c])];
            if (earlier.normal == planes[q].normal && earlier.distance == planes[q].distance)
                found = static_cast<int32_t>(c);
        }
        if (found < 0) {
            equations.of[q] = static_cast<int32_t>(equations.first.size());
            equations.first.push_back(static_cast<int32_t>(q));
            equations.second.push_back(-1);
        } else {
            equations.of[q] = found;
            if (equations.second[static_cast<std::size_t>(found)] < 0)
                equations.second[static_cast<std::size_t>(found)] = static_cast<int32_t>(q);
        }
    }
    return equations;
}

enum class Outcome { Built, Kept, OverBudget };

// One face: the square of half size 16384 around its first point, clipped by the brush's first `count`
// equations in plane order (its own equation at the place of its second plane), with the budget of corners
// visited that a brush of more than 64 equations has; an emptying clip, or one that adds more than one corner,
// is dropped and breaks the brush.
Outcome referenceFace(Brush& brush, int32_t index, const Equations& equations, std::size_t count,
                      std::uint64_t& work, std::vector<Vec3>& corners) {
    Plane& face = brush.planes[static_cast<std::size_t>(index)];
    // A rebuilt face's centre follows from its polygon again, even one marked invalid since its last rebuild.
    face.keepsBuiltCenter = 0;
    if (face.invalid != 0) return Outcome::Kept;
    face.dominantAxis = referenceDominantAxis(face.normal);
    if (face.dominantAxis == -1) {
        face.invalid = 1;
        return Outcome::Kept;
    }
    const Vec3 up = face.dominantAxis == 2 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    const Vec3 r = referenceCross(up, face.normal);
    const Vec3 u = referenceCross(r, face.normal);
    const Vec3 bigR = r * 16384.0;
    const Vec3 bigU = u * 16384.0;
    const Vec3 o = face.points[0];
    std::vector<Vec3> polygon{o - bigR + bigU, o + bigR + bigU, o + bigR - bigU, o - bigR - bigU};
    const std::uint64_t budget = 12 * static_cast<std::uint64_t>(count) * count;
    const auto clipBy = [&](int32_t q) {
        const Plane& clipper = brush.planes[static_cast<std::size_t>(q)];
        if (clipper.invalid != 0 || work > budget) return;
        if (count > 64) work += polygon.size();
        const std::size_t n = polygon.size();
        bool anyOutside = false;
        for (const Vec3& p : polygon) anyOutside = anyOutside || !(referenceDot(clipper.normal, p) <= clipper.distance);
        if (!anyOutside) return;
        std::vector<Vec3> out;
        for (std::size_t k = 0; k < n; ++k) {
            const Vec3 a = polygon[k];
            const Vec3 b = polygon[(k + 1) % n];
            const double da = referenceDot(clipper.normal, a);
            const double db = referenceDot(clipper.normal, b);
            if (da <= clipper.distance) out.push_back(a);
            if ((da <= clipper.distance) != (db <= clipper.distance)) {
                const double t = (clipper.distance - da) / (db - da);
                out.push_back(a + (b - a) * t);
            }
        }
        if (out.empty() || out.size() > n + 1) {
            brush.broken = 1;
            return;
        }
        polygon = out;
    };
    const int32_t own = equations.of[static_cast<std::size_t>(index)];
    int32_t pending = -1;
    if (own >= 0 && static_cast<std::size_t>(own) < count && equations.first[static_cast<std::size_t>(own)] == index)
        pending = equations.second[static_cast<std::size_t>(own)];
    for (std::size_t c = 0; c < count; ++c) {
        const int32_t q = equations.first[c];
        if (pending >= 0 && pending < q) {
            clipBy(pending);
            pending = -1;
        }
        if (q != index) clipBy(q);
    }
    if (pending >= 0) clipBy(pending);
    if (work > budget) return Outcome::OverBudget;
    if (count < equations.first.size()) brush.broken = 1;
    corners.insert(corners.end(), polygon.begin(), polygon.end());
    face.polygonCount = static_cast<int32_t>(polygon.size());
    return Outcome::Built;
}

// A coordinate as a key that agrees with ==, for the points of sides without a NaN: 0 and -0 alike.
std::uint64_t keyOf(double value) {
    if (value == 0) return 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool hasNaN(Vec3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

void referenceRebuild(Brush& brush) {
    brush.broken = 0;
    for (Plane& plane : brush.planes) referenceEquation(plane);
    const Equations equations = referenceEquations(brush.planes);
    std::size_t count = equations.first.size() <= 512 ? equations.first.size() : 64;
    std::uint64_t work = 0;
    std::vector<Vec3> corners;
    for (int32_t i = 0; i < static_cast<int32_t>(brush.planes.size()); ++i) {
        Plane& face = brush.planes[static_cast<std::size_t>(i)];
        const std::size_t start = corners.size();
        Outcome outcome = referenceFace(brush, i, equations, count, work, corners);
        if (outcome == Outcome::OverBudget) {
            count = std::min<std::size_t>(count, 64);
            work = 0;
            outcome = referenceFace(brush, i, equations, count, work, corners);
        }
        if (outcome == Outcome::Kept) {
            const std::span<const Vec3> kept = polygonOf(brush, face);
            corners.insert(corners.end(), kept.begin(), kept.end());
            face.polygonCount = static_cast<int32_t>(kept.size());
        }
        face.polygonStart = static_cast<int32_t>(start);
    }
    brush.vertices = corners;
    brush.vertexCount = static_cast<int32_t>(corners.size());

    // Each side once, plane by plane: one equal to a side already kept in either direction is left out.
    brush.edges.clear();
    std::set<std::array<std::uint64_t, 6>> known;
    for (const Plane& plane : brush.planes) {
        const std::size_t n = static_cast<std::size_t>(plane.polygonCount);
        if (n == 0 || polygonOf(brush, plane).size() != n) continue;
        for (std::size_t j = 0; j < n; ++j) {
            const int32_t from = plane.polygonStart + static_cast<int32_t>(j);
            const int32_t to = plane.polygonStart + static_cast<int32_t>((j + 1) % n);
            const Vec3 a = corners[static_cast<std::size_t>(from)];
            const Vec3 b = corners[static_cast<std::size_t>(to)];
            if (!hasNaN(a) && !hasNaN(b)) {
                const std::array<std::uint64_t, 6> forward{keyOf(a.x), keyOf(a.y), keyOf(a.z),
                                                           keyOf(b.x), keyOf(b.y), keyOf(b.z)};
                const std::array<std::uint64_t, 6> backward{keyOf(b.x), keyOf(b.y), keyOf(b.z),
                                                            keyOf(a.x), keyOf(a.y), keyOf(a.z)};
                if (known.count(forward) != 0 || known.count(backward) != 0) continue;
                known.insert(forward);
            }
            brush.edges.push_back(BrushEdge{from, to});
        }
    }
    brush.edgeCount = static_cast<int32_t>(brush.edges.size());

    if (!corners.empty()) {
        brush.mins = Vec3{200000.0, 200000.0, 200000.0};
        for (const Vec3& v : corners) {
            if (v.x < brush.mins.x) brush.mins.x = v.x;
            if (v.y < brush.mins.y) brush.mins.y = v.y;
            if (v.z < brush.mins.z) brush.mins.z = v.z;
        }
    }
    brush.mins = Vec3{static_cast<double>(truncToInt32(brush.mins.x)), static_cast<double>(truncToInt32(brush.mins.y)),
                      static_cast<double>(truncToInt32(brush.mins.z))};
    computeCenterBounds(brush);
}

// ---- The comparison. ----

// Rebuilds every brush of `scanned` with rebuildBrush and with the reference, and compares the two documents
// by every derived field's bits (the dump gives an edge by its points) and every edge's places; then breaks the first face of each brush (so it keeps
// the polygon it had, from the table the first rebuild left) and compares a second rebuild of both.
void expectRebuildsAsTheReference(const MapDocument& scanned, const std::string& name) {
    MapDocument actual = scanned;
    MapDocument expected = scanned;
    for (int round = 0; round < 2; ++round) {
        for (int32_t e = 0; e < actual.entityCount; ++e)
            for (int32_t b = 0; b < actual.entities[e].brushCount; ++b) {
                if (round == 1) {
                    for (MapDocument* document : {&actual, &expected}) {
                        Brush& brush = document->entities[e].brushes[b];
                        if (!brush.planes.empty()) brush.planes[0].points[1] = brush.planes[0].points[0];
                    }
                }
                rebuildBrush(actual, e, b);
                referenceRebuild(expected.entities[e].brushes[b]);
            }
        const std::string when = name + (round == 0 ? ", first rebuild" : ", rebuilt with a face kept");
        const std::string difference =
            test::dumpDifference(test::derivedDump(actual), test::derivedDump(expected));
        // The first line that differs, cut short: a brush's line holds every one of its numbers.
        ASSERT_EQ(difference.substr(0, 600), "") << when;
        for (int32_t e = 0; e < actual.entityCount; ++e)
            for (int32_t b = 0; b < actual.entities[e].brushCount; ++b) {
                const Brush& got = actual.entities[e].brushes[b];
                const Brush& want = expected.entities[e].brushes[b];
                ASSERT_EQ(got.edges.size(), want.edges.size()) << when << ": brush " << e << "/" << b;
                for (std::size_t k = 0; k < got.edges.size(); ++k) {
                    ASSERT_EQ(got.edges[k].start, want.edges[k].start) << when << ": brush " << e << "/" << b;
                    ASSERT_EQ(got.edges[k].end, want.edges[k].end) << when << ": brush " << e << "/" << b;
                }
            }
    }
}

MapDocument scanned(const std::string& text) { return scanMapText(text.c_str(), static_cast<int32_t>(text.size() + 1)); }

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RebuildReference, EveryRealMapRebuildsAsTheReferenceBitForBit) {
    if (!std::filesystem::is_directory(test::mapsDir())) GTEST_SKIP() << test::mapsDir() << " is missing: skipped";
    int32_t maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::mapsDir())) {
        if (entry.path().extension() != ".map") continue;
        ++maps;
        expectRebuildsAsTheReference(scanned(fileText(entry.path())), entry.path().filename().string());
    }
    EXPECT_GE(maps, 1);
}

TEST(RebuildReference, EveryFuzzSeedOfMapTextRebuildsAsTheReferenceBitForBit) {
    const std::filesystem::path seeds = std::filesystem::path(ZD_FUZZ_SEEDS_DIR) / "map_text";
    ASSERT_TRUE(std::filesystem::is_directory(seeds)) << seeds;
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        expectRebuildsAsTheReference(scanned(fileText(entry.path())), "seed " + entry.path().filename().string());
}

std::string brushText(const std::string& lines) { return "{\n\"classname\" \"worldspawn\"\n{\n" + lines + "}\n}\n"; }

// Smaller forms of the maps the rebuild's hostile benchmark reads: each takes a path of its own through the
// limits on equations and on clipping work.
TEST(RebuildReference, HostileBrushesRebuildAsTheReferenceBitForBit) {
    std::string identical;
    for (int i = 0; i < 3000; ++i) identical += "(\n";
    std::string squares;
    for (int i = 2; i < 1500; ++i) squares += "(" + std::to_string(i) + "\n";
    // More distinct planes through one line than a face is clipped by.
    std::string fan;
    for (int k = 2; k < 1500; ++k) fan += "(0 0 " + std::to_string(k) + "\n";
    // Within the limit, but past the clipping work budget, several brushes one after another.
    std::string fans = "{\n\"classname\" \"worldspawn\"\n";
    for (int copy = 0; copy < 3; ++copy) {
        fans += "{\n";
        for (int k = 2; k < 302; ++k) fans += "(0 0 " + std::to_string(k + copy) + "\n";
        fans += "}\n";
    }
    fans += "}\n";
    // Planes tangent to a sphere at the crossings of 16 circles of latitude and 24 meridians, and a prism of
    // many sides: large polygons and many shared edges. A plane's points are its point of contact and that
    // point moved east and north, which makes the normal point outwards.
    std::string sphere;
    char line[256];
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 24; ++column) {
            const double latitude = M_PI * ((row + 0.5) / 16 - 0.5), longitude = 2 * M_PI * column / 24;
            const Vec3 up{std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
                          std::sin(latitude)};
            const Vec3 east{-std::sin(longitude), std::cos(longitude), 0};
            const Vec3 north = cross(east, up);
            const Vec3 at = up * 3000.0, toEast = at + east * 64.0, toNorth = at + north * 64.0;
            std::snprintf(line, sizeof line, "( %.4f %.4f %.4f ) ( %.4f %.4f %.4f ) ( %.4f %.4f %.4f ) b 0 0 0 1 1\n",
                          at.x, at.y, at.z, toEast.x, toEast.y, toEast.z, toNorth.x, toNorth.y, toNorth.z);
            sphere += line;
        }
    std::string prism;
    for (int k = 0; k < 200; ++k) {
        const double a = 2 * M_PI * k / 200;
        const double x = 2048 * std::cos(a), y = 2048 * std::sin(a);
        std::snprintf(line, sizeof line, "( %.6f %.6f 0 ) ( %.6f %.6f 64 ) ( %.6f %.6f 0 ) a 0 0 0 1 1\n", x, y, x, y,
                      x - std::sin(a) * 64, y + std::cos(a) * 64);
        prism += line;
    }
    prism += "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a 0 0 0 1 1\n( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) a 0 0 0 1 1\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"copies of one plane", brushText(identical)},
        {"copies of one plane through different points", brushText(squares)},
        {"too many planes through one line", brushText(fan)},
        {"brushes past the clipping budget", fans},
        {"planes tangent to a sphere", brushText(sphere)},
        {"a prism of 200 sides", brushText(prism)},
    };
    for (const auto& c : cases) expectRebuildsAsTheReference(scanned(c.text), c.name);
}

Plane through(Vec3 a, Vec3 b, Vec3 c) {
    Plane plane = defaultPlane;
    plane.points = {a, b, c};
    return plane;
}

// Brushes whose numbers overflow, vanish or are not numbers, put in by hand since no text gives some of them.
TEST(RebuildReference, AbsurdNumbersRebuildAsTheReferenceBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = 1e300;
    const std::vector<Plane> cube(cubePlanes().begin(), cubePlanes().end());
    const auto changed = [&](auto change) {
        std::vector<Plane> planes = cube;
        for (Plane& plane : planes) change(plane);
        return planes;
    };
    const std::vector<std::vector<Plane>> brushes = {
        cube,
        changed([&](Plane& plane) { plane.points[0] = {nan, nan, nan}; }),
        changed([&](Plane& plane) { plane.points[0].y = nan; }),
        changed([&](Plane& plane) {
            for (Vec3& point : plane.points) point = point * huge;
        }),
        changed([&](Plane& plane) {
            for (Vec3& point : plane.points) point = point * 1e-300;
        }),
        changed([&](Plane& plane) {
            if (plane.points[0].x == 0) plane.points[0].x = -inf;
        }),
        {through({huge, huge, huge}, {huge, 2 * huge, huge}, {2 * huge, huge, huge})},
        {through({-3e9, -3e9, -3e9}, {-3e9, -3e9 + 1, -3e9}, {-3e9 + 1, -3e9, -3e9})},
        {through({3e9, 3e9, 3e9}, {3e9, 3e9 + 1, 3e9}, {3e9 + 1, 3e9, 3e9})},
        // A face beyond the others, and -0 beside 0 in the corners of shared sides.
        changed([&](Plane& plane) {
            if (plane.points[0].x == 64) plane.points[0].x = 1e6;
        }),
        changed([&](Plane& plane) {
            for (Vec3& point : plane.points) point = Vec3{point.x - 32, point.y - 32, point.z - 32};
        }),
        {},
    };
    MapDocument document = newDocument();
    Entity& world = document.entities[0];
    for (const std::vector<Plane>& planes : brushes) {
        appendElement(world.brushes, world.brushCount, defaultBrush);
        Brush& brush = world.brushes.back();
        for (const Plane& plane : planes) appendElement(brush.planes, brush.planeCount, plane);
    }
    // Faces without an equation keep the polygons they hold, whose sides meet -0 beside 0, NaN corners and
    // copies of one NaN side.
    const Vec3 p{0, 0, 0};
    const std::vector<std::vector<Vec3>> kept = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},           {{-0.0, -0.0, 0}, {1, 0, -0.0}, {0, -1, 0}},
        {{nan, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 0, 0}}, {{nan, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {nan, 0, 0}},                     {{1, -0.0, 0}, {-0.0, 0, 0}, {0, 1, -0.0}},
    };
    appendElement(world.brushes, world.brushCount, defaultBrush);
    Brush& keeping = world.brushes.back();
    for (const std::vector<Vec3>& corners : kept) {
        Plane& plane = keeping.planes[static_cast<std::size_t>(
            appendElement(keeping.planes, keeping.planeCount, through(p, p, p)))];
        plane.polygonStart = static_cast<int32_t>(keeping.vertices.size());
        plane.polygonCount = static_cast<int32_t>(corners.size());
        keeping.vertices.insert(keeping.vertices.end(), corners.begin(), corners.end());
    }
    keeping.vertexCount = static_cast<int32_t>(keeping.vertices.size());
    expectRebuildsAsTheReference(document, "absurd numbers");
}

// Boxes and wedges whose faces and clippers lie along the axes, where a clip's level of a corner is in value
// the corner's coordinate on the clipper's axis, or its negation, and the zero signs of levels, distances and
// corners can reach a crossing: planes through 0 and -0, distances next to 0, corners at 0 and -0 on the
// clipper's axis, huge coordinates, axial points whose normal is not a unit axis, non-finite clippers before
// axial ones, and axial planes beside slanted ones.
TEST(RebuildReference, AxialBrushesRebuildAsTheReferenceBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The cube's planes with 0 and 64 taken to `low` and `high`, coordinate by coordinate.
    const auto box = [](Vec3 low, Vec3 high) {
        std::vector<Plane> planes(cubePlanes().begin(), cubePlanes().end());
        const auto take = [](double c, double lowC, double highC) { return c == 0 ? lowC : highC; };
        for (Plane& plane : planes)
            for (Vec3& point : plane.points)
                point = Vec3{take(point.x, low.x, high.x), take(point.y, low.y, high.y), take(point.z, low.z, high.z)};
        return planes;
    };
    const auto with = [](std::vector<Plane> planes, std::size_t at, Plane extra) {
        planes.insert(planes.begin() + static_cast<std::ptrdiff_t>(at), extra);
        return planes;
    };
    const double big = 0x1p100;
    const std::vector<Plane> cube = box({0, 0, 0}, {64, 64, 64});
    // x = c facing -x, and x = c facing +x.
    const auto lowX = [&](double c) { return through({c, 0, 0}, {c, 0, 64}, {c, 64, 0}); };
    const auto highX = [&](double c) { return through({c, 0, 0}, {c, 64, 0}, {c, 0, 64}); };
    std::vector<Plane> wedge = cube;
    wedge[1] = through({64, 0, 0}, {0, 0, 64}, {64, 64, 0});
    std::vector<Plane> slantedFirst = wedge;
    std::rotate(slantedFirst.begin(), slantedFirst.begin() + 1, slantedFirst.begin() + 2);
    const struct {
        const char* name;
        std::vector<Plane> planes;
    } cases[] = {
        {"a cube", cube},
        {"a box below 0", box({-64, -64, -64}, {0, 0, 0})},
        {"a box on -0", box({-0.0, -0.0, -0.0}, {64, 64, 64})},
        {"a box up to -0", box({-64, -64, -64}, {-0.0, -0.0, -0.0})},
        {"a box across 0", box({-32, -16, -8}, {32, 16, 8})},
        {"a box next to 0", box({-1e-300, -5e-324, -1e-310}, {1e-300, 5e-324, 1e-310})},
        {"a clipper next to 0 beside corners at 0", with(cube, 2, lowX(1e-300))},
        {"a clipper next to 0 beside corners at -0", with(box({-0.0, 0, 0}, {64, 64, 64}), 3, lowX(5e-324))},
        {"a clipper below 0 beside corners at 0", with(box({-64, 0, 0}, {0, 64, 64}), 1, highX(-1e-300))},
        // The first plane's distance is -0 and the second face's square has corners at 0 on it, whose levels
        // are +0 from the dot product where the coordinate negated is -0: the crossing's t is then -0, and a
        // corner's -0 coordinate stays -0.
        {"a plane through -0 across corners at 0",
         {through({0, -16384, -32768}, {0, 32768, -0.0}, {0, -32768, 16384}),
          through({-16384, 16384, -0.0}, {64, 16384, -0.0}, {-0.0, -0.0, -0.0})}},
        {"a box of 1e30", box({big, -big, big}, {2 * big, -0.5 * big, 1.5 * big})},
        {"a box of -1e30", box({-4 * big, -4 * big, -4 * big}, {-big, -big, -big})},
        {"a box of 1e300", box({1e300, -1e300, 1e300}, {1.5e300, -0.5e300, 1.5e300})},
        {"a box across 1e308, whose equations overflow", box({-1.5e308, -1e308, -1.7e308}, {1.5e308, 1e308, 1.7e308})},
        // Its normals miss a unit axis by a few units in the last place: the squares under the square roots
        // are subnormal.
        {"a box of sides 1e-78", box({0, 0, 0}, {1e-78, 3e-78, 1e-78})},
        {"a box of sides 1e150", box({0, 0, 0}, {1e150, 1e150, 1e150})},
        {"a NaN clipper before axial ones", with(cube, 2, through({32, 0, 0}, {32, 64, 0}, {32, 0, nan}))},
        {"an infinite clipper before axial ones", with(cube, 1, through({inf, 0, 0}, {inf, 64, 0}, {inf, 0, 64}))},
        {"a clipper of a NaN distance first", with(cube, 0, lowX(nan))},
        {"a face of a NaN point among axial ones", with(cube, 6, through({nan, 0, 0}, {0, 64, 0}, {0, 0, 64}))},
        {"a wedge", wedge},
        {"a wedge whose slanted face comes first", slantedFirst},
        {"a wedge on -0", [&] {
             std::vector<Plane> planes = box({-0.0, -0.0, -0.0}, {64, 64, 64});
             planes[1] = through({64, -0.0, -0.0}, {-0.0, -0.0, 64}, {64, 64, -0.0});
             return planes;
         }()},
    };
    for (const auto& c : cases) {
        MapDocument one = newDocument();
        appendElement(one.entities[0].brushes, one.entities[0].brushCount, defaultBrush);
        Brush& brush = one.entities[0].brushes.back();
        for (const Plane& plane : c.planes) appendElement(brush.planes, brush.planeCount, plane);
        expectRebuildsAsTheReference(one, c.name);
    }
    // -0 written in a file, on the planes and beside 0 on the corners.
    expectRebuildsAsTheReference(
        scanned(brushText("( -0 0 0 ) ( -0 0 64 ) ( -0 64 0 ) a 0 0 0 1 1\n"
                          "( 64 -0 0 ) ( 64 -0 64 ) ( 64 64 -0 ) a 0 0 0 1 1\n"
                          "( 0 -0 0 ) ( 0 -0 64 ) ( 64 -0 0 ) a 0 0 0 1 1\n"
                          "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) a 0 0 0 1 1\n"
                          "( -0 -0 -0 ) ( 64 0 -0 ) ( 0 64 -0 ) a 0 0 0 1 1\n"
                          "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) a 0 0 0 1 1\n"
                          "( 1e-300 0 0 ) ( 1e-300 0 64 ) ( 1e-300 64 0 ) a 0 0 0 1 1\n")),
        "-0 in a file");
}

}  // namespace
}  // namespace zd
