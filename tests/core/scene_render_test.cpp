#include "view/scene_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "document/record_ops.h"
#include "editing_fixtures.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "view/pens.h"
#include "view/recording_device.h"

namespace zd {
namespace {

using test::item;

std::string colourName(ColorRef color) {
    const std::pair<ColorRef, const char*> names[] = {
        {0x0000FF, "red"},        {0xFF0000, "blue"},   {0x800000, "darkblue"}, {0x000000, "black"},
        {0x00FF00, "green"},      {0x008000, "darkgreen"}, {0x00C0C0, "darkyellow"}, {0x900070, "purple"},
        {0x008080, "olive"},      {0x808000, "teal"},   {0x000080, "darkred"},  {0xFFFFFF, "white"},
    };
    for (const auto& [value, name] : names)
        if (value == color) return name;
    if (redOf(color) == greenOf(color) && greenOf(color) == blueOf(color)) return "grey";
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", color);
    return text;
}

// The figures drawn, in order, as runs such as "12 line grey, 2 line blue, 1 frame darkblue".
std::string summary(const RecordingDevice& device) {
    std::vector<std::pair<std::string, int>> runs;
    for (const RecordedCall& call : device.calls) {
        const char* figure = nullptr;
        if (call.call == DeviceCall::LineTo) figure = "line";
        if (call.call == DeviceCall::Ellipse) figure = "circle";
        if (call.call == DeviceCall::Polyline) figure = "frame";
        if (figure == nullptr) continue;
        const std::string label = std::string(figure) + " " + colourName(call.penColor);
        if (!runs.empty() && runs.back().first == label)
            ++runs.back().second;
        else
            runs.emplace_back(label, 1);
    }
    std::string text;
    for (const auto& [label, count] : runs) text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + label;
    return text;
}

// A line as an unordered pair of ends with its colour, since a brush keeps each edge in whichever direction
// it met it first.
using Segment = std::tuple<int32_t, int32_t, int32_t, int32_t, ColorRef>;

Segment segment(DevicePoint a, DevicePoint b, ColorRef color) {
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
    return {a.x, a.y, b.x, b.y, color};
}

// Every line asks for a pen, but the device must only hear of real changes (the colours drawn here are all
// different from one slot to the next, so a repeated colour means a repeated selection).
void expectOnlyChangesOfPen(const RecordingDevice& device) {
    ColorRef previous = makeColorRef(255, 255, 255);  // the stock pen of beginDrawing
    for (const RecordedCall& call : device.callsOf(DeviceCall::SelectColorPen)) {
        EXPECT_NE(call.color, previous);
        previous = call.color;
    }
}

ColorRef grey(uint32_t g) { return makeColorRef(g, g, g); }

std::vector<Plane> cubeAt(Vec3 offset) {
    std::vector<Plane> planes(cubePlanes().begin(), cubePlanes().end());
    for (Plane& plane : planes)
        for (Vec3& point : plane.points) point = point + offset;
    return planes;
}

int32_t addBrush(MapDocument& document, int32_t entity, std::vector<Plane> planes) {
    Entity& target = document.entities[entity];
    const int32_t brush = appendElement(target.brushes, target.brushCount, defaultBrush);
    for (const Plane& plane : planes)
        appendElement(target.brushes[brush].planes, target.brushes[brush].planeCount, plane);
    rebuildBrush(document, entity, brush);
    return brush;
}

int32_t addEntity(MapDocument& document, std::vector<KeyValue> pairs) {
    const int32_t entity = appendElement(document.entities, document.entityCount, defaultEntity);
    for (const KeyValue& pair : pairs)
        appendElement(document.entities[entity].keyValues, document.entities[entity].keyValueCount, pair);
    return entity;
}

// The world entity with a cube from 0 to 64 and a broken cube at x 128 (an extra face at x = 118 facing +x
// lies outside the rest), and a light at (-200, 0, 0) whose class has a 32-unit square box. The view looks
// straight down from (0, 0, 384) orthographically, so device pixels are (320 + x, 240 - y).
class SceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetConfiguration();
        createPens();
        EntityBox box;
        box.className = "light";
        box.edges = {Edge{{-16, -16, 0}, {16, -16, 0}}, Edge{{16, -16, 0}, {16, 16, 0}},
                     Edge{{16, 16, 0}, {-16, 16, 0}}, Edge{{-16, 16, 0}, {-16, -16, 0}}};
        box.edgeCount = 4;
        appendElement(configuration.entityBoxes, configuration.entityBoxCount, box);

