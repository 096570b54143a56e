#include "geometry/brush_rebuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>

#include "geometry/moves.h"
#include "geometry/plane_equation.h"
#include "loading/map_loader.h"
#include "test_maps.h"

namespace {

// Counts heap allocations so the test can hold the rebuild to its promise of none once warmed up.
std::atomic<long> allocationCount{0};

}  // namespace

// The replacement operators pair malloc with free themselves; once inlined, GCC sees a free of memory that
// came from operator new and warns, wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace zd {
namespace {

Plane planeThrough(Vec3 a, Vec3 b, Vec3 c) {
    Plane plane = defaultPlane;
    plane.points = {a, b, c};
    return plane;
}

// A document whose world entity holds one brush with the given planes.
MapDocument documentWithBrush(const std::vector<Plane>& planes) {
    MapDocument document = newDocument();
    Entity& world = document.entities[0];
    appendElement(world.brushes, world.brushCount, defaultBrush);
    Brush& brush = world.brushes[0];
    for (const Plane& plane : planes) appendElement(brush.planes, brush.planeCount, plane);
    return document;
}

std::vector<Plane> cube() { return {cubePlanes().begin(), cubePlanes().end()}; }

Brush& brushOf(MapDocument& document) { return document.entities[0].brushes[0]; }

// A face's corners as a table of their own, for comparisons.
std::vector<Vec3> cornersOf(const Brush& brush, const Plane& plane) {
    const std::span<const Vec3> corners = polygonOf(brush, plane);
    return {corners.begin(), corners.end()};
}

// Gives plane `index` these corners as its polygon, at the end of the brush's vertex table, where a face that
// keeps its polygon through a rebuild reads it from.
void givePolygon(Brush& brush, int32_t index, const std::vector<Vec3>& corners) {
    Plane& plane = brush.planes[static_cast<std::size_t>(index)];
    plane.polygonStart = static_cast<int32_t>(brush.vertices.size());
    plane.polygonCount = static_cast<int32_t>(corners.size());
    brush.vertices.insert(brush.vertices.end(), corners.begin(), corners.end());
    brush.vertexCount = static_cast<int32_t>(brush.vertices.size());
}

// The same cube moved by `offset`.
std::vector<Plane> cubeAt(Vec3 offset) {
    std::vector<Plane> planes = cube();
    for (Plane& plane : planes)
        for (Vec3& point : plane.points) point = point + offset;
    return planes;
}

void expectCountsMatchTables(const Brush& brush, const char* what) {
    EXPECT_EQ(brush.vertexCount, static_cast<int32_t>(brush.vertices.size())) << what;
    EXPECT_EQ(brush.edgeCount, static_cast<int32_t>(brush.edges.size())) << what;
    for (const Plane& plane : brush.planes)
        EXPECT_EQ(plane.polygonCount, static_cast<int32_t>(cornersOf(brush, plane).size())) << what;
}

bool sameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The edge rule in its plainest form: every side of every polygon, plane by plane, looked up in the edges
// stored so far in both directions with == on all six coordinates, and appended when none matches.
std::vector<Edge> plainEdges(const Brush& brush) {
    std::vector<Edge> edges;
    for (const Plane& plane : brush.planes) {
        const std::size_t n = std::min(static_cast<std::size_t>(std::max(plane.polygonCount, 0)), cornersOf(brush, plane).size());
        for (std::size_t j = 0; j < n; ++j) {
            const Vec3 a = cornersOf(brush, plane)[j];
            const Vec3 b = cornersOf(brush, plane)[(j + 1) % n];
            bool known = false;
            for (const Edge& edge : edges)
                known = known || (edge.start == a && edge.end == b) || (edge.start == b && edge.end == a);
            if (!known) edges.push_back(Edge{a, b});
        }
    }
    return edges;
}

// The brush's edges are the plain rule's, in the same order and direction, bit for bit.
void expectEdgesAreTheSidesOnce(const Brush& brush, const char* what) {
    const std::vector<Edge> expected = plainEdges(brush);
    ASSERT_EQ(brush.edges.size(), expected.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        Vec3 start, end;
        ASSERT_TRUE(edgePoints(brush, brush.edges[k], start, end)) << what << ": edge " << k;
        EXPECT_TRUE(sameBits(start, expected[k].start) && sameBits(end, expected[k].end)) << what << ": edge " << k;
    }
}

TEST(BrushRebuild, CubeGivesSixSquaresTwelveSharedEdgesAndItsCorner) {
    MapDocument document = documentWithBrush(cube());
    rebuildBrush(document, 0, 0);
    const Brush& brush = brushOf(document);
    EXPECT_EQ(brush.broken, 0);
    EXPECT_EQ(brush.vertexCount, 24);
    EXPECT_EQ(brush.edgeCount, 12);
    EXPECT_EQ(brush.mins, (Vec3{0, 0, 0}));
    expectCountsMatchTables(brush, "cube");

    const std::vector<Vec3> xZero{{0, 0, 0}, {0, 0, 64}, {0, 64, 64}, {0, 64, 0}};
    ASSERT_EQ(brush.planes[0].polygonCount, 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cornersOf(brush, brush.planes[0])[i], xZero[i]) << "x = 0 corner " << i;

    // The vertices are the polygons, plane by plane, corner by corner.
    std::size_t vertex = 0;
    for (const Plane& plane : brush.planes)
        for (const Vec3& corner : cornersOf(brush, plane)) EXPECT_EQ(brush.vertices[vertex++], corner);

    expectEdgesAreTheSidesOnce(brush, "cube");
}

TEST(BrushRebuild, CubeFacesCarryTheirDerivedPlaneData) {
    struct Face {
        Vec3 normal;
        double distance;
        int32_t dominantAxis;
        Vec3 center;
    };
    const Face faces[6] = {
        {{-1, 0, 0}, 0, 0, {0, 32, 32}},  {{1, 0, 0}, 64, 0, {64, 32, 32}}, {{0, -1, 0}, 0, 1, {32, 0, 32}},
        {{0, 1, 0}, 64, 1, {32, 64, 32}}, {{0, 0, -1}, 0, 2, {32, 32, 0}},  {{0, 0, 1}, 64, 2, {32, 32, 64}},
    };
    MapDocument document = documentWithBrush(cube());
    rebuildBrush(document, 0, 0);
    for (int i = 0; i < 6; ++i) {
        const Plane& plane = brushOf(document).planes[static_cast<std::size_t>(i)];
        const Face& face = faces[i];
        EXPECT_EQ(plane.invalid, 0) << "face " << i;
        EXPECT_EQ(plane.normal, face.normal) << "face " << i;
        EXPECT_EQ(plane.distance, face.distance) << "face " << i;
        EXPECT_EQ(plane.dominantAxis, face.dominantAxis) << "face " << i;
        EXPECT_EQ(axisNormalOf(plane), face.normal) << "face " << i;
        EXPECT_EQ(faceCenter(brushOf(document), plane), face.center) << "face " << i;
        ASSERT_EQ(plane.polygonCount, 4) << "face " << i;
        // Counter-clockwise seen from the side the normal points to.
        const Vec3 turn = cross(cornersOf(brushOf(document), plane)[1] - cornersOf(brushOf(document), plane)[0], cornersOf(brushOf(document), plane)[2] - cornersOf(brushOf(document), plane)[1]);
        EXPECT_GT(dot(turn, plane.normal), 0) << "face " << i;
    }
}

TEST(BrushRebuild, PlaneOutsideTheOthersMarksTheBrushBrokenAndEveryFaceKeepsAPolygon) {
    std::vector<Plane> planes = cube();
    // x = -10 facing +x: the cube lies wholly on its outer side.
    planes.push_back(planeThrough({-10, 0, 0}, {-10, 0, 64}, {-10, 64, 0}));
    MapDocument document = documentWithBrush(planes);
    rebuildBrush(document, 0, 0);
    const Brush& brush = brushOf(document);
    EXPECT_EQ(brush.broken, 1);
    expectCountsMatchTables(brush, "broken brush");
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(brush.planes[i].polygonCount, 4) << "cube face " << i;
    const Plane& extra = brush.planes[6];
    ASSERT_EQ(extra.polygonCount, 4);
    for (const Vec3& corner : cornersOf(brush, extra)) {
        EXPECT_EQ(corner.x, -10);
        EXPECT_TRUE(corner.y == 0 || corner.y == 64) << corner.y;
        EXPECT_TRUE(corner.z == 0 || corner.z == 64) << corner.z;
    }
    EXPECT_EQ(faceCenter(brush, extra), (Vec3{-10, 32, 32}));
    EXPECT_EQ(brush.mins, (Vec3{-10, 0, 0}));

    // broken is cleared by the next rebuild once the brush is sound again.
    brushOf(document).planes.pop_back();
    brushOf(document).planeCount = 6;
    rebuildBrush(document, 0, 0);
    EXPECT_EQ(brushOf(document).broken, 0);
}

TEST(BrushRebuild, PointsOnTheClipperNextToCutAwayPointsAreHeldTwice) {
    // The z = 0 face's starting square has the corners v0 (-16384, -16384), v1 (-16384, 16384),
    // v2 (16384, 16384), v3 (16384, -16384) in that order; each clipper below cuts v2 away.
    const Vec3 v0{-16384, -16384, 0}, v1{-16384, 16384, 0}, v3{16384, -16384, 0};
    struct Case {
        const char* name;
        Plane clipper;
        std::vector<Vec3> polygon;  // a point of NaN stands for a crossing checked only roughly
    };
    const double rough = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // 2x + y = 16384 passes exactly through v3: the crossing into v3 (t = 1) and v3 itself.
        {"cut point followed by a point on the clipper",
         planeThrough({16384, -16384, 0}, {16384, -16384, 64}, {8192, 0, 0}),
         {v0, v1, {rough, 16384, 0}, v3, v3}},
        // x + y = 0 passes through v1 and v3: v1 then the crossing out of it (t = 0), and the crossing into
        // v3 then v3.
        {"points on the clipper on both sides of the cut point", planeThrough({0, 0, 0}, {0, 0, 64}, {-64, 64, 0}),
         {v0, v1, v1, v3, v3}},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithBrush({cubePlanes()[4], c.clipper});
        rebuildBrush(document, 0, 0);
        const Plane& face = brushOf(document).planes[0];
        ASSERT_EQ(face.polygonCount, static_cast<int32_t>(c.polygon.size())) << c.name;
        Vec3 sum{0, 0, 0};
        for (std::size_t i = 0; i < c.polygon.size(); ++i) {
            sum = sum + cornersOf(brushOf(document), face)[i];
            if (std::isnan(c.polygon[i].x)) {
                EXPECT_NEAR(cornersOf(brushOf(document), face)[i].x, 0, 1e-9) << c.name << " corner " << i;
                EXPECT_EQ(cornersOf(brushOf(document), face)[i].y, c.polygon[i].y) << c.name << " corner " << i;
            } else {
                EXPECT_EQ(cornersOf(brushOf(document), face)[i], c.polygon[i]) << c.name << " corner " << i;
            }
        }
        // The centre averages every point, the repeated ones included.
        const Vec3 center = faceCenter(brushOf(document), face);
        EXPECT_DOUBLE_EQ(center.x, sum.x / 5) << c.name;
        EXPECT_DOUBLE_EQ(center.y, sum.y / 5) << c.name;
        EXPECT_EQ(brushOf(document).vertexCount, 5 + brushOf(document).planes[1].polygonCount) << c.name;
        expectCountsMatchTables(brushOf(document), c.name);
    }
}

