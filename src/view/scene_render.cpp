#include "view/scene_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string_view>

#include "config/configuration.h"
#include "document/numeric.h"
#include "document/parallel_work.h"
#include "view/band_recorder.h"
#include "view/band_steps.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/scene_index.h"

namespace zd {

namespace {

constexpr double kMarkerHalfSize = 8.0;  // squares and crosses are 16 map units wide
constexpr double kPointCircleOffset = 4.0;

struct ClassPrefix {
    std::string_view prefix;
    int32_t colour;
};

constexpr ClassPrefix kClassPrefixes[] = {
    {"light", PenDarkYellow}, {"weapon", PenPurple}, {"item", PenOlive},      {"trigger", PenTeal},
    {"func", PenTeal},        {"info", PenInfoGreen}, {"monster", PenDarkRed},
};

// The view and its drawing context, or null when either is missing: then nothing is drawn.
const View* drawableView(const MapDocument& document, int32_t view) {
    if (view < 0 || view >= document.viewCount || static_cast<size_t>(view) >= document.views.size())
        return nullptr;
    const View& record = document.views[static_cast<size_t>(view)];
    return record.drawContext != nullptr ? &record : nullptr;
}

bool validEntity(const MapDocument& document, int32_t entity) {
    return entity >= 0 && entity < document.entityCount && static_cast<size_t>(entity) < document.entities.size();
}

bool validBrush(const MapDocument& document, int32_t entity, int32_t brush) {
    if (!validEntity(document, entity)) return false;
    const Entity& record = document.entities[static_cast<size_t>(entity)];
    return brush >= 0 && brush < record.brushCount && static_cast<size_t>(brush) < record.brushes.size();
}

// A count as far as its table really reaches, so a count that ran ahead of its table reads nothing past it.
template <typename Table>
int32_t usableCount(int32_t count, const Table& table) {
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(std::min<size_t>(table.size(), INT32_MAX)));
}

// What one drawing call works with: the view, its context, a projector for the view and the device's bounds.
struct Scene {
    const View& view;
    DrawContext& dc;
    ViewProjector projector;
    bool bounded = false;  // the device has bounds, so figures wholly beyond them can be left out
    int32_t width = 0;
    int32_t height = 0;

    explicit Scene(const View& record) : Scene(record, *record.drawContext) {}
    // The view drawn through another context: a part of a paint drawn on a thread of its own.
    Scene(const View& record, DrawContext& context) : view(record), dc(context), projector(record) {
        bounded = dc.deviceContext != nullptr && dc.deviceContext->drawableArea(width, height);
    }
};

// Projects a view-axis point and truncates it to screen-plane pixels; false when it is not visible.
bool projectToPixels(Scene& scene, Vec3 point, int32_t& x, int32_t& y) {
    double sx = 0.0;
    double sy = 0.0;
    if (!scene.projector.project(point, sx, sy)) return false;
    x = truncToInt32(sx);
    y = truncToInt32(sy);
    return true;
}

// The line between two view-axis points in the current pen, when both ends are visible.
void drawViewLine(Scene& scene, Vec3 a, Vec3 b) {
    int32_t xA = 0, yA = 0, xB = 0, yB = 0;
    if (!projectToPixels(scene, a, xA, yA)) return;
    if (!projectToPixels(scene, b, xB, yB)) return;
    drawLine(scene.dc, xA, yA, xB, yB);
}

// The ends of edge i of a table of point pairs (an entity box's, a caller's list).
struct PointEdges {
    const Edge* edges;
    bool operator()(int32_t i, Vec3& start, Vec3& end) const {
        start = edges[i].start;
        end = edges[i].end;
        return true;
    }
};

// The ends of edge i of a brush, read from its vertex table; an edge pointing outside it has none. The tables
// are taken once, since the drawing calls between edges could otherwise make the compiler read them again.
struct BrushEdges {
    const BrushEdge* edges;
    const Vec3* vertices;
    size_t vertexCount;

    explicit BrushEdges(const Brush& brush)
        : edges(brush.edges.data()), vertices(brush.vertices.data()), vertexCount(brush.vertices.size()) {}