        document = newDocument();
        cube = addBrush(document, 0, cubeAt({0, 0, 0}));
        std::vector<Plane> brokenPlanes = cubeAt({128, 0, 0});
        Plane outside = defaultPlane;
        outside.points = {Vec3{118, 0, 0}, Vec3{118, 0, 64}, Vec3{118, 64, 0}};
        brokenPlanes.push_back(outside);
        broken = addBrush(document, 0, brokenPlanes);
        refreshEntity(document, 0);
        light = addEntity(document, {{"classname", "light"}, {"origin", "-200 0 0"}});
        refreshEntity(document, light);

        appendView(document);
        View& view = document.views[0];
        view.drawContext = &dc;
        view.projection = 1;
        view.orientation = 3;
        view.eye = {0, 0, 384};
        view.scale = 1.0;
        setDrawOrigin(&dc, 320, 240);
        beginDrawing(dc, &device);
        device.clear();
    }
    void TearDown() override {
        deletePens();
        resetConfiguration();
    }

    std::string brokenRun(const char* colour) const {
        const int32_t edges = document.entities[0].brushes[broken].edgeCount;
        return std::to_string(edges) + " line " + colour;
    }

    MapDocument document;
    int32_t cube = 0;
    int32_t broken = 0;
    int32_t light = 0;
    DrawContext dc;
    RecordingDevice device;
};

TEST_F(SceneRenderTest, NormalPaintDrawsEveryObjectInItsColourAndOrder) {
    ASSERT_EQ(document.entities[0].brushes[broken].broken, 1);
    ASSERT_EQ(document.entities[light].entityBoxIndex, 0);
    drawScene(document, 0);
    EXPECT_EQ(summary(device), "1 frame darkblue, 12 line grey, 2 line blue, " + brokenRun("darkgreen") +
                                   ", 2 line blue, 4 line grey, 1 frame darkyellow");
    expectOnlyChangesOfPen(device);

    // The selection comes last, over everything else.
    appendElement(document.selection, document.selectionCount, item(KindBrush, 0, broken));
    configuration.colorEntityModels = 1;
    device.clear();
    drawScene(document, 0);
    EXPECT_EQ(summary(device), "1 frame darkblue, 12 line grey, 2 line blue, " + brokenRun("darkgreen") +
                                   ", 2 line blue, 4 line darkyellow, 1 frame darkyellow, " +
                                   std::to_string(document.entities[0].brushes[broken].edgeCount + 2) +
                                   " line red");
}

// An edge names two places in its brush's vertex table; one naming a place outside it (a record put together
// by hand, say) is drawn nowhere, and the edges beside it are drawn as before.
TEST_F(SceneRenderTest, EdgesNamingPlacesOutsideTheVertexTableAreLeftOut) {
    Brush& target = document.entities[0].brushes[cube];
    const std::vector<BrushEdge> own = target.edges;
    const auto size = static_cast<int32_t>(target.vertices.size());
    const BrushEdge bad[] = {{-1, 0}, {0, -1}, {size, 0}, {0, size}, {INT32_MIN, INT32_MAX}};
    for (const BrushEdge& edge : bad) {
        SCOPED_TRACE(std::to_string(edge.start) + " " + std::to_string(edge.end));
        target.edges = own;
        target.edges.insert(target.edges.begin() + 3, edge);
        target.edgeCount = static_cast<int32_t>(target.edges.size());
        device.clear();
        drawBrush(document, 0, cube, DrawNormal, 0);
        EXPECT_EQ(summary(device), "12 line grey, 2 line blue");
        Vec3 start{1, 2, 3}, end{4, 5, 6};
        EXPECT_FALSE(edgePoints(target, edge, start, end));
        EXPECT_EQ(start, (Vec3{1, 2, 3}));
    }
}