TEST(BrushRebuild, MinsAreTruncatedTowardZero) {
    struct Case {
        const char* name;
        Vec3 offset;
        Vec3 mins;
    };
    const Case cases[] = {
        {"negative fraction", {-15.7, 0, 0}, {-15, 0, 0}},
        {"positive fraction", {0, 15.7, 0}, {0, 15, 0}},
        {"small negative fraction goes to zero, not -1", {0, 0, -0.5}, {0, 0, 0}},
        {"whole numbers stay", {-128, 32, 8}, {-128, 32, 8}},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithBrush(cubeAt(c.offset));
        rebuildBrush(document, 0, 0);
        EXPECT_EQ(brushOf(document).mins, c.mins) << c.name;
    }
}

TEST(BrushRebuild, InvalidPlanesKeepTheirPolygonsAndTakeNoPartInClipping) {
    MapDocument document = documentWithBrush(cube());
    rebuildBrush(document, 0, 0);
    const std::vector<Vec3> oldFarSide = cornersOf(brushOf(document), brushOf(document).planes[1]);

    // The x = 64 face loses its equation: it keeps its old square, and the faces beside it run on to the
    // border of their starting squares instead of stopping at x = 64.
    Plane& farSide = brushOf(document).planes[1];
    farSide.points[2] = farSide.points[0];
    rebuildBrush(document, 0, 0);
    const Brush& brush = brushOf(document);
    EXPECT_EQ(brush.planes[1].invalid, 1);
    EXPECT_EQ(brush.planes[1].polygonCount, 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cornersOf(brush, brush.planes[1])[i], oldFarSide[i]);
    EXPECT_EQ(faceCenter(brush, brush.planes[1]), brush.planes[1].points[0]);
    double largestX = 0;
    for (const Vec3& corner : cornersOf(brush, brush.planes[2])) largestX = std::max(largestX, corner.x);
    EXPECT_GT(largestX, 11000);
    EXPECT_EQ(brush.vertexCount, 24);
    expectCountsMatchTables(brush, "one invalid plane");
}