    bool operator()(int32_t i, Vec3& start, Vec3& end) const {
        const BrushEdge edge = edges[i];
        const auto a = static_cast<size_t>(static_cast<uint32_t>(edge.start));
        const auto b = static_cast<size_t>(static_cast<uint32_t>(edge.end));
        if (a >= vertexCount || b >= vertexCount) return false;
        start = vertices[a];
        end = vertices[b];
        return true;
    }
};

// A view-axis point and its pixels, when it is visible.
struct ProjectedEnd {
    Vec3 point;
    int32_t x = 0;
    int32_t y = 0;
    bool visible = false;
};

ProjectedEnd projectEnd(Scene& scene, Vec3 mapPoint) {
    ProjectedEnd end;
    end.point = scene.projector.toViewAxes(mapPoint);
    end.visible = projectToPixels(scene, end.point, end.x, end.y);
    return end;
}

// Edges in one colour, or depth-cued for colour 0; with an offset every end is moved by it first, so an
// entity box is translated edge by edge without a copy. An edge that starts where the one before it ended
// (a face's sides in turn) takes that end's projection: points equal as numbers give the same pixels and
// depths, a zero of either sign included. The edges are taken a block at a time: first every end of the
// block is read and projected, in a loop short enough that the reads and divisions of many edges are under
// way at once, and only then are the block's pens chosen and lines drawn, in the same order.
template <typename Ends>
void drawEdges(Scene& scene, const Ends& ends, int32_t count, int32_t colour, const Vec3* offset) {
    if (count <= 0) return;
    const double eyeDepth = scene.projector.eye().z;
    struct VisibleEdge {
        int32_t ax, ay, bx, by;
        int32_t depthA, depthB;  // read for colour 0 only
    };
    constexpr int32_t kBlock = 64;
    VisibleEdge block[kBlock];
    Vec3 lastEnd;
    ProjectedEnd last;
    bool hasLast = false;
    for (int32_t blockStart = 0; blockStart < count; blockStart += kBlock) {
        const int32_t blockEnd = std::min(count, blockStart + kBlock);
        int32_t visible = 0;
        for (int32_t i = blockStart; i < blockEnd; ++i) {
            Vec3 start, end;
            if (!ends(i, start, end)) continue;
            if (offset != nullptr) {
                start = start + *offset;
                end = end + *offset;
            }
            const bool follows = hasLast && start.x == lastEnd.x && start.y == lastEnd.y && start.z == lastEnd.z;
            const ProjectedEnd a = follows ? last : projectEnd(scene, start);
            const ProjectedEnd b = projectEnd(scene, end);
            lastEnd = end;
            last = b;
            hasLast = true;
            if (!a.visible || !b.visible) continue;
            VisibleEdge& edge = block[visible++];
            edge = VisibleEdge{a.x, a.y, b.x, b.y, 0, 0};
            if (colour == 0) {
                edge.depthA = truncToInt32(a.point.z - eyeDepth);
                edge.depthB = truncToInt32(b.point.z - eyeDepth);
            }
        }
        for (int32_t k = 0; k < visible; ++k) {
            const VisibleEdge& edge = block[k];
            if (colour == 0)
                selectPen(scene.dc, 0, edge.depthA, edge.depthB);
            else
                selectPen(scene.dc, colour, 0, 0);
            drawLine(scene.dc, edge.ax, edge.ay, edge.bx, edge.by);
        }
    }
}

// The box around every point of a brush or an entity box, gathered in map axes; finite stays true while
// every coordinate gathered is a finite number.
struct Box {
    Vec3 low{HUGE_VAL, HUGE_VAL, HUGE_VAL};
    Vec3 high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool finite = true;

    void add(Vec3 p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
        low = Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
};

// The ends of the edges, each moved by the offset first as drawEdges does. Kept to plain minimum and maximum
// steps, since a paint of a large map runs it over every edge that is not drawn.
template <typename Ends>
void addEdges(Box& box, const Ends& ends, int32_t count, const Vec3* offset) {
    const Vec3 shift = offset != nullptr ? *offset : Vec3{0.0, 0.0, 0.0};
    double lowX = box.low.x, lowY = box.low.y, lowZ = box.low.z;
    double highX = box.high.x, highY = box.high.y, highZ = box.high.z;
    // x - x is 0 for a finite x and NaN otherwise, and a NaN stays in the sum.
    double check = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        Vec3 start, finish;
        if (!ends(i, start, finish)) continue;
        for (const Vec3& end : {start, finish}) {
            // Without an offset the points are taken as they are, as drawEdges takes them.
            const double x = offset != nullptr ? end.x + shift.x : end.x;
            const double y = offset != nullptr ? end.y + shift.y : end.y;
            const double z = offset != nullptr ? end.z + shift.z : end.z;
            check += (x - x) + (y - y) + (z - z);
            lowX = x < lowX ? x : lowX;
            lowY = y < lowY ? y : lowY;
            lowZ = z < lowZ ? z : lowZ;
            highX = x > highX ? x : highX;
            highY = y > highY ? y : highY;
            highZ = z > highZ ? z : highZ;
        }
    }
    if (!(check == 0.0)) box.finite = false;
    box.low = Vec3{lowX, lowY, lowZ};
    box.high = Vec3{highX, highY, highZ};
}

// True when no line between points of the box can light a pixel of the device, so the figures inside it need
// not be projected at all. In all four projections a coordinate on the screen is, over the box, a product of
// two factors that each follow one view axis monotonically (the offset across and the magnification of the
// depth), so its extremes lie at the box's corners; a line lights only pixels between its ends' pixels. The
// answer is false whenever that does not settle it: a box reaching the eye's depth, a corner that does not
// project, a device without bounds, a coordinate that is not a finite number.
// The map-axis box is only gathered (by fill) for a device with bounds.
template <typename Fill>
bool whollyOutsideDevice(Scene& scene, Fill&& fill) {
    if (!scene.bounded) return false;
    Box mapBox;
    fill(mapBox);
    if (!mapBox.finite) return false;
    for (double value : {mapBox.low.x, mapBox.low.y, mapBox.low.z, mapBox.high.x, mapBox.high.y, mapBox.high.z})
        if (!std::isfinite(value)) return false;
    // The view axes are the map axes reordered and negated, so the corners map to corners exactly.
    Box box;
    box.add(scene.projector.toViewAxes(mapBox.low));
    box.add(scene.projector.toViewAxes(mapBox.high));
    const Vec3 eye = scene.projector.eye();
    // Nothing at or beyond the eye's depth shows in any projection.
    if (!(eye.z > box.low.z)) return true;
    if (!(eye.z > box.high.z)) return false;

    double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{(corner & 1) != 0 ? box.high.x : box.low.x, (corner & 2) != 0 ? box.high.y : box.low.y,
                     (corner & 4) != 0 ? box.high.z : box.low.z};
        double sx = 0.0;
        double sy = 0.0;
        if (!scene.projector.project(p, sx, sy)) return false;
        left = std::min(left, sx);
        right = std::max(right, sx);
        bottom = std::min(bottom, sy);
        top = std::max(top, sy);
    }
    // Widened by a pixel and a little more, for the rounding of points between the corners.
    auto widen = [](double value) { return 1.0 + std::abs(value) * 1e-9; };
    left -= widen(left);
    right += widen(right);
    bottom -= widen(bottom);
    top += widen(top);
    // Device x = originX + trunc(x) and device y = originY - trunc(y), both monotonic.
    const DrawContext& dc = scene.dc;
    return dc.originX + std::trunc(right) < 0.0 || dc.originX + std::trunc(left) >= scene.width ||
           dc.originY - std::trunc(bottom) < 0.0 || dc.originY - std::trunc(top) >= scene.height;
}