TEST_F(SceneRenderTest, PerspectivePaintOfACubeIsDepthCuedAndTruncated) {
    MapDocument single = newDocument();
    addBrush(single, 0, cubeAt({0, 0, 0}));
    refreshEntity(single, 0);
    single.views = document.views;
    single.viewCount = 1;
    single.views[0].projection = 3;
    drawScene(single, 0);

    // The top face lies 320 units in front of the eye (divisor 1.25), the bottom 384 (divisor 1.5): 64 units
    // become 51 and 42 pixels. Summed depths of -640, -704 and -768 pick ramp greys 113, 99 and 85.
    const std::vector<Segment> expectedEdges = {
        segment({320, 240}, {371, 240}, grey(113)), segment({371, 240}, {371, 189}, grey(113)),
        segment({371, 189}, {320, 189}, grey(113)), segment({320, 189}, {320, 240}, grey(113)),
        segment({320, 240}, {362, 240}, grey(85)),  segment({362, 240}, {362, 198}, grey(85)),
        segment({362, 198}, {320, 198}, grey(85)),  segment({320, 198}, {320, 240}, grey(85)),
        segment({320, 240}, {320, 240}, grey(99)),  segment({362, 240}, {371, 240}, grey(99)),
        segment({362, 198}, {371, 189}, grey(99)),  segment({320, 198}, {320, 189}, grey(99)),
    };
    const std::vector<RecordedLine> lines = device.lines();
    ASSERT_EQ(lines.size(), 14u);
    std::vector<Segment> edges;
    for (size_t i = 0; i < 12; ++i) edges.push_back(segment(lines[i].from, lines[i].to, lines[i].color));
    std::vector<Segment> expected = expectedEdges;
    std::sort(edges.begin(), edges.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(edges, expected);

    // The cross at mins (0, 0, 0): 8 units at depth 384 are 5.33 pixels, cut to 5.
    EXPECT_EQ(lines[12].from, (DevicePoint{315, 245}));
    EXPECT_EQ(lines[12].to, (DevicePoint{325, 235}));
    EXPECT_EQ(lines[13].from, (DevicePoint{315, 235}));
    EXPECT_EQ(lines[13].to, (DevicePoint{325, 245}));
    EXPECT_EQ(lines[12].color, 0xFF0000);

    const std::vector<RecordedCall> frames = device.callsOf(DeviceCall::Polyline);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].points,
              (std::vector<DevicePoint>{{315, 245}, {325, 245}, {325, 235}, {315, 235}, {315, 245}}));
    EXPECT_EQ(frames[0].penColor, 0x800000);

    expectOnlyChangesOfPen(device);
}

TEST_F(SceneRenderTest, EntityBoxIsTranslatedToTheOriginAndTheSquareSurroundsIt) {
    drawEntity(document, light, DrawNormal, 0);
    const std::vector<RecordedLine> lines = device.lines();
    ASSERT_EQ(lines.size(), 4u);
    const Segment expected[] = {
        segment({104, 256}, {136, 256}, grey(85)), segment({136, 256}, {136, 224}, grey(85)),
        segment({136, 224}, {104, 224}, grey(85)), segment({104, 224}, {104, 256}, grey(85)),
    };
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(segment(lines[i].from, lines[i].to, lines[i].color), expected[i]);
    const std::vector<RecordedCall> frames = device.callsOf(DeviceCall::Polyline);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].points,
              (std::vector<DevicePoint>{{112, 248}, {128, 248}, {128, 232}, {112, 232}, {112, 248}}));
    EXPECT_EQ(frames[0].penColor, 0x00C0C0);
    EXPECT_EQ(configuration.entityBoxes[0].edges[0].start, (Vec3{-16, -16, 0}));
}

TEST(EntityClassColor, FollowsTheFirstClassnameByPrefix) {
    const struct {
        std::vector<KeyValue> pairs;
        int32_t colour;
    } cases[] = {
        {{{"classname", "lightning"}}, 7},
        {{{"classname", "Light"}}, 3},
        {{{"classname", "func_door"}}, 10},
        {{{"classname", "trigger_once"}}, 10},
        {{{"classname", "weapon_nailgun"}}, 8},
        {{{"classname", "item_health"}}, 9},
        {{{"classname", "info_player_start"}}, 11},
        {{{"classname", "monster_army"}}, 12},
        {{{"classname", "worldspawn"}}, 3},
        {{{"classname", "lig"}}, 3},
        {{{"classname", ""}}, 3},
        {{{"origin", "0 0 0"}}, 3},
        {{}, 3},
        {{{"Classname", "light"}}, 3},
        {{{"origin", "1 2 3"}, {"classname", "monster_dog"}, {"classname", "light"}}, 12},
    };
    for (const auto& c : cases) {
        Entity entity = defaultEntity;
        for (const KeyValue& pair : c.pairs) appendElement(entity.keyValues, entity.keyValueCount, pair);
        SCOPED_TRACE(c.pairs.empty() ? std::string("no pairs") : c.pairs.back().value);
        EXPECT_EQ(entityClassColor(entity), c.colour);
    }
}