TEST(BrushRebuild, AllPlanesInvalidRebuildVerticesFromTheOldPolygons) {
    MapDocument document = documentWithBrush(cube());
    rebuildBrush(document, 0, 0);
    for (Plane& plane : brushOf(document).planes) plane.points[1] = plane.points[0];
    brushOf(document).mins = {5, 5, 5};
    rebuildBrush(document, 0, 0);
    const Brush& brush = brushOf(document);
    EXPECT_EQ(brush.vertexCount, 24);
    EXPECT_EQ(brush.edgeCount, 12);
    EXPECT_EQ(brush.mins, (Vec3{0, 0, 0}));
    EXPECT_EQ(cornersOf(brush, brush.planes[0])[1], (Vec3{0, 0, 64}));

    // A fresh brush whose planes are all invalid has no polygon point: mins stay, truncated.
    std::vector<Plane> degenerate(3, planeThrough({1, 1, 1}, {1, 1, 1}, {2, 2, 2}));
    MapDocument empty = documentWithBrush(degenerate);
    brushOf(empty).mins = {3.9, -2.5, 7};
    rebuildBrush(empty, 0, 0);
    EXPECT_EQ(brushOf(empty).vertexCount, 0);
    EXPECT_EQ(brushOf(empty).edgeCount, 0);
    EXPECT_EQ(brushOf(empty).mins, (Vec3{3, -2, 7}));
}