// What of the map-axis box can reach the pixels of a device with bounds.
BoxReach boxReach(Scene& scene, const BoundsBox& box) {
    return reachOfBox(scene.projector, scene.view, box,
                      SurfaceArea{scene.dc.originX, scene.dc.originY, scene.width, scene.height});
}

// True when no line between visible points of the map-axis box can light a pixel of a device with bounds.
bool boxOffSurface(Scene& scene, const BoundsBox& box) { return boxReach(scene, box) == BoxReach::None; }

// Whether the view-axis point projects to a pixel of a device with bounds. Such a point is only ever used to
// skip the tests for leaving a figure out: a figure that is drawn is always drawn right.
bool onSurface(Scene& scene, Vec3 point) {
    if (!scene.bounded) return false;
    int32_t x = 0, y = 0;
    if (!projectToPixels(scene, point, x, y)) return false;
    const int64_t deviceX = int64_t{scene.dc.originX} + x;
    const int64_t deviceY = int64_t{scene.dc.originY} - y;
    return deviceX >= 0 && deviceX < scene.width && deviceY >= 0 && deviceY < scene.height;
}

// True when the brush's mins alone show that its edges and cross lie wholly beyond one side of the device, so
// its edges need not even be read. Every vertex, and so every edge end, is above mins - 1 on each map axis
// (mins is their minimum cut toward zero; a move translates both together), and the cross reaches 8 units
// past mins: a lower bound on each map axis, which is a lower or an upper bound on each view axis. Where the
// projection needs the depth bounded as well, only the depths in front of the eye count, and the bound must
// lie on the far side. False whenever that does not settle it, and for mins that are not finite or lie at the
// 32-bit limits, where cutting them saturates.
bool beyondByMins(Scene& scene, Vec3 mins) {
    if (!scene.bounded) return false;
    for (double value : {mins.x, mins.y, mins.z})
        if (!(std::abs(value) < 2147483000.0)) return false;
    auto lowered = [](double value) { return value - 9.0 - 1e-6 * (1.0 + std::abs(value)); };
    const Vec3 bound = scene.projector.toViewAxes(Vec3{lowered(mins.x), lowered(mins.y), lowered(mins.z)});
    const Vec3 sign = scene.projector.toViewAxes(Vec3{1.0, 1.0, 1.0});
    const Vec3 eye = scene.projector.eye();
    const View& view = scene.view;
    const bool depthFromBelow = sign.z > 0.0;
    // Everything at or beyond the eye's depth is hidden.
    if (depthFromBelow && !(eye.z > bound.z)) return true;
    if (!(view.scale > 0.0) || !std::isfinite(view.scale)) return false;

    // One bound on each screen coordinate: low (the coordinate is at least it) or high (at most).
    double low[2] = {-HUGE_VAL, -HUGE_VAL};
    double high[2] = {HUGE_VAL, HUGE_VAL};
    const double axisBound[2] = {bound.x, bound.y};
    const bool fromBelow[2] = {sign.x > 0.0, sign.y > 0.0};
    const double eyeAcross[2] = {eye.x, eye.y};
    switch (view.projection) {
        case 1:
            for (int k = 0; k < 2; ++k) {
                const double at = (axisBound[k] - eyeAcross[k]) * view.scale;
                (fromBelow[k] ? low[k] : high[k]) = at;
            }
            break;
        case 2: {
            if (!depthFromBelow) return false;
            const double slant[2] = {view.obliqueX, view.obliqueY};
            for (int k = 0; k < 2; ++k) {
                const double nearTerm = slant[k] * eye.z;
                const double farTerm = slant[k] * bound.z;
                const double term = fromBelow[k] ? std::min(nearTerm, farTerm) : std::max(nearTerm, farTerm);
                const double at = (term - eye.z - eyeAcross[k] + axisBound[k]) * view.scale;
                (fromBelow[k] ? low[k] : high[k]) = at;
            }
            break;
        }
        case 3:
        case 4: {
            if (!depthFromBelow) return false;
            // The divisor grows with the distance (or, for an exponential base below 1, shrinks): its largest
            // value over the depths in front of the eye is at one end of them.
            auto divisor = [&](double w) {
                if (view.projection == 3) return (w - eye.z) / view.scale * (-1.0 / 256.0);
                return std::pow(view.perspectiveBase, eye.z - w) / view.scale;
            };
            const double largest = std::max(divisor(bound.z), divisor(eye.z));
            if (!(largest > 0.0) || !std::isfinite(largest)) return false;
            for (int k = 0; k < 2; ++k) {
                const double offset = axisBound[k] - eyeAcross[k];
                // Past the eye's axis on the bounded side, the smallest magnification gives the nearest point.
                if (fromBelow[k] && offset > 0.0) low[k] = offset / largest;
                if (!fromBelow[k] && offset < 0.0) high[k] = offset / largest;
            }
            break;
        }
        default: return false;
    }
    auto widen = [](double value) { return 1.0 + std::abs(value) * 1e-9; };
    const DrawContext& dc = scene.dc;
    // Device x = originX + trunc(x) and device y = originY - trunc(y).
    if (std::isfinite(low[0]) && dc.originX + (low[0] - widen(low[0])) >= scene.width) return true;
    if (std::isfinite(high[0]) && dc.originX + (high[0] + widen(high[0])) < 0.0) return true;
    if (std::isfinite(high[1]) && dc.originY - (high[1] + widen(high[1])) >= scene.height) return true;
    if (std::isfinite(low[1]) && dc.originY - (low[1] - widen(low[1])) < 0.0) return true;
    return false;
}