TEST_F(SceneRenderTest, EachSelectionKindInHighlightAndErase) {
    const std::string cubeNormal = "12 line grey, 2 line blue";
    const struct {
        const char* name;
        std::vector<SelectionItem> items;
        int32_t mode;
        std::string expected;
    } cases[] = {
        {"entity with a box", {item(KindEntity, 1)}, DrawHighlight, "4 line red, 1 frame red"},
        {"world entity", {item(KindEntity, 0)}, DrawHighlight, "1 frame red"},
        {"brush", {item(KindBrush, 0, 0)}, DrawHighlight, "14 line red"},
        {"broken brush, edges and cross", {item(KindBrush, 0, 1)}, DrawHighlight,
         std::to_string(document.entities[0].brushes[broken].edgeCount + 2) + " line red"},
        {"face", {item(KindPlane, 0, 0, 5)}, DrawHighlight, cubeNormal + ", 4 line green, 3 circle blue"},
        {"point", {item(KindPoint, 0, 0, 5, 1)}, DrawHighlight,
         cubeNormal + ", " + cubeNormal + ", 4 line green, 3 circle blue, 1 circle red"},
        {"face beyond the brush's planes", {item(KindPlane, 0, 0, 99)}, DrawHighlight, cubeNormal},
        {"point index beyond 2", {item(KindPoint, 0, 0, 5, 3)}, DrawHighlight,
         cubeNormal + ", " + cubeNormal + ", 4 line green, 3 circle blue"},
        {"kind 0", {item(KindNone, 0, 0)}, DrawHighlight, ""},
        {"kind 2", {item(2, 0, 0)}, DrawHighlight, ""},
        {"brush index out of range", {item(KindBrush, 0, 7)}, DrawHighlight, ""},
        {"entity index out of range", {item(KindEntity, 9)}, DrawHighlight, ""},
        {"items in list order", {item(KindPlane, 0, 0, 5), item(KindEntity, 1)}, DrawHighlight,
         cubeNormal + ", 4 line green, 3 circle blue, 4 line red, 1 frame red"},
        {"erase entity", {item(KindEntity, 1)}, DrawErase, "4 line black, 1 frame black"},
        {"erase brush with its entity", {item(KindBrush, 0, 0)}, DrawErase, "1 frame black, 14 line black"},
        {"erase face with its brush and entity", {item(KindPlane, 0, 0, 5)}, DrawErase,
         "1 frame black, 18 line black, 3 circle black"},
        {"erase point", {item(KindPoint, 0, 0, 5, 1)}, DrawErase, "1 frame black, 32 line black, 4 circle black"},
        {"erase kind 0", {item(KindNone, 1)}, DrawErase, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document.selection = c.items;
        document.selectionCount = static_cast<int32_t>(c.items.size());
        device.clear();
        drawSelection(document, c.mode, 0);
        EXPECT_EQ(summary(device), c.expected);
    }
}

TEST_F(SceneRenderTest, PointCircleRadiusIsFourUnitsBesideTheEyeAxisPlusOne) {
    const struct {
        const char* name;
        int32_t projection;
        double scale;
        std::vector<DevicePoint> box;
    } cases[] = {
        // (0, 64, 64) lies at device (320, 112) at scale 2: radius 4 * 2 + 1.
        {"orthographic at scale 2", 1, 2.0, {{311, 103}, {329, 121}}},
        // At depth 320 the divisor is 1.25: the point is at y 51, the radius 3.2 + 1, cut to 4.
        {"perspective", 3, 1.0, {{316, 185}, {324, 193}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document.views[0].projection = c.projection;
        document.views[0].scale = c.scale;
        document.selection = {item(KindPoint, 0, 0, 5, 1)};
        document.selectionCount = 1;
        device.clear();
        drawSelection(document, DrawHighlight, 0);
        const std::vector<RecordedCall> circles = device.callsOf(DeviceCall::Ellipse);
        ASSERT_EQ(circles.size(), 4u);
        EXPECT_EQ(circles.back().points, c.box);
        EXPECT_EQ(circles.back().penColor, 0x0000FF);
    }
}

TEST_F(SceneRenderTest, EdgeListDropsEdgesTouchingTheEyeDepthAndCuesByViewDepth) {
    const Edge edges[] = {
        {{0, 0, 0}, {10, 0, 0}},    // drawn
        {{0, 0, 0}, {0, 0, 384}},   // end at the eye's depth
        {{0, 0, 500}, {10, 0, 0}},  // start behind the eye
        {{20, 0, 383}, {30, 0, 383}},
    };
    drawEdgeList(document, edges, 4, PenRed, 0);
    std::vector<RecordedLine> lines = device.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].from, (DevicePoint{320, 240}));
    EXPECT_EQ(lines[0].to, (DevicePoint{330, 240}));
    EXPECT_EQ(lines[1].from, (DevicePoint{340, 240}));

    device.clear();
    drawEdgeList(document, edges, 0, PenRed, 0);
    drawEdgeList(document, edges, -1, PenRed, 0);
    EXPECT_TRUE(device.calls.empty());

    // Depth cueing reads the view axis w: looking along -x from x = 384, an edge at x = -256 lies 640 units
    // away (darkest grey), whatever its z.
    const struct {
        int32_t orientation;
        Vec3 eye;
        Edge edge;
        ColorRef colour;
    } cues[] = {
        {3, {0, 0, 384}, {{0, 0, 0}, {0, 10, 0}}, grey(85)},
        {3, {0, 0, 384}, {{0, 0, 370}, {0, 10, 370}}, grey(255)},
        {1, {384, 0, 0}, {{-256, 0, 0}, {-256, 10, 0}}, grey(42)},
        {6, {0, 0, -384}, {{0, 0, 0}, {0, 10, 0}}, grey(85)},
    };
    for (const auto& c : cues) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        document.views[0].orientation = c.orientation;
        document.views[0].eye = c.eye;
        beginDrawing(dc, &device);
        device.clear();
        drawEdgeList(document, &c.edge, 1, 0, 0);
        lines = device.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].color, c.colour);
    }
}