TEST(BrushRebuild, EdgesFollowExactEqualityOfTheSides) {
    // Planes without an equation keep whatever polygon they hold and only hand in its sides, so each case
    // sets the sides directly: two polygons, the second's sides checked against the first's.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double nextToOne = std::nextafter(1.0, 2.0);
    struct Case {
        const char* rule;
        std::vector<Vec3> first;
        std::vector<Vec3> second;
        std::size_t edges;
    };
    const std::vector<Case> cases = {
        {"a side met backwards is the stored edge", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0, -1, 0}}, 5},
        {"-0 equals 0", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{-0.0, -0.0, 0}, {1, 0, -0.0}, {0, -1, 0}}, 5},
        {"the last bit makes another edge", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {nextToOne, 0, 0}, {0, -1, 0}}, 6},
        {"a NaN side equals nothing, not even itself", {{nan, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {nan, 0, 0}}, 6},
        {"a polygon repeating its own side", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{2, 2, 2}, {2, 2, 2}}, 2},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithBrush({planeThrough({0, 0, 0}, {0, 0, 0}, {0, 0, 0}),
                                                  planeThrough({0, 0, 0}, {0, 0, 0}, {0, 0, 0})});
        Brush& brush = brushOf(document);
        givePolygon(brush, 0, c.first);
        givePolygon(brush, 1, c.second);
        rebuildBrush(document, 0, 0);
        EXPECT_EQ(brush.edges.size(), c.edges) << c.rule;
        expectEdgesAreTheSidesOnce(brush, c.rule);
    }

    // Past a few dozen sides: a brush of 200 squares, each met twice, forwards and then backwards, some of
    // them through -0.
    MapDocument document = documentWithBrush({});
    Brush& brush = brushOf(document);
    for (int k = 0; k < 400; ++k) {
        const double x = k % 200;
        const double zero = k < 200 ? 0.0 : -0.0;
        std::vector<Vec3> square = {{x, zero, 0}, {x + 0.5, zero, 0}, {x + 0.5, 1, zero}, {x, 1, 0}};
        if (k >= 200) square = {square[3], square[2], square[1], square[0]};
        const int32_t index =
            appendElement(brush.planes, brush.planeCount, planeThrough({0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
        givePolygon(brush, index, square);
    }
    rebuildBrush(document, 0, 0);
    EXPECT_EQ(brush.edges.size(), 800u);
    expectEdgesAreTheSidesOnce(brush, "200 squares met twice");
}

TEST(BrushRebuild, SinglePlaneGetsTheWholeStartingSquare) {
    MapDocument document = documentWithBrush({defaultPlane});
    rebuildBrush(document, 0, 0);
    const Plane& plane = brushOf(document).planes[0];
    const std::vector<Vec3> square{{-16384, 16384, 0}, {-16384, -16384, 0}, {16384, -16384, 0}, {16384, 16384, 0}};
    ASSERT_EQ(plane.polygonCount, 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cornersOf(brushOf(document), plane)[i], square[i]) << "corner " << i;
    EXPECT_EQ(brushOf(document).mins, (Vec3{-16384, -16384, 0}));
    EXPECT_EQ(brushOf(document).broken, 0);
    EXPECT_EQ(plane.dominantAxis, 2);
    EXPECT_EQ(axisNormalOf(plane), (Vec3{0, 0, 1}));

    // A tilted face: the square still lies in the plane around points[0], with half-sides of
    // 16384 times the sine of the angle to the up vector.
    const double third = 1 / std::sqrt(3.0);
    MapDocument tilted = documentWithBrush({planeThrough({100, 200, 300}, {100, 201, 299}, {101, 200, 299})});
    rebuildBrush(tilted, 0, 0);
    const Plane& slope = brushOf(tilted).planes[0];
    ASSERT_EQ(slope.polygonCount, 4);
    EXPECT_NEAR(slope.normal.x, third, 1e-15);
    EXPECT_EQ(slope.dominantAxis, 0);
    const double halfSide = 16384 * std::sqrt(2.0 / 3.0);
    for (int i = 0; i < 4; ++i) {
        const Vec3 corner = cornersOf(brushOf(tilted), slope)[static_cast<std::size_t>(i)];
        const Vec3 next = cornersOf(brushOf(tilted), slope)[static_cast<std::size_t>((i + 1) % 4)];
        EXPECT_NEAR(dot(slope.normal, corner), slope.distance, 1e-9) << i;
        const Vec3 side = next - corner;
        EXPECT_NEAR(std::sqrt(dot(side, side)), 2 * halfSide, 1e-6) << i;
    }
    const Vec3 center = faceCenter(brushOf(tilted), slope);
    EXPECT_NEAR(center.x, 100, 1e-9);
    EXPECT_NEAR(center.y, 200, 1e-9);
    EXPECT_NEAR(center.z, 300, 1e-9);
}

TEST(BrushRebuild, NormalWithoutDominantAxisMarksTheFaceInvalid) {
    // A point that is not a number passes the coincidence test but leaves no usable normal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Plane> planes = cube();
    planes[1].points[2] = {nan, 64, 0};
    MapDocument document = documentWithBrush(planes);
    rebuildBrush(document, 0, 0);
    const Brush& brush = brushOf(document);
    EXPECT_EQ(brush.planes[1].invalid, 1);
    EXPECT_EQ(brush.planes[1].dominantAxis, -1);
    EXPECT_EQ(brush.planes[1].polygonCount, 0);
    // Faces built after it no longer clip against it, faces built before it did.
    double largestX = 0;
    for (const Vec3& corner : cornersOf(brush, brush.planes[2])) largestX = std::max(largestX, corner.x);
    EXPECT_GT(largestX, 11000);
    for (const Vec3& corner : cornersOf(brush, brush.planes[0])) EXPECT_EQ(corner.x, 0);
}

TEST(BrushRebuild, AbsurdCoordinatesStayDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    struct Case {
        const char* name;
        std::vector<Plane> planes;
        Vec3 mins;
    };
    std::vector<Plane> farLeft = cube();
    farLeft[0] = planeThrough({-huge, 0, 0}, {-huge, 64, 0}, {-huge, 0, 64});
    std::vector<Plane> farRight = cube();
    farRight[1] = planeThrough({huge, 0, 0}, {huge, 0, 64}, {huge, 64, 0});
    std::vector<Plane> scaled = cube();
    for (Plane& plane : scaled)
        for (Vec3& point : plane.points) point = point * huge;
    std::vector<Plane> notANumber = cube();
    for (Plane& plane : notANumber) plane.points[0] = {nan, nan, nan};
    const Case cases[] = {
        {"face at -1e300 saturates mins", farLeft, {-2147483648.0, 0, 0}},
        {"face at 1e300", farRight, {0, 0, 0}},
        {"cube scaled by 1e300", scaled, {0, 0, 0}},
        {"points that are not numbers", notANumber, {0, 0, 0}},
        {"single plane whose normal overflows", {planeThrough({huge, huge, huge}, {huge, 2 * huge, huge},
                                                              {2 * huge, huge, huge})},
         {0, 0, 0}},
        {"single plane below the int32 range saturates",
         {planeThrough({-3e9, -3e9, -3e9}, {-3e9, -3e9 + 1, -3e9}, {-3e9 + 1, -3e9, -3e9})},
         {-2147483648.0, -2147483648.0, -2147483648.0}},
        // The minimum search starts at 200000, so a brush lying wholly beyond it reports that start value.
        {"single plane beyond the start of the minimum search",
         {planeThrough({3e9, 3e9, 3e9}, {3e9, 3e9 + 1, 3e9}, {3e9 + 1, 3e9, 3e9})},
         {200000, 200000, 200000}},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithBrush(c.planes);
        rebuildBrush(document, 0, 0);
        const Brush& brush = brushOf(document);
        expectCountsMatchTables(brush, c.name);
        EXPECT_EQ(brush.mins, c.mins) << c.name << ": " << brush.mins.x << " " << brush.mins.y << " " << brush.mins.z;
    }
}

TEST(BrushRebuild, RebuildsDuringAFaceDragAllocateNothingOnceWarm) {
    MapDocument document = documentWithBrush(cube());
    rebuildBrush(document, 0, 0);
    rebuildBrush(document, 0, 0);
    const long before = allocationCount.load();
    for (int step = 1; step <= 16; ++step) {
        for (Vec3& point : brushOf(document).planes[1].points) point.x = 64 + step;
        rebuildBrush(document, 0, 0);
    }
    EXPECT_EQ(allocationCount.load() - before, 0);
    EXPECT_EQ(brushOf(document).mins, (Vec3{0, 0, 0}));
    EXPECT_EQ(faceCenter(brushOf(document), brushOf(document).planes[1]), (Vec3{80, 32, 32}));
    expectCountsMatchTables(brushOf(document), "after the drag");
}

TEST(BrushRebuild, RealMapBrushesGiveClosedConvexFaces) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    const FileResult result = readMapFile(zd::test::mapPath("E1M1-edited-ents.map"), document);
    ASSERT_TRUE(result.ok) << result.error;
    int32_t brushes = 0;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        for (int32_t b = 0; b < document.entities[static_cast<std::size_t>(e)].brushCount; ++b) {
            Brush& brush = document.entities[static_cast<std::size_t>(e)].brushes[static_cast<std::size_t>(b)];
            ++brushes;
            expectCountsMatchTables(brush, "real brush");
            int32_t corners = 0;
            for (const Plane& face : brush.planes) {
                corners += face.polygonCount;
                if (face.invalid != 0) continue;
                // Every corner lies on its own plane and inside or on every other valid plane.
                for (const Vec3& corner : cornersOf(brush, face)) {
                    EXPECT_NEAR(dot(face.normal, corner), face.distance, 1e-6);
                    for (const Plane& other : brush.planes) {
                        if (other.invalid == 0) {
                            EXPECT_LE(dot(other.normal, corner), other.distance + 1e-6);
                        }
                    }
                }
            }
            EXPECT_EQ(brush.vertexCount, corners);
            expectEdgesAreTheSidesOnce(brush, "real brush");

            // A second rebuild, through buffers the first one left behind, gives the same faces.
            std::vector<std::vector<Vec3>> before;
            for (const Plane& face : brush.planes) before.push_back(cornersOf(brush, face));
            const Vec3 mins = brush.mins;
            rebuildBrush(document, e, b);
            for (std::size_t i = 0; i < brush.planes.size(); ++i) {
                ASSERT_EQ(cornersOf(brush, brush.planes[i]).size(), before[i].size());
                for (std::size_t j = 0; j < before[i].size(); ++j) EXPECT_EQ(cornersOf(brush, brush.planes[i])[j], before[i][j]);
            }
            EXPECT_EQ(brush.mins, mins);
        }
    }
    EXPECT_EQ(brushes, 1257);
}