int32_t highlightOr(int32_t mode, int32_t otherwise) {
    if (mode == DrawHighlight) return PenRed;
    if (mode == DrawErase) return PenBlack;
    return otherwise;
}

// A circle around a map point whose radius is 4 map units beside the eye axis at the point's depth, plus a
// pixel; it is drawn in the current pen.
void drawPointCircle(Scene& scene, Vec3 point) {
    const Vec3 eye = scene.projector.eye();
    const Vec3 p = scene.projector.toViewAxes(point);
    double besideX = 0.0, besideY = 0.0;
    if (!scene.projector.project(Vec3{eye.x + kPointCircleOffset, 0.0, p.z}, besideX, besideY)) return;
    const double radius = besideX + 1.0;
    double centreX = 0.0, centreY = 0.0;
    if (!scene.projector.project(p, centreX, centreY)) return;
    drawCircle(scene.dc, truncToInt32(centreX), truncToInt32(centreY), truncToInt32(radius));
}

// The face outline, then circles at its three defining points, in the given colours.
void drawFace(Scene& scene, const Brush& brush, const Plane& plane, int32_t outlineColour, int32_t circleColour) {
    selectPen(scene.dc, outlineColour, 0, 0);
    const std::span<const Vec3> polygon = polygonOf(brush, plane);
    const size_t corners = polygon.size();
    for (size_t i = 0; i < corners; ++i) {
        const Vec3 a = scene.projector.toViewAxes(polygon[i]);
        const Vec3 b = scene.projector.toViewAxes(polygon[(i + 1) % corners]);
        drawViewLine(scene, a, b);
    }
    selectPen(scene.dc, circleColour, 0, 0);
    for (const Vec3& point : plane.points) drawPointCircle(scene, point);
}

const Plane* planeOf(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane) {
    const Brush& record = document.entities[static_cast<size_t>(entity)].brushes[static_cast<size_t>(brush)];
    if (plane < 0 || plane >= usableCount(record.planeCount, record.planes)) return nullptr;
    return &record.planes[static_cast<size_t>(plane)];
}

// Asks for the first kilobyte of an edge table that is about to be read, all of it at once: each brush's
// edges are a block of their own, and read in order they would wait on memory one cache line after another.
void prefetchTable(const void* table, size_t bytes) {
    const char* const start = static_cast<const char*>(table);
    bytes = std::min<size_t>(bytes, 1024);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(start + offset);
}

// A brush's edges point into its vertex table, which is read with them.
void prefetchEdges(const Brush& brush, int32_t count) {
    prefetchTable(brush.edges.data(), static_cast<size_t>(count) * sizeof(BrushEdge));
    prefetchTable(brush.vertices.data(), brush.vertices.size() * sizeof(Vec3));
}

// Whether the frame between two screen-plane corners lies wholly beyond a side of a device with bounds: its
// four sides light only pixels between its corners' device pixels.
bool frameOffSurface(const Scene& scene, int32_t xA, int32_t yA, int32_t xB, int32_t yB) {
    if (!scene.bounded) return false;
    const int64_t left = int64_t{scene.dc.originX} + std::min(xA, xB);
    const int64_t right = int64_t{scene.dc.originX} + std::max(xA, xB);
    const int64_t top = int64_t{scene.dc.originY} - std::max(yA, yB);
    const int64_t bottom = int64_t{scene.dc.originY} - std::min(yA, yB);
    return right < 0 || left >= scene.width || bottom < 0 || top >= scene.height;
}

// The figures of one object, for a scene whose view has a drawing context; each checks its indices.

// knownClassColour is the pen of the entity's class when the caller has it, or -1.
void entityIn(Scene& scene, const MapDocument& document, int32_t entity, int32_t mode, int32_t knownClassColour = -1) {
    if (!validEntity(document, entity)) return;
    DrawContext& dc = scene.dc;
    const Entity& target = document.entities[static_cast<size_t>(entity)];
    // The class colour is read from the key values only for a figure that is drawn: most entities of a large
    // map lie off the surface.
    int32_t classColour = knownClassColour;
    auto colourOfClass = [&] {
        if (classColour < 0) classColour = entityClassColor(target);
        return classColour;
    };

    const int32_t boxIndex = target.entityBoxIndex;
    if (boxIndex >= 0 && boxIndex < usableCount(configuration.entityBoxCount, configuration.entityBoxes)) {
        const EntityBox& box = configuration.entityBoxes[static_cast<size_t>(boxIndex)];
        const int32_t edges = usableCount(box.edgeCount, box.edges);
        const bool outside =
            !onSurface(scene, scene.projector.toViewAxes(target.origin)) &&
            whollyOutsideDevice(scene, [&](Box& bounds) {
                addEdges(bounds, PointEdges{box.edges.data()}, edges, &target.origin);
            });
        if (!outside) {
            const int32_t boxColour = highlightOr(mode, configuration.colorEntityModels == 0 ? 0 : colourOfClass());
            drawEdges(scene, PointEdges{box.edges.data()}, edges, boxColour, &target.origin);
        }
    }

    const Vec3 o = scene.projector.toViewAxes(target.origin);
    int32_t xA = 0, yA = 0, xB = 0, yB = 0;
    const bool cornersProject =
        projectToPixels(scene, Vec3{o.x - kMarkerHalfSize, o.y - kMarkerHalfSize, o.z}, xA, yA) &&
        projectToPixels(scene, Vec3{o.x + kMarkerHalfSize, o.y + kMarkerHalfSize, o.z}, xB, yB);
    // A frame that lights nothing needs no pen on a device with bounds; any other device is given the pen
    // whether or not the corners project.
    if (scene.bounded && (!cornersProject || frameOffSurface(scene, xA, yA, xB, yB))) return;
    const bool marked = mode == DrawHighlight || mode == DrawErase;
    selectPen(dc, marked ? highlightOr(mode, 0) : colourOfClass(), 0, 0);
    if (cornersProject) drawFrame(dc, xA, yA, xB, yB);
}

