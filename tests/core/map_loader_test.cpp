#include "loading/map_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "document/map_reader.h"
#include "document/map_writer.h"

namespace zd {
namespace {

// A brush entity without an origin key (it stands at its brush's minimum corner once loaded) and a point
// entity with one.
const std::string kMap =
    "{\n\"classname\" \"func_door\"\n{\n"
    "( 32 48 16 ) ( 32 49 16 ) ( 32 48 17 ) A 0 0 0 1 1\n"
    "( 96 48 16 ) ( 96 48 17 ) ( 96 49 16 ) A 0 0 0 1 1\n"
    "( 32 48 16 ) ( 32 48 17 ) ( 33 48 16 ) A 0 0 0 1 1\n"
    "( 32 112 16 ) ( 33 112 16 ) ( 32 112 17 ) A 0 0 0 1 1\n"
    "( 32 48 16 ) ( 33 48 16 ) ( 32 49 16 ) A 0 0 0 1 1\n"
    "( 32 48 80 ) ( 32 49 80 ) ( 33 48 80 ) A 0 0 0 1 1\n"
    "}\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"8 -16 24.5\"\n}\n";

MapDocument scan(const std::string& text) { return scanMapText(text.c_str(), static_cast<int32_t>(text.size() + 1)); }
MapDocument load(const std::string& text) { return loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1)); }

TEST(MapLoader, TheScanGivesTheRecordsAloneAndTheLoaderDerivesTheRest) {
    const MapDocument scanned = scan(kMap);
    const MapDocument loaded = load(kMap);
    ASSERT_EQ(scanned.entityCount, 2);
    ASSERT_EQ(loaded.entityCount, 2);
    EXPECT_EQ(formatMapText(scanned), formatMapText(loaded));

    const Brush& raw = scanned.entities[0].brushes.at(0);
    ASSERT_EQ(raw.planeCount, 6);
    EXPECT_TRUE(raw.vertices.empty());
    EXPECT_TRUE(raw.edges.empty());
    EXPECT_EQ(raw.vertexCount, 0);
    EXPECT_EQ(raw.mins, defaultBrush.mins);
    for (const Plane& plane : raw.planes) {
        EXPECT_EQ(plane.polygonCount, 0);
        EXPECT_EQ(plane.normal, defaultPlane.normal);
    }
    for (const Entity& entity : scanned.entities) EXPECT_EQ(entity.origin, defaultEntity.origin);

    const Brush& built = loaded.entities[0].brushes.at(0);
    EXPECT_EQ(built.vertexCount, 24);
    EXPECT_EQ(built.edgeCount, 12);
    EXPECT_EQ(built.mins, (Vec3{32, 48, 16}));
    for (const Plane& plane : built.planes) EXPECT_EQ(plane.polygonCount, 4);
    // The entity is refreshed after its brush is rebuilt, so it stands at the rebuilt corner.
    EXPECT_EQ(loaded.entities[0].origin, (Vec3{32, 48, 16}));
    EXPECT_EQ(loaded.entities[1].origin, (Vec3{8, -16, 24.5}));
}

}  // namespace
}  // namespace zd