MapDocument oneBrush(const std::string& lines) {
    const std::string text = "{\n{\n" + lines + "}\n}\n";
    return loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
}

// A prism around the z axis, 64 high, with `sides` upright faces and the two caps last.
std::string prismLines(int sides) {
    std::string lines;
    for (int k = 0; k < sides; ++k) {
        const double a = 2 * M_PI * k / sides;
        const double x = 2048 * std::cos(a), y = 2048 * std::sin(a);
        const double tx = -std::sin(a) * 64, ty = std::cos(a) * 64;
        char line[200];
        std::snprintf(line, sizeof line, "( %.6f %.6f 0 ) ( %.6f %.6f 64 ) ( %.6f %.6f 0 ) a 0 0 0 1 1\n", x, y,
                      x, y, x + tx, y + ty);
        lines += line;
    }
    return lines + "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a 0 0 0 1 1\n( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) a 0 0 0 1 1\n";
}

TEST(BrushRebuild, EdgesOfTheLargestRealMapFollowThePlainRule) {
    ZD_REQUIRE_MAP("e3m4.map");
    MapDocument document;
    const FileResult result = readMapFile(zd::test::mapPath("e3m4.map"), document);
    ASSERT_TRUE(result.ok) << result.error;
    std::size_t edges = 0;
    for (const Entity& entity : document.entities)
        for (const Brush& brush : entity.brushes) {
            expectEdgesAreTheSidesOnce(brush, "e3m4 brush");
            edges += brush.edges.size();
        }
    EXPECT_GT(edges, 30000u);
}