// A list whose edges often start where the one before ended, through hidden ends, a zero of the other sign, a
// NaN and an edge that starts where the one before started: in every projection each line, depth-cued, is the
// one that edge draws alone.
TEST_F(SceneRenderTest, EdgesInAChainDrawAsEachEdgeAlone) {
    const double nan = std::nan("");
    const Edge edges[] = {
        {{0, 0, 0}, {40, 0, 0}},
        {{40, 0, 0}, {40, 30, 10}},
        {{40, 30, 10}, {0, 0, 500}},  // ends behind the eye
        {{0, 0, 500}, {-30, 20, 0}},
        {{-30, 20, 0}, {-30, -25, 100}},
        {{-30, -25, 100}, {0, 0, 0}},
        {{-0.0, -0.0, -0.0}, {15, -15, 50}},
        {{15, -15, 50}, {nan, 0, 0}},
        {{nan, 0, 0}, {5, 5, 5}},
        {{5, 5, 5}, {40, 0, 0}},
        {{5, 5, 5}, {7, 7, 7}},  // starts where the one before started, not where it ended
        {{7, 7, 7}, {-20, 35, 60}},
    };
    constexpr int32_t count = static_cast<int32_t>(std::size(edges));
    View& view = document.views[0];
    view.obliqueX = 0.5;
    view.obliqueY = 0.25;
    view.perspectiveBase = 1.002;
    for (int32_t projection = 1; projection <= 4; ++projection) {
        SCOPED_TRACE("projection " + std::to_string(projection));
        view.projection = projection;
        device.clear();
        drawEdgeList(document, edges, count, 0, 0);
        const std::vector<RecordedLine> chained = device.lines();
        device.clear();
        for (const Edge& edge : edges) drawEdgeList(document, &edge, 1, 0, 0);
        const std::vector<RecordedLine> alone = device.lines();
        ASSERT_EQ(chained.size(), alone.size());
        // The end behind the eye leaves out its two edges.
        EXPECT_EQ(chained.size(), static_cast<size_t>(count - 2));
        for (size_t i = 0; i < chained.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            EXPECT_EQ(chained[i].from, alone[i].from);
            EXPECT_EQ(chained[i].to, alone[i].to);
            EXPECT_EQ(chained[i].color, alone[i].color);
        }
    }
}