void brushIn(Scene& scene, const MapDocument& document, int32_t entity, int32_t brush, int32_t mode) {
    if (!validBrush(document, entity, brush)) return;
    const Brush& target = document.entities[static_cast<size_t>(entity)].brushes[static_cast<size_t>(brush)];

    const int32_t edges = usableCount(target.edgeCount, target.edges);
    const Vec3 m = scene.projector.toViewAxes(target.mins);
    const double h = kMarkerHalfSize;
    // Every figure starts with its own pen, so leaving a brush out changes no pixel of what follows. A brush
    // whose corner shows on the surface is drawn without asking.
    const bool cornerShows = onSurface(scene, m);
    if (!cornerShows && beyondByMins(scene, target.mins)) return;
    prefetchEdges(target, edges);
    if (!cornerShows) {
        const bool outside = whollyOutsideDevice(scene, [&](Box& bounds) {
            addEdges(bounds, BrushEdges{target}, edges, nullptr);
            bounds.add(toMap(Vec3{m.x - h, m.y - h, m.z}, scene.view));
            bounds.add(toMap(Vec3{m.x + h, m.y + h, m.z}, scene.view));
        });
        if (outside) return;
    }

    const int32_t edgeColour = highlightOr(mode, target.broken != 0 ? PenDarkGreen : 0);
    drawEdges(scene, BrushEdges{target}, edges, edgeColour, nullptr);

    selectPen(scene.dc, highlightOr(mode, PenBlue), 0, 0);
    drawViewLine(scene, Vec3{m.x - h, m.y - h, m.z}, Vec3{m.x + h, m.y + h, m.z});
    drawViewLine(scene, Vec3{m.x - h, m.y + h, m.z}, Vec3{m.x + h, m.y - h, m.z});
}

void planeIn(Scene& scene, const MapDocument& document, int32_t entity, int32_t brush, int32_t plane,
             int32_t mode) {
    if (!validBrush(document, entity, brush)) return;
    brushIn(scene, document, entity, brush, mode == DrawErase ? DrawErase : DrawNormal);
    resetProjection();
    if (mode != DrawHighlight && mode != DrawErase) return;
    const Plane* face = planeOf(document, entity, brush, plane);
    if (face == nullptr) return;
    const Brush& record = document.entities[static_cast<size_t>(entity)].brushes[static_cast<size_t>(brush)];
    if (mode == DrawHighlight)
        drawFace(scene, record, *face, PenGreen, PenBlue);
    else
        drawFace(scene, record, *face, PenBlack, PenBlack);
}

void planePointIn(Scene& scene, const MapDocument& document, int32_t entity, int32_t brush, int32_t plane,
                  int32_t point, int32_t mode) {
    if (!validBrush(document, entity, brush)) return;
    if (mode == DrawErase) {
        brushIn(scene, document, entity, brush, DrawErase);
        planeIn(scene, document, entity, brush, plane, DrawErase);
    } else {
        brushIn(scene, document, entity, brush, DrawNormal);
        planeIn(scene, document, entity, brush, plane, DrawHighlight);
    }
    resetProjection();
    if (mode != DrawHighlight && mode != DrawErase) return;
    const Plane* face = planeOf(document, entity, brush, plane);
    if (face == nullptr || point < 0 || point > 2) return;
    selectPen(scene.dc, highlightOr(mode, PenRed), 0, 0);
    drawPointCircle(scene, face->points[static_cast<size_t>(point)]);
}

void selectionIn(Scene& scene, const MapDocument& document, int32_t mode) {
    resetProjection();
    const int32_t items = usableCount(document.selectionCount, document.selection);
    for (int32_t i = 0; i < items; ++i) {
        const SelectionItem& item = document.selection[static_cast<size_t>(i)];
        const bool partOfEntity = item.kind == KindBrush || item.kind == KindPlane || item.kind == KindPoint;
        if (mode == DrawErase && partOfEntity) entityIn(scene, document, item.entityIndex, DrawErase);
        switch (item.kind) {
            case KindEntity: entityIn(scene, document, item.entityIndex, mode); break;
            case KindBrush: brushIn(scene, document, item.entityIndex, item.brushIndex, mode); break;
            case KindPlane: planeIn(scene, document, item.entityIndex, item.brushIndex, item.planeIndex, mode); break;
            case KindPoint:
                planePointIn(scene, document, item.entityIndex, item.brushIndex, item.planeIndex, item.pointIndex,
                             mode);
                break;
            default: break;
        }
    }
}

}  // namespace