// The box a face pick passes brushes by: exactly the bounds of the face centres, after a read and after every
// brush is moved.
TEST(BrushRebuild, CenterBoundsAreTheBoxOfTheFaceCentresAfterReadsAndMoves) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath("E1M1-edited-ents.map"), document).ok);
    const auto expectTightBox = [](const Brush& brush, const char* when) {
        ASSERT_FALSE(brush.planes.empty()) << when;
        Vec3 low = faceCenter(brush, brush.planes[0]);
        Vec3 high = low;
        for (const Plane& plane : brush.planes) {
            const Vec3 c = faceCenter(brush, plane);
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
        EXPECT_TRUE(sameBits(brush.centerMins, low) && sameBits(brush.centerMaxs, high)) << when;
    };
    for (int32_t e = 0; e < document.entityCount; ++e)
        for (int32_t b = 0; b < document.entities[e].brushCount; ++b) {
            expectTightBox(document.entities[e].brushes[b], "read");
            const Vec3 mins = document.entities[e].brushes[b].mins;
            moveBrushTo(document, e, b, mins.x + 16, mins.y - 8, mins.z + 4);
            expectTightBox(document.entities[e].brushes[b], "moved");
        }
    // A brush without faces has an empty box at the origin.
    MapDocument empty = documentWithBrush({});
    rebuildBrush(empty, 0, 0);
    EXPECT_EQ(brushOf(empty).centerMins, (Vec3{0, 0, 0}));
    EXPECT_EQ(brushOf(empty).centerMaxs, (Vec3{0, 0, 0}));
}

