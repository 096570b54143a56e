#include "view/scene_render.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "config/configuration.h"
#include "document/numeric.h"
#include "view/pens.h"
#include "view/projection.h"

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

// Projects a view-axis point and truncates it to screen-plane pixels; false when it is not visible.
bool projectToPixels(Vec3 point, const View& view, int32_t& x, int32_t& y) {
    Vec3 screen;
    if (!projectPoint(point, view, screen)) return false;
    x = truncToInt32(screen.x);
    y = truncToInt32(screen.y);
    return true;
}

// The line between two view-axis points in the current pen, when both ends are visible.
void drawViewLine(DrawContext& dc, const View& view, Vec3 a, Vec3 b) {
    int32_t xA = 0, yA = 0, xB = 0, yB = 0;
    if (!projectToPixels(a, view, xA, yA)) return;
    if (!projectToPixels(b, view, xB, yB)) return;
    drawLine(dc, xA, yA, xB, yB);
}

// The pixels of the last few points projected: the edges of a brush come face by face, so an edge often
// starts where the one before it ended. A projection depends only on the point and the view, so reusing it
// for an equal point changes nothing.
class RecentProjections {
public:
    bool project(Vec3 point, const View& view, int32_t& x, int32_t& y) {
        for (const Entry& entry : entries_)
            if (entry.filled && entry.point.x == point.x && entry.point.y == point.y && entry.point.z == point.z) {
                x = entry.x;
                y = entry.y;
                return entry.visible;
            }
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % kEntries;
        entry.filled = true;
        entry.point = point;
        entry.visible = projectToPixels(point, view, entry.x, entry.y);
        x = entry.x;
        y = entry.y;
        return entry.visible;
    }

private:
    struct Entry {
        bool filled = false;
        bool visible = false;
        Vec3 point;
        int32_t x = 0;
        int32_t y = 0;
    };
    static constexpr int kEntries = 4;
    Entry entries_[kEntries];
    int next_ = 0;
};

// Edges in one colour, or depth-cued for colour 0; with an offset every end is moved by it first, so an
// entity box is translated edge by edge without a copy.
void drawEdges(DrawContext& dc, const View& view, const Edge* edges, int32_t count, int32_t colour,
               const Vec3* offset) {
    if (edges == nullptr || count <= 0) return;
    const Vec3 eye = toView(view.eye, view);
    RecentProjections recent;
    for (int32_t i = 0; i < count; ++i) {
        const Edge& edge = edges[i];
        const Vec3 a = toView(offset != nullptr ? edge.start + *offset : edge.start, view);
        const Vec3 b = toView(offset != nullptr ? edge.end + *offset : edge.end, view);
        int32_t xA = 0, yA = 0, xB = 0, yB = 0;
        if (!recent.project(a, view, xA, yA)) continue;
        if (!recent.project(b, view, xB, yB)) continue;
        if (colour == 0)
            selectPen(dc, 0, truncToInt32(a.z - eye.z), truncToInt32(b.z - eye.z));
        else
            selectPen(dc, colour, 0, 0);
        drawLine(dc, xA, yA, xB, yB);
    }
}

// The box around every point of a brush or an entity box, gathered in map axes.
struct Box {
    Vec3 low{HUGE_VAL, HUGE_VAL, HUGE_VAL};
    Vec3 high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

    void add(Vec3 p) {
        low = Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
};

// The ends of the edges, each moved by the offset first as drawEdges does.
void addEdges(Box& box, const Edge* edges, int32_t count, const Vec3* offset) {
    for (int32_t i = 0; i < count; ++i) {
        box.add(offset != nullptr ? edges[i].start + *offset : edges[i].start);
        box.add(offset != nullptr ? edges[i].end + *offset : edges[i].end);
    }
}

// True when no line between points of the box can light a pixel of the device, so the figures inside it need
// not be projected at all. In all four projections a coordinate on the screen is, over the box, a product of
// two factors that each follow one view axis monotonically (the offset across and the magnification of the
// depth), so its extremes lie at the box's corners; a line lights only pixels between its ends' pixels. The
// answer is false whenever that does not settle it: a box reaching the eye's depth, a corner that does not
// project, a device without bounds, a coordinate that is not a number.
// The map-axis box is only gathered (by fill) for a device with bounds.
template <typename Fill>
bool whollyOutsideDevice(const DrawContext& dc, const View& view, Fill&& fill) {
    int32_t width = 0;
    int32_t height = 0;
    if (dc.deviceContext == nullptr || !dc.deviceContext->drawableArea(width, height)) return false;
    Box mapBox;
    fill(mapBox);
    for (double value : {mapBox.low.x, mapBox.low.y, mapBox.low.z, mapBox.high.x, mapBox.high.y, mapBox.high.z})
        if (!std::isfinite(value)) return false;
    // The view axes are the map axes reordered and negated, so the corners map to corners exactly.
    Box box;
    box.add(toView(mapBox.low, view));
    box.add(toView(mapBox.high, view));
    const Vec3 eye = toView(view.eye, view);
    // Nothing at or beyond the eye's depth shows in any projection.
    if (!(eye.z > box.low.z)) return true;
    if (!(eye.z > box.high.z)) return false;

    double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{(corner & 1) != 0 ? box.high.x : box.low.x, (corner & 2) != 0 ? box.high.y : box.low.y,
                     (corner & 4) != 0 ? box.high.z : box.low.z};
        Vec3 screen;
        if (!projectPoint(p, view, screen)) return false;
        left = std::min(left, screen.x);
        right = std::max(right, screen.x);
        bottom = std::min(bottom, screen.y);
        top = std::max(top, screen.y);
    }
    // Widened by a pixel and a little more, for the rounding of points between the corners.
    auto widen = [](double value) { return 1.0 + std::abs(value) * 1e-9; };
    left -= widen(left);
    right += widen(right);
    bottom -= widen(bottom);
    top += widen(top);
    // Device x = originX + trunc(x) and device y = originY - trunc(y), both monotonic.
    return dc.originX + std::trunc(right) < 0.0 || dc.originX + std::trunc(left) >= width ||
           dc.originY - std::trunc(bottom) < 0.0 || dc.originY - std::trunc(top) >= height;
}