int32_t entityClassColor(const Entity& entity) {
    const int32_t pairs = usableCount(entity.keyValueCount, entity.keyValues);
    for (int32_t i = 0; i < pairs; ++i) {
        const KeyValue& pair = entity.keyValues[static_cast<size_t>(i)];
        if (pair.key != "classname") continue;
        const std::string_view name = pair.value;
        for (const ClassPrefix& known : kClassPrefixes)
            if (name.substr(0, known.prefix.size()) == known.prefix) return known.colour;
        return PenDarkBlue;
    }
    return PenDarkBlue;
}

namespace {

std::atomic<int32_t> paintThreadSetting{0};

// From this many figures on the surface a paint is split over the cores: below it, the threads would cost
// more than they save.
constexpr int64_t kFiguresWorthSplitting = 2000;
// Parts and bands per thread, so that a thread left with the cheaper ones takes more of them: the parts
// differ more (a brush of many edges, a copy of the map far from the eye) than the bands, and many more
// parts only make more lists for each band to go through.
constexpr int32_t kPartsPerThread = 16;
constexpr int32_t kBandsPerThread = 4;
// A currentPen no selectPen leaves, so a part's first selectPen always asks its device.
constexpr int32_t kNoPenYet = INT32_MIN;

// One marked item of the figures' index drawn as the one-thread paint draws it.
void drawIndexedItem(Scene& scene, const MapDocument& document, const BoundsIndex& index, int32_t item) {
    const auto slot = static_cast<size_t>(item);
    const int32_t entity = index.itemEntity[slot];
    const int32_t brush = index.itemBrush[slot];
    // An entity's own tests are cheaper than its box's; a brush's box spares reading its edges.
    if (brush < 0) {
        entityIn(scene, document, entity, DrawNormal, index.entityColour[static_cast<size_t>(entity)]);
        return;
    }
    if (index.itemLeaf[slot] >= 0 && boxOffSurface(scene, index.itemBox[slot])) return;
    brushIn(scene, document, entity, brush, DrawNormal);
}

// What drawIndexedItem reads of an entity's record, for forEachMarked to ask for ahead: its origin and, right
// after it, its box.
const void* indexedItemRecord(const MapDocument& document, const BoundsIndex& index, int32_t item) {
    const auto slot = static_cast<size_t>(item);
    const auto entity = static_cast<size_t>(index.itemEntity[slot]);
    if (index.itemBrush[slot] >= 0 || entity >= document.entities.size()) return nullptr;
    return &document.entities[entity].origin;
}

// markItems with the walk of the tree shared by the threads: the top of the tree is walked here, breadth
// first, until it has split into enough subtrees to keep the threads busy, and each of those is then walked
// on a thread with its own projector. An item is marked when its leaf and every node above it are kept,
// whatever order the nodes are tested in, so the same items are marked. A walk that ends before it has split
// that far (a view of a small part of the map) is finished here.
void markItemsOnThreads(Scene& scene, const BoundsIndex& index, int32_t threads, std::vector<uint64_t>& bits) {
    bits.assign((static_cast<size_t>(index.entityStart.empty() ? 0 : index.entityStart.back()) + 63) / 64, 0);
    auto mark = [&](int32_t place) { bits[static_cast<size_t>(place) >> 6] |= uint64_t{1} << (place & 63); };
    for (int32_t slot : index.unbounded) mark(index.itemPlace[static_cast<size_t>(slot)]);
    if (index.nodes.empty()) return;
    auto keep = [](Scene& on, const BoundsBox& box) { return !boxOffSurface(on, box); };
    static thread_local std::vector<int32_t> queueKept;
    static thread_local std::vector<std::vector<int32_t>> foundKept;
    std::vector<int32_t>& queue = queueKept;
    const size_t wanted = static_cast<size_t>(threads) * kPartsPerThread;
    queue.assign(1, 0);
    size_t head = 0;
    while (head < queue.size() && queue.size() - head < wanted) {
        const BoundsNode& node = index.nodes[static_cast<size_t>(queue[head++])];
        if (!keep(scene, node.box)) continue;
        if (node.count > 0) {
            for (int32_t i = node.first; i < node.first + node.count; ++i)
                mark(index.leafPlaces[static_cast<size_t>(i)]);
        } else {
            queue.push_back(node.first);
            queue.push_back(node.first + 1);
        }
    }
    const auto subtrees = static_cast<int32_t>(queue.size() - head);
    if (subtrees <= 0) return;
    std::vector<std::vector<int32_t>>& found = foundKept;
    if (found.size() < static_cast<size_t>(subtrees)) found.resize(static_cast<size_t>(subtrees));
    parallelFor(subtrees, 1, threads, [&](int32_t first, int32_t end) {
        Scene own(scene.view, scene.dc);
        for (int32_t task = first; task < end; ++task) {
            std::vector<int32_t>& items = found[static_cast<size_t>(task)];
            items.clear();
            // Splits stop at a depth the index keeps below 64 (a deeper tree is built again), so a walk holds
            // at most two nodes a level.
            int32_t stack[160];
            int32_t depth = 0;
            stack[depth++] = queue[head + static_cast<size_t>(task)];
            while (depth > 0) {
                const BoundsNode& node = index.nodes[static_cast<size_t>(stack[--depth])];
                if (!keep(own, node.box)) continue;
                if (node.count > 0) {
                    items.insert(items.end(), index.leafPlaces.begin() + node.first,
                                 index.leafPlaces.begin() + node.first + node.count);
                } else {
                    stack[depth++] = node.first + 1;
                    stack[depth++] = node.first;
                }
            }
        }
    });
    for (int32_t task = 0; task < subtrees; ++task)
        for (int32_t place : found[static_cast<size_t>(task)]) mark(place);
}

int64_t markedCount(const std::vector<uint64_t>& marked) {
    int64_t count = 0;
    for (uint64_t word : marked) count += __builtin_popcountll(word);
    return count;
}

// The marked figures on several threads, with the pixels of the one-thread paint: the figures are split, in
// the document's order, into parts that threads project into recorders, each sorting its lines into the
// horizontal bands of the surface they reach; then each band is drawn by one thread replaying, part after
// part, every step that reaches it, each line stepped from its own start, so a later figure still draws over
// an earlier one. False, having drawn nothing, when the device has no bands or a part made a call the bands
// cannot replay.
bool drawMarkedInBands(Scene& scene, const MapDocument& document, const BoundsIndex& index,
                       const std::vector<uint64_t>& marked, int32_t threads) {
    DrawingDevice& device = *scene.dc.deviceContext;
    const int32_t width = scene.width;
    const int32_t height = scene.height;
    if (width <= 0 || height <= 0) return false;
    const int32_t wantedBands = std::min(threads * kBandsPerThread, height);
    const int32_t bandHeight = (height + wantedBands - 1) / wantedBands;
    const int32_t bandCount = (height + bandHeight - 1) / bandHeight;
    std::vector<std::unique_ptr<RowBand>> bands;
    bands.reserve(static_cast<size_t>(bandCount));
    for (int32_t b = 0; b < bandCount; ++b) {
        bands.push_back(device.rowBand(b * bandHeight, std::min(height, (b + 1) * bandHeight)));
        if (bands.back() == nullptr) return false;
    }

    // The lists keep their room from one paint to the next, so a repaint takes no new memory; the helper
    // threads reach them through these references, not through thread_local names of their own.
    static thread_local std::vector<int32_t> itemsKept;
    static thread_local std::vector<BandRecorder> recordersKept;
    std::vector<int32_t>& items = itemsKept;
    std::vector<BandRecorder>& recorders = recordersKept;
    items.clear();
    forEachMarked(index, marked, [&](int32_t item) { items.push_back(item); });
    const auto itemCount = static_cast<int32_t>(items.size());
    const int32_t parts = std::max(1, std::min(threads * kPartsPerThread, itemCount));
    if (recorders.size() < static_cast<size_t>(parts)) recorders.resize(static_cast<size_t>(parts));
    std::vector<int32_t> partPen(static_cast<size_t>(parts), kNoPenYet);

    parallelFor(parts, 1, threads, [&](int32_t first, int32_t end) {
        for (int32_t part = first; part < end; ++part) {
            BandRecorder& recorder = recorders[static_cast<size_t>(part)];
            recorder.start(width, height, bandHeight, bandCount);
            // The first part goes on from the context as it is; the others cannot know the pen before them,
            // so they choose theirs afresh (a pen chosen again draws as it did).
            DrawContext context = scene.dc;
            context.deviceContext = &recorder;
            if (part > 0) context.currentPen = kNoPenYet;
            Scene partScene(scene.view, context);
            const auto begin = static_cast<int32_t>(int64_t{itemCount} * part / parts);
            const auto stop = static_cast<int32_t>(int64_t{itemCount} * (part + 1) / parts);
            for (int32_t i = begin; i < stop; ++i)
                drawIndexedItem(partScene, document, index, items[static_cast<size_t>(i)]);
            partPen[static_cast<size_t>(part)] = context.currentPen;
        }
    });
    for (int32_t part = 0; part < parts; ++part)
        if (!recorders[static_cast<size_t>(part)].replayable()) return false;

    // The pen each part starts in: the last one chosen before it.
    std::vector<BandStep> penBefore(static_cast<size_t>(parts));
    std::vector<char> hasPenBefore(static_cast<size_t>(parts), 0);
    for (size_t part = 1; part < static_cast<size_t>(parts); ++part) {
        const BandRecorder& previous = recorders[part - 1];
        penBefore[part] = previous.chosePen() ? previous.lastPen() : penBefore[part - 1];
        hasPenBefore[part] = previous.chosePen() || hasPenBefore[part - 1] != 0;
    }

    // The bands are taken heaviest first, so that the last ones a thread takes are short: the rows across the
    // middle of a picture often hold several times the steps of those at its edges.
    std::vector<int64_t> load(static_cast<size_t>(bandCount), 0);
    for (int32_t part = 0; part < parts; ++part)
        for (int32_t b = 0; b < bandCount; ++b)
            load[static_cast<size_t>(b)] += static_cast<int64_t>(recorders[static_cast<size_t>(part)].band(b).size());
    std::vector<int32_t> order(static_cast<size_t>(bandCount));
    for (int32_t b = 0; b < bandCount; ++b) order[static_cast<size_t>(b)] = b;
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t x, int32_t y) { return load[static_cast<size_t>(x)] > load[static_cast<size_t>(y)]; });
    parallelFor(bandCount, 1, threads, [&](int32_t first, int32_t end) {
        for (int32_t taken = first; taken < end; ++taken) {
            const int32_t b = order[static_cast<size_t>(taken)];
            RowBand& band = *bands[static_cast<size_t>(b)];
            for (int32_t part = 0; part < parts; ++part) {
                const std::vector<BandStep>& steps = recorders[static_cast<size_t>(part)].band(b);
                if (steps.empty()) continue;
                if (hasPenBefore[static_cast<size_t>(part)] != 0) band.draw(&penBefore[static_cast<size_t>(part)], 1);
                band.draw(steps.data(), steps.size());
            }
        }
    });

    // The device and the context are left as the one-thread paint leaves them, for what is drawn after.
    bool hollow = false;
    for (int32_t part = 0; part < parts; ++part)
        hollow = hollow || recorders[static_cast<size_t>(part)].choseHollowBrush();
    if (hollow) device.selectHollowBrush();
    for (int32_t part = parts - 1; part >= 0; --part) {
        const BandRecorder& recorder = recorders[static_cast<size_t>(part)];
        if (!recorder.chosePen()) continue;
        const BandStep& pen = recorder.lastPen();
        band_steps::replay(
            &pen, 1, [](int32_t, int32_t, int32_t, int32_t) {}, [&](ColorRef color) { device.selectColorPen(color); },
            [&](StockPen stock) { device.selectStockPen(stock); });
        break;
    }
    for (int32_t part = parts - 1; part >= 0; --part) {
        const BandRecorder& recorder = recorders[static_cast<size_t>(part)];
        if (!recorder.positioned()) continue;
        device.moveTo(recorder.position().x, recorder.position().y);
        break;
    }
    for (int32_t part = parts - 1; part >= 0; --part) {
        if (partPen[static_cast<size_t>(part)] == kNoPenYet) continue;
        scene.dc.currentPen = partPen[static_cast<size_t>(part)];
        break;
    }
    return true;
}