// One face step puts the face's new corners where its old ones were in the vertex table, whatever their
// count, and the faces after it keep their own corners.
TEST(BrushRebuild, OneFaceStepReplacesThatFacesCornersInTheVertexTable) {
    std::vector<Plane> planes = cube();
    // Cuts off the corner at the origin, so the x = 0 face has five corners.
    planes.push_back(planeThrough({0, 0, 16}, {16, 0, 0}, {0, 16, 0}));
    MapDocument document = documentWithBrush(planes);
    rebuildBrush(document, 0, 0);
    Brush& brush = brushOf(document);
    ASSERT_EQ(brush.planes[0].polygonCount, 5);
    std::vector<std::vector<Vec3>> before;
    for (const Plane& plane : brush.planes) before.push_back(cornersOf(brush, plane));

    // Without the cut the face is the plain square again.
    brush.planes[6].points[2] = brush.planes[6].points[0];
    for (Plane& plane : brush.planes) computePlaneEquation(plane);
    computeFacePolygon(document, 0, 0, 0);
    EXPECT_EQ(brush.planes[0].polygonStart, 0);
    EXPECT_EQ(cornersOf(brush, brush.planes[0]), (std::vector<Vec3>{{0, 0, 0}, {0, 0, 64}, {0, 64, 64}, {0, 64, 0}}));
    for (std::size_t p = 1; p < brush.planes.size(); ++p) EXPECT_EQ(cornersOf(brush, brush.planes[p]), before[p]) << p;
    EXPECT_EQ(brush.vertexCount, static_cast<int32_t>(brush.vertices.size()));
    std::size_t corners = 0;
    for (const Plane& plane : brush.planes) corners += static_cast<std::size_t>(plane.polygonCount);
    EXPECT_EQ(brush.vertices.size(), corners) << "no corner is left over";
    // The edges name places in the vertex table, which moved: they are gathered again from the new polygons.
    expectEdgesAreTheSidesOnce(brush, "one face step");

    // A face whose corners lie outside the table gets new ones at its end.
    brush.planes[3].polygonStart = 1000;
    computeFacePolygon(document, 0, 0, 3);
    EXPECT_EQ(brush.planes[3].polygonStart, static_cast<int32_t>(corners));
    EXPECT_EQ(cornersOf(brush, brush.planes[3]), before[3]);
    expectEdgesAreTheSidesOnce(brush, "a face placed at the end");
}

TEST(BrushRebuild, CopiesOfAPlaneGiveTheFacesTheyWouldWithoutSkippingTheCopies) {
    // Each copy of the top face gets the top face's polygon; the brush is no different otherwise.
    const std::string cube =
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) a 0 0 0 1 1\n( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) a 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) a 0 0 0 1 1\n( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) a 0 0 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a 0 0 0 1 1\n";
    const std::string top = "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) a 0 0 0 1 1\n";
    const MapDocument plain = oneBrush(cube + top);
    const MapDocument copied = oneBrush(top + cube + top + top);
    const Brush& p = plain.entities[0].brushes[0];
    const Brush& c = copied.entities[0].brushes[0];
    ASSERT_EQ(c.planeCount, 8);
    EXPECT_EQ(c.broken, 0);
    EXPECT_EQ(c.edgeCount, 12);
    EXPECT_EQ(c.mins, (Vec3{0, 0, 0}));
    for (int32_t copy : {0, 6, 7}) EXPECT_EQ(cornersOf(c, c.planes[copy]), cornersOf(p, p.planes[5])) << "copy " << copy;
    for (int32_t side = 0; side < 5; ++side) EXPECT_EQ(cornersOf(c, c.planes[side + 1]), cornersOf(p, p.planes[side]));
}

TEST(BrushRebuild, ManyEdgesAreSharedExactlyAsAFewAre) {
    // A prism of 40 sides has 120 edges, past the count at which edges are looked up by hashing: the
    // shared sides must still count once, as the plain search over every pair of sides counts them.
    const int sides = 40;
    const std::string lines = prismLines(sides);
    const MapDocument document = oneBrush(lines);
    const Brush& brush = document.entities[0].brushes[0];
    ASSERT_EQ(brush.planeCount, sides + 2);
    EXPECT_EQ(brush.broken, 0);
    // Compare with the plain search over every pair of sides.
    int32_t distinct = 0;
    for (int32_t i = 0; i < brush.planeCount; ++i) {
        const Plane& plane = brush.planes[static_cast<std::size_t>(i)];
        for (std::size_t j = 0; j < cornersOf(brush, plane).size(); ++j) {
            const Vec3 start = cornersOf(brush, plane)[j], end = cornersOf(brush, plane)[(j + 1) % cornersOf(brush, plane).size()];
            bool earlier = false;
            for (int32_t e = 0; e < i && !earlier; ++e) {
                const auto& other = cornersOf(brush, brush.planes[static_cast<std::size_t>(e)]);
                for (std::size_t m = 0; m < other.size() && !earlier; ++m) {
                    const Vec3 s2 = other[m], e2 = other[(m + 1) % other.size()];
                    earlier = (s2 == start && e2 == end) || (s2 == end && e2 == start);
                }
            }
            for (std::size_t m = 0; m < j && !earlier; ++m)
                earlier = (cornersOf(brush, plane)[m] == start && cornersOf(brush, plane)[(m + 1) % cornersOf(brush, plane).size()] == end) ||
                          (cornersOf(brush, plane)[m] == end && cornersOf(brush, plane)[(m + 1) % cornersOf(brush, plane).size()] == start);
            if (!earlier) ++distinct;
        }
    }
    EXPECT_EQ(brush.edgeCount, distinct);
    EXPECT_GE(brush.edgeCount, 3 * sides);
}