// A list of a few hundred edges, read and projected some at a time: chains that run across the places where
// one batch gives way to the next, hidden ends on either side of them and a short last batch. In every
// projection the device hears, call for call, what it hears when each edge is drawn alone.
TEST_F(SceneRenderTest, LongEdgeListsDrawAsEachEdgeAlone) {
    std::vector<Edge> edges;
    Vec3 at{0, 0, 0};
    for (int32_t i = 0; i < 203; ++i) {
        // Every 29th edge starts afresh instead of where the one before ended.
        if (i % 29 == 28) at = Vec3{static_cast<double>(i % 17) - 8, 5.0, 20.0};
        const Vec3 next{static_cast<double>((i * 37) % 90) - 45, static_cast<double>((i * 53) % 70) - 35,
                        static_cast<double>((i * 71) % 360) - 200};
        edges.push_back(Edge{at, next});
        at = next;
    }
    // Ends behind the eye just before, at and after where batches meet, and in the last one.
    for (const size_t hidden : {62u, 64u, 127u, 129u, 200u}) {
        edges[hidden].end.z = 400;
        edges[hidden + 1].start.z = 400;
    }
    const auto count = static_cast<int32_t>(edges.size());
    View& view = document.views[0];
    view.obliqueX = 0.5;
    view.obliqueY = 0.25;
    view.perspectiveBase = 1.002;
    for (const int32_t colour : {0, static_cast<int32_t>(PenRed)}) {
        for (int32_t projection = 1; projection <= 4; ++projection) {
            SCOPED_TRACE("projection " + std::to_string(projection) + ", colour " + std::to_string(colour));
            view.projection = projection;
            beginDrawing(dc, &device);
            device.clear();
            drawEdgeList(document, edges.data(), count, colour, 0);
            const std::vector<RecordedCall> together = device.calls;
            const size_t lines = device.lines().size();
            beginDrawing(dc, &device);
            device.clear();
            for (const Edge& edge : edges) drawEdgeList(document, &edge, 1, colour, 0);
            ASSERT_EQ(together.size(), device.calls.size());
            for (size_t i = 0; i < together.size(); ++i) {
                SCOPED_TRACE("call " + std::to_string(i));
                EXPECT_EQ(together[i].call, device.calls[i].call);
                EXPECT_EQ(together[i].color, device.calls[i].color);
                EXPECT_EQ(together[i].penColor, device.calls[i].penColor);
                EXPECT_EQ(together[i].points, device.calls[i].points);
            }
            // Each hidden end leaves out the edge it ends and the one starting there.
            EXPECT_EQ(lines, edges.size() - 10);
        }
    }
}

TEST_F(SceneRenderTest, MissingViewsContextsAndRecordsDrawNothing) {
    appendView(document);  // view 1 has no drawing context
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"scene in view 1", [&] { drawScene(document, 1); }},
        {"scene in view 2", [&] { drawScene(document, 2); }},
        {"scene in view -1", [&] { drawScene(document, -1); }},
        {"entity -1", [&] { drawEntity(document, -1, DrawNormal, 0); }},
        {"entity 3", [&] { drawEntity(document, 3, DrawNormal, 0); }},
        {"brush -1", [&] { drawBrush(document, 0, -1, DrawNormal, 0); }},
        {"brush of an entity without brushes", [&] { drawBrush(document, light, 0, DrawNormal, 0); }},
        {"face of a missing brush", [&] { drawPlane(document, 0, 2, 0, DrawHighlight, 0); }},
        {"point of a missing entity", [&] { drawPlanePoint(document, 5, 0, 0, 0, DrawHighlight, 0); }},
        {"edge list in view 1", [&] {
             const Edge edge{{0, 0, 0}, {10, 0, 0}};
             drawEdgeList(document, &edge, 1, 0, 1);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        device.clear();
        call();
        EXPECT_TRUE(device.calls.empty());
    }

    // A box index the configuration no longer has: the square alone.
    resetConfiguration();
    device.clear();
    drawEntity(document, light, DrawNormal, 0);
    EXPECT_EQ(summary(device), "1 frame darkyellow");
}

}  // namespace
}  // namespace zd