// The threads a paint of this many figures is drawn on.
int32_t paintThreadsFor(int64_t figures) {
    const int32_t setting = paintThreadSetting.load(std::memory_order_relaxed);
    if (setting > 0) return setting;
    if (figures < kFiguresWorthSplitting) return 1;
    return usableCores();
}

}  // namespace

void setPaintThreads(int32_t threads) { paintThreadSetting.store(std::max(threads, 0), std::memory_order_relaxed); }

// Each call reads the view once, into the scene its figures share.

void drawScene(const MapDocument& document, int32_t view) {
    resetProjection();
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    if (!scene.bounded) {
        // A device without bounds is handed every figure, in the document's order.
        const int32_t entities = usableCount(document.entityCount, document.entities);
        for (int32_t i = 0; i < entities; ++i) {
            entityIn(scene, document, i, DrawNormal);
            const Entity& entity = document.entities[static_cast<size_t>(i)];
            const int32_t brushes = usableCount(entity.brushCount, entity.brushes);
            for (int32_t j = 0; j < brushes; ++j) brushIn(scene, document, i, j, DrawNormal);
        }
    } else {
        // Only the figures whose boxes can reach the surface, still in the document's order, since a later
        // figure draws over an earlier one; those left out would light no pixel.
        const BoundsIndex& index = currentBoundsIndex(document);
        static thread_local std::vector<uint64_t> marked;
        const int32_t cores = paintThreadsFor(static_cast<int64_t>(index.itemBox.size()));
        if (cores > 1)
            markItemsOnThreads(scene, index, cores, marked);
        else
            markItems(index, [&](const BoundsBox& box) { return boxReach(scene, box); }, marked);
        const int32_t threads = cores > 1 ? paintThreadsFor(markedCount(marked)) : 1;
        if (threads <= 1 || !drawMarkedInBands(scene, document, index, marked, threads))
            forEachMarked(
                index, marked, [&](int32_t item) { return indexedItemRecord(document, index, item); },
                [&](int32_t item) { drawIndexedItem(scene, document, index, item); });
    }
    selectionIn(scene, document, DrawHighlight);
}