TEST(BrushRebuild, ThousandsOfPlanesInOneBrushAreRebuiltInLinearTime) {
    // 20 000 empty plane lines are 20 000 copies of the default plane; every face is that plane's square.
    std::string copies;
    for (int i = 0; i < 20000; ++i) copies += "(\n";
    const MapDocument same = oneBrush(copies);
    const Brush& brush = same.entities[0].brushes[0];
    ASSERT_EQ(brush.planeCount, 20000);
    EXPECT_EQ(brush.broken, 0);
    EXPECT_EQ(brush.edgeCount, 4);
    for (const Plane& plane : brush.planes) ASSERT_EQ(cornersOf(brush, plane), cornersOf(brush, brush.planes[0]));

    // A line that gives only its first point's x keeps the other two points of the default plane: 20 000
    // copies of the plane z = 0, each face its own square around its first point.
    std::string squares;
    for (int i = 2; i < 20002; ++i) squares += "(" + std::to_string(i) + "\n";
    const MapDocument flatDocument = oneBrush(squares);
    const Brush& flat = flatDocument.entities[0].brushes[0];
    EXPECT_EQ(flat.broken, 0);
    EXPECT_EQ(flat.edgeCount, 4 * 20000);

    // 20 000 distinct planes through one line: more than the faces are clipped by, so the brush is marked
    // broken, and every face still has a polygon.
    std::string distinct;
    for (int i = 2; i < 20002; ++i) distinct += "(0 0 " + std::to_string(i) + "\n";
    const MapDocument many = oneBrush(distinct);
    const Brush& fan = many.entities[0].brushes[0];
    ASSERT_EQ(fan.planeCount, 20000);
    EXPECT_EQ(fan.broken, 1);
    for (const Plane& plane : fan.planes) ASSERT_GE(plane.polygonCount, 3);

    // 309 of them, within the limit: rounding lets corners on the common line flip in and out at every clip,
    // which grew a face to 170 000 corners and took seconds for a 3 KB file; such clips are dropped, and no
    // face holds more corners than its clippers can give a convex polygon.
    std::string fanLines;
    for (int i = 2; i < 311; ++i) fanLines += "(0 0 " + std::to_string(i) + "\n";
    const MapDocument smallFan = oneBrush(fanLines);
    const Brush& fan309 = smallFan.entities[0].brushes[0];
    ASSERT_EQ(fan309.planeCount, 309);
    EXPECT_EQ(fan309.broken, 1);
    for (const Plane& plane : fan309.planes) ASSERT_LE(plane.polygonCount, 4 + fan309.planeCount);

    // Up to 512 distinct planes a face is clipped by all of them: a prism of 510 sides and two caps is sound,
    // one more side makes it too many.
    EXPECT_EQ(oneBrush(prismLines(510)).entities[0].brushes[0].broken, 0);
    EXPECT_EQ(oneBrush(prismLines(511)).entities[0].brushes[0].broken, 1);
}

TEST(BrushRebuild, ABrushOf362PlanesIsClippedByAllOfThem) {
    // A cylinder of 360 sides and two caps, as a compiler takes it: every face is closed and convex, each
    // side a quad between the caps, each cap the full 360-gon.
    const MapDocument document = oneBrush(prismLines(360));
    const Brush& brush = document.entities[0].brushes[0];
    ASSERT_EQ(brush.planeCount, 362);
    EXPECT_EQ(brush.broken, 0);
    for (int32_t p = 0; p < brush.planeCount; ++p) {
        const Plane& face = brush.planes[p];
        ASSERT_EQ(face.invalid, 0) << p;
        EXPECT_EQ(face.polygonCount, p < 360 ? 4 : 360) << p;
        for (const Vec3& corner : cornersOf(brush, face)) {
            EXPECT_NEAR(dot(face.normal, corner), face.distance, 1e-6) << p;
            EXPECT_GE(corner.z, -1e-6) << p;
            EXPECT_LE(corner.z, 64 + 1e-6) << p;
            for (const Plane& other : brush.planes) ASSERT_LE(dot(other.normal, corner), other.distance + 1e-6) << p;
        }
    }
    expectCountsMatchTables(brush, "360-sided cylinder");
}

}  // namespace
}  // namespace zd