int32_t highlightOr(int32_t mode, int32_t otherwise) {
    if (mode == DrawHighlight) return PenRed;
    if (mode == DrawErase) return PenBlack;
    return otherwise;
}

// A circle around a map point whose radius is 4 map units beside the eye axis at the point's depth, plus a
// pixel; it is drawn in the current pen.
void drawPointCircle(DrawContext& dc, const View& view, Vec3 point) {
    const Vec3 eye = toView(view.eye, view);
    const Vec3 p = toView(point, view);
    Vec3 beside;
    if (!projectPoint(Vec3{eye.x + kPointCircleOffset, 0.0, p.z}, view, beside)) return;
    const double radius = beside.x + 1.0;
    Vec3 centre;
    if (!projectPoint(p, view, centre)) return;
    drawCircle(dc, truncToInt32(centre.x), truncToInt32(centre.y), truncToInt32(radius));
}

// The face outline, then circles at its three defining points, in the given colours.
void drawFace(DrawContext& dc, const View& view, const Plane& plane, int32_t outlineColour,
              int32_t circleColour) {
    selectPen(dc, outlineColour, 0, 0);
    const int32_t corners = usableCount(plane.polygonCount, plane.polygon);
    for (int32_t i = 0; i < corners; ++i) {
        const Vec3 a = toView(plane.polygon[static_cast<size_t>(i)], view);
        const Vec3 b = toView(plane.polygon[static_cast<size_t>((i + 1) % corners)], view);
        drawViewLine(dc, view, a, b);
    }
    selectPen(dc, circleColour, 0, 0);
    for (const Vec3& point : plane.points) drawPointCircle(dc, view, point);
}