void drawSelection(const MapDocument& document, int32_t mode, int32_t view) {
    resetProjection();
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    selectionIn(scene, document, mode);
}

void drawEntity(const MapDocument& document, int32_t entity, int32_t mode, int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    entityIn(scene, document, entity, mode);
}

void drawBrush(const MapDocument& document, int32_t entity, int32_t brush, int32_t mode, int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    brushIn(scene, document, entity, brush, mode);
}

void drawEdgeList(const MapDocument& document, const Edge* edges, int32_t count, int32_t colour, int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    if (edges == nullptr) return;
    drawEdges(scene, PointEdges{edges}, count, colour, nullptr);
}

void drawPlane(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane, int32_t mode,
               int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    planeIn(scene, document, entity, brush, plane, mode);
}

void drawPlanePoint(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane, int32_t point,
                    int32_t mode, int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    Scene scene(*record);
    planePointIn(scene, document, entity, brush, plane, point, mode);
}

void drawPointPath(const MapDocument& document, const std::vector<Vec3>& points, int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr || points.empty()) return;
    Scene scene(*record);
    DrawContext& dc = scene.dc;
    if (dc.deviceContext == nullptr) return;
    selectPen(dc, PenLeak, 0, 0);
    std::vector<DevicePoint> run;
    run.reserve(points.size());
    auto flush = [&] {
        // A single point is no line; a lone visible point between hidden ones draws nothing.
        if (run.size() >= 2) dc.deviceContext->polyline(run.data(), static_cast<int32_t>(run.size()));
        run.clear();
    };
    for (const Vec3& point : points) {
        int32_t x = 0, y = 0;
        const bool visible = projectToPixels(scene, scene.projector.toViewAxes(point), x, y);
        const int64_t deviceX = int64_t{dc.originX} + x;
        const int64_t deviceY = int64_t{dc.originY} - y;
        if (!visible || deviceX < -32768 || deviceX > 32767 || deviceY < -32768 || deviceY > 32767) {
            flush();
            continue;
        }
        run.push_back({static_cast<int32_t>(deviceX), static_cast<int32_t>(deviceY)});
    }
    flush();
}

}  // namespace zd
