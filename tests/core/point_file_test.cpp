/*
 * Follows a point file from text to screen. The first tests parse text and read files, covering
 * both the accepted points and the messages on refusal. Next comes the choice of a view
 * orientation from the direction of the path at a given point. The drawing tests then use a
 * fixture whose RecordingDevice stands behind the view's draw context, so that the polylines sent
 * by drawPointPath can be compared with coordinates computed through toView and projectPoint.
 */
#include "compile/point_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/record_ops.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/recording_device.h"
#include "view/scene_render.h"

namespace zd {
namespace {

TEST(PointFile, ReadsATableOfTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Vec3> points;  // when accepted
        const char* error;         // the start of the message when refused, else null
    };
    const Case cases[] = {
        {"good", "0 0 0\n64.5 -32 1e2\n", {{0, 0, 0}, {64.5, -32, 100}}, nullptr},
        {"blank lines and a missing last line end", "\n  \n1 2 3\r\n\n\t4 5 6", {{1, 2, 3}, {4, 5, 6}}, nullptr},
        {"one point", "8 16 24\n", {{8, 16, 24}}, nullptr},
        {"empty", "", {}, nullptr},
        {"too few numbers", "1 2 3\n4 5\n", {}, "line 2: expected three numbers"},
        {"not a number", "1 2 3\n\nx 2 3\n", {}, "line 3: expected three numbers"},
        {"a decimal comma", "1,5 2 3\n", {}, "line 1: expected three numbers"},
        {"too many numbers", "1 2 3 4\n", {}, "line 1: more than three numbers"},
        {"not finite", "1 inf 3\n", {}, "line 1: expected three numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover point shows that success replaces the old contents and that refusal empties
        // them.
        std::vector<Vec3> points = {{9, 9, 9}};
        std::string error;
        const bool ok = parsePointText(c.text, points, error);
        if (c.error == nullptr) {
            ASSERT_TRUE(ok) << error;
            ASSERT_EQ(points.size(), c.points.size());
            for (size_t i = 0; i < points.size(); ++i) {
                EXPECT_EQ(points[i].x, c.points[i].x);
                EXPECT_EQ(points[i].y, c.points[i].y);
                EXPECT_EQ(points[i].z, c.points[i].z);
            }
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(points.empty());
            // rfind with position 0 can match only at the start, so this tests for a prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

TEST(PointFile, ReadsAHundredThousandPointsAndRefusesFilesWithout) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("zd_pts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ostringstream text;
    // The stream prints six significant digits by default, which is just enough for the largest
    // half, 49999.5. A value such as 100000.5 would be rounded and no longer match.
    for (int i = 0; i < 100000; ++i) text << i << " " << -i << " " << i * 0.5 << "\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(folder / "big.pts") << text.str();
    std::vector<Vec3> points;
    ASSERT_TRUE(readPointFile((folder / "big.pts").string(), points).ok);
    ASSERT_EQ(points.size(), 100000u);
    EXPECT_EQ(points[99999].x, 99999.0);
    EXPECT_EQ(points[99999].y, -99999.0);
    EXPECT_EQ(points[99999].z, 49999.5);

    std::ofstream(folder / "empty.pts") << "\n\n";
    FileResult result = readPointFile((folder / "empty.pts").string(), points);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("holds no points"), std::string::npos);
    std::ofstream(folder / "bad.pts") << "1 2 3\n1 2\n";
    result = readPointFile((folder / "bad.pts").string(), points);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("bad.pts"), std::string::npos);
    EXPECT_NE(result.error.find("line 2"), std::string::npos);
    result = readPointFile((folder / "none.pts").string(), points);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("none.pts"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(PointFile, TheNearestViewDirectionAlongThePath) {
    struct Case {
        Vec3 direction;
        int32_t orientation;
    };
    // The axis of largest magnitude decides: negative x, y, z give 1, 2, 3 and positive ones give
    // 4, 5, 6. Ties go to the earlier axis, so (4, 4, 4) counts as positive x and gives 4, and (0,
    // -4, 4) as negative y and gives 2. A zero direction gives 0.
    const Case cases[] = {
        {{-10, 3, 2}, 1}, {{10, -3, 2}, 4}, {{1, -5, 2}, 2}, {{1, 5, -2}, 5},
        {{1, 2, -7}, 3},  {{1, 2, 7}, 6},   {{4, 4, 4}, 4},  {{0, -4, 4}, 2}, {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction.x) + " " + std::to_string(c.direction.y) + " " +
                     std::to_string(c.direction.z));
        EXPECT_EQ(orientationNearest(c.direction), c.orientation);
        // The chosen orientation looks along the direction: toward the viewer (view w) is against it.
        if (c.orientation != 0) {
            EXPECT_LT(toView(c.direction, c.orientation).z, 0.0);
        }
    }

    // Along the path: toward the next different point; at the end, from the last different one before it.
    const std::vector<Vec3> path = {{0, 0, 0}, {0, 0, 0}, {0, 100, 0}, {0, 100, -50}, {0, 100, -50}};
    // Points 0 and 1 coincide and both look toward (0, 100, 0), which is positive y, so 5. Point 2
    // looks down to z = -50, so 3. Points 3 and 4 have no different point after them and take the
    // step that led there from (0, 100, 0), again 3.
    const int32_t expected[] = {5, 5, 3, 3, 3};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(orientationNearest(pathDirectionAt(path, i)), expected[i]) << i;
    // With no two different points, or with an index past the end, there is no direction and the
    // result is 0.
    EXPECT_EQ(orientationNearest(pathDirectionAt({{1, 1, 1}, {1, 1, 1}}, 0)), 0);
    EXPECT_EQ(orientationNearest(pathDirectionAt(path, 7)), 0);
}

// Gives each test one view at scale 1 whose drawing is recorded. The pens are shared through
// penTable, so they are created before a test and deleted after it.
class PointPathDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        createPens();
        document = newDocument();
        appendView(document);
        View& view = document.views[0];
        view.drawContext = &dc;
        view.scale = 1.0;
        setDrawOrigin(&dc, 320, 240);
        beginDrawing(dc, &device);
        // Drops whatever the setup recorded, so that the tests count only their own calls.
        device.clear();
    }
    void TearDown() override { deletePens(); }

    MapDocument document;
    DrawContext dc;
    RecordingDevice device;
};

TEST_F(PointPathDrawing, OnePolylineInTheLeakPenInEveryProjectionAndDirection) {
    const std::vector<Vec3> path = {{10, 20, 30}, {-40, 20, 30}, {-40, -60, 30}, {-40, -60, -20}};
    for (int32_t projection = 1; projection <= 4; ++projection) {
        for (int32_t orientation = 1; orientation <= 6; ++orientation) {
            SCOPED_TRACE("projection " + std::to_string(projection) + ", orientation " + std::to_string(orientation));
            View& view = document.views[0];
            view.projection = projection;
            // Must be set before the eye, because toMap uses the view's orientation to turn the w
            // axis back into map axes.
            view.orientation = orientation;
            // The eye 400 units back along the view's own w axis, so every point is in front of it.
            view.eye = toMap({0, 0, 400}, view);
            device.clear();
            drawPointPath(document, path, 0);
            const std::vector<RecordedCall> polylines = device.callsOf(DeviceCall::Polyline);
            ASSERT_EQ(polylines.size(), 1u);
            EXPECT_EQ(polylines[0].penColor, penTable.entries[PenLeak].color);
            ASSERT_EQ(polylines[0].points.size(), path.size());
            for (size_t i = 0; i < path.size(); ++i) {
                Vec3 screen;
                ASSERT_TRUE(projectPoint(toView(path[i], view), view, screen));
                // The cast cuts toward zero before the origin is added, so a screen x of -40.7
                // lands on 320 - 40 = 280, not 279. Screen y is subtracted because device rows
                // grow downward.
                EXPECT_EQ(polylines[0].points[i].x, 320 + static_cast<int32_t>(screen.x));
                EXPECT_EQ(polylines[0].points[i].y, 240 - static_cast<int32_t>(screen.y));
            }
            EXPECT_TRUE(device.callsOf(DeviceCall::LineTo).empty());
        }
    }
    // The orthographic view from above, by hand: map x to the right, map y up the screen.
    View& view = document.views[0];
    view.projection = 1;
    view.orientation = 3;
    view.eye = {0, 0, 400};
    device.clear();
    drawPointPath(document, path, 0);
    // The last two path points differ only in z, so from above they fall on one pixel; the repeat
    // is kept and not merged. The first point gives (320 + 10, 240 - 20) = (330, 220).
    const std::vector<DevicePoint> expected = {{330, 220}, {280, 220}, {280, 300}, {280, 300}};
    ASSERT_EQ(device.callsOf(DeviceCall::Polyline).size(), 1u);
    EXPECT_EQ(device.callsOf(DeviceCall::Polyline)[0].points, expected);
}

TEST_F(PointPathDrawing, PointsOutOfViewBreakThePathAndNothingIsDrawnWithoutAView) {
    View& view = document.views[0];
    view.projection = 3;
    view.orientation = 3;
    view.eye = {0, 0, 100};
    // The third point is above the eye looking down, so it is not visible: two stretches, the first a line,
    // the last a lone point that draws nothing.
    const std::vector<Vec3> path = {{0, 0, 0}, {50, 0, 0}, {50, 0, 200}, {0, 0, 0}, {0, 50, 0}, {0, 0, 300}, {9, 9, 9}};
    // Points 2 and 5, at z 200 and 300, lie above the eye at z 100. That leaves points 0 and 1,
    // points 3 and 4, and point 6 alone, hence two polylines of two points each.
    drawPointPath(document, path, 0);
    const std::vector<RecordedCall> polylines = device.callsOf(DeviceCall::Polyline);
    ASSERT_EQ(polylines.size(), 2u);
    EXPECT_EQ(polylines[0].points.size(), 2u);
    EXPECT_EQ(polylines[1].points.size(), 2u);

    // Without this the two polylines above would still be found by the final check.
    device.clear();
    drawPointPath(document, path, 1);  // no such view
    drawPointPath(document, {}, 0);
    drawPointPath(document, {{1, 2, 3}}, 0);
    EXPECT_TRUE(device.callsOf(DeviceCall::Polyline).empty());
}

}  // namespace
}  // namespace zd