const Plane* planeOf(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane) {
    const Brush& record = document.entities[static_cast<size_t>(entity)].brushes[static_cast<size_t>(brush)];
    if (plane < 0 || plane >= usableCount(record.planeCount, record.planes)) return nullptr;
    return &record.planes[static_cast<size_t>(plane)];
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

void drawScene(const MapDocument& document, int32_t view) {
    resetProjection();
    const int32_t entities = usableCount(document.entityCount, document.entities);
    for (int32_t i = 0; i < entities; ++i) {
        drawEntity(document, i, DrawNormal, view);
        const Entity& entity = document.entities[static_cast<size_t>(i)];
        const int32_t brushes = usableCount(entity.brushCount, entity.brushes);
        for (int32_t j = 0; j < brushes; ++j) drawBrush(document, i, j, DrawNormal, view);
    }
    drawSelection(document, DrawHighlight, view);
}

void drawSelection(const MapDocument& document, int32_t mode, int32_t view) {
    resetProjection();
    const int32_t items = usableCount(document.selectionCount, document.selection);
    for (int32_t i = 0; i < items; ++i) {
        const SelectionItem& item = document.selection[static_cast<size_t>(i)];
        const bool partOfEntity = item.kind == KindBrush || item.kind == KindPlane || item.kind == KindPoint;
        if (mode == DrawErase && partOfEntity) drawEntity(document, item.entityIndex, DrawErase, view);
        switch (item.kind) {
            case KindEntity: drawEntity(document, item.entityIndex, mode, view); break;
            case KindBrush: drawBrush(document, item.entityIndex, item.brushIndex, mode, view); break;
            case KindPlane:
                drawPlane(document, item.entityIndex, item.brushIndex, item.planeIndex, mode, view);
                break;
            case KindPoint:
                drawPlanePoint(document, item.entityIndex, item.brushIndex, item.planeIndex, item.pointIndex, mode,
                               view);
                break;
            default: break;
        }
    }
}

void drawEntity(const MapDocument& document, int32_t entity, int32_t mode, int32_t view) {
    if (!validEntity(document, entity)) return;
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    DrawContext& dc = *record->drawContext;
    const Entity& target = document.entities[static_cast<size_t>(entity)];
    const int32_t classColour = entityClassColor(target);

    const int32_t boxIndex = target.entityBoxIndex;
    if (boxIndex >= 0 && boxIndex < usableCount(configuration.entityBoxCount, configuration.entityBoxes)) {
        const EntityBox& box = configuration.entityBoxes[static_cast<size_t>(boxIndex)];
        const int32_t boxColour = highlightOr(mode, configuration.colorEntityModels == 0 ? 0 : classColour);
        const int32_t edges = usableCount(box.edgeCount, box.edges);
        const bool outside = whollyOutsideDevice(
            dc, *record, [&](Box& bounds) { addEdges(bounds, box.edges.data(), edges, &target.origin); });
        if (!outside)
            drawEdges(dc, *record, box.edges.data(), edges, boxColour, &target.origin);
    }

    selectPen(dc, highlightOr(mode, classColour), 0, 0);
    const Vec3 o = toView(target.origin, *record);
    int32_t xA = 0, yA = 0, xB = 0, yB = 0;
    if (!projectToPixels(Vec3{o.x - kMarkerHalfSize, o.y - kMarkerHalfSize, o.z}, *record, xA, yA)) return;
    if (!projectToPixels(Vec3{o.x + kMarkerHalfSize, o.y + kMarkerHalfSize, o.z}, *record, xB, yB)) return;
    drawFrame(dc, xA, yA, xB, yB);
}

void drawBrush(const MapDocument& document, int32_t entity, int32_t brush, int32_t mode, int32_t view) {
    if (!validBrush(document, entity, brush)) return;
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    DrawContext& dc = *record->drawContext;
    const Brush& target = document.entities[static_cast<size_t>(entity)].brushes[static_cast<size_t>(brush)];

    const int32_t edges = usableCount(target.edgeCount, target.edges);
    const Vec3 m = toView(target.mins, *record);
    const double h = kMarkerHalfSize;
    // Every figure starts with its own pen, so leaving a brush out changes no pixel of what follows.
    const bool outside = whollyOutsideDevice(dc, *record, [&](Box& bounds) {
        addEdges(bounds, target.edges.data(), edges, nullptr);
        bounds.add(toMap(Vec3{m.x - h, m.y - h, m.z}, *record));
        bounds.add(toMap(Vec3{m.x + h, m.y + h, m.z}, *record));
    });
    if (outside) return;

    const int32_t edgeColour = highlightOr(mode, target.broken != 0 ? PenDarkGreen : 0);
    drawEdges(dc, *record, target.edges.data(), edges, edgeColour, nullptr);

    selectPen(dc, highlightOr(mode, PenBlue), 0, 0);
    drawViewLine(dc, *record, Vec3{m.x - h, m.y - h, m.z}, Vec3{m.x + h, m.y + h, m.z});
    drawViewLine(dc, *record, Vec3{m.x - h, m.y + h, m.z}, Vec3{m.x + h, m.y - h, m.z});
}

void drawEdgeList(const MapDocument& document, const Edge* edges, int32_t count, int32_t colour, int32_t view) {
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    drawEdges(*record->drawContext, *record, edges, count, colour, nullptr);
}

void drawPlane(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane, int32_t mode,
               int32_t view) {
    if (!validBrush(document, entity, brush)) return;
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    drawBrush(document, entity, brush, mode == DrawErase ? DrawErase : DrawNormal, view);
    resetProjection();
    if (mode != DrawHighlight && mode != DrawErase) return;
    const Plane* face = planeOf(document, entity, brush, plane);
    if (face == nullptr) return;
    if (mode == DrawHighlight)
        drawFace(*record->drawContext, *record, *face, PenGreen, PenBlue);
    else
        drawFace(*record->drawContext, *record, *face, PenBlack, PenBlack);
}

void drawPlanePoint(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane, int32_t point,
                    int32_t mode, int32_t view) {
    if (!validBrush(document, entity, brush)) return;
    const View* record = drawableView(document, view);
    if (record == nullptr) return;
    if (mode == DrawErase) {
        drawBrush(document, entity, brush, DrawErase, view);
        drawPlane(document, entity, brush, plane, DrawErase, view);
    } else {
        drawBrush(document, entity, brush, DrawNormal, view);
        drawPlane(document, entity, brush, plane, DrawHighlight, view);
    }
    resetProjection();
    if (mode != DrawHighlight && mode != DrawErase) return;
    const Plane* face = planeOf(document, entity, brush, plane);
    if (face == nullptr || point < 0 || point > 2) return;
    selectPen(*record->drawContext, highlightOr(mode, PenRed), 0, 0);
    drawPointCircle(*record->drawContext, *record, face->points[static_cast<size_t>(point)]);
}

}  // namespace zd
