#include "selection/picking.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>
#include <vector>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/index_checks.h"
#include "geometry/plane_equation.h"
#include "geometry/plane_from_normal.h"
#include "view/projection.h"
#include "view/scene_index.h"

namespace zd {
namespace {

// Larger than any distance a 32-bit pixel position can give, so the first visible candidate always wins.
constexpr double kNoCandidate = 20000000000.0;
// A brush entity's handle sits this many pixels left of and below its origin, so that it does not hide the
// cross of a brush whose mins lie on the origin.
constexpr int64_t kBrushEntityShift = 4;

// Where a candidate stands in the order of the scan over the whole document: entity, brush, plane (an
// entity's own handle after its brushes).
struct ScanOrder {
    int32_t entity = 0;
    int32_t brush = 0;
    int32_t plane = 0;
    bool operator<(const ScanOrder& other) const {
        return std::tie(entity, brush, plane) < std::tie(other.entity, other.brush, other.plane);
    }
};

// A candidate at the nearest distance found so far, kept for the replay in scan order.
struct Tie {
    ScanOrder order;
    double depth = 0.0;
    bool winsTies = false;
    SelectionItem item;
};

// The nearest candidate so far under the shared rule: the nearest handle on the screen, then the one nearer
// to the camera; at equal distance and depth the earlier stays. Offered in scan order, the search settles
// it as it goes. A search that gathers may be offered candidates in any order: it keeps every candidate at
// the nearest distance, and `settle` then applies the rule to them in scan order. Only those can decide it:
// the first of them in scan order beats everything before it, and nothing farther beats it.
struct Search {
    const View& view;
    ViewProjector projector;
    int32_t mx;
    int32_t my;
    double eyeDepth;
    double best = kNoCandidate;
    double bestDepth = 0.0;
    // The largest squared distance whose square root is still at most best: a candidate beyond it can neither
    // win nor tie, so its square root is never taken.
    double reach = 0.0;
    bool gathering = false;
    std::vector<Tie> ties;

    Search(const View& v, int32_t x, int32_t y) : view(v), projector(v), mx(x), my(y), eyeDepth(projector.eyeDepth()) {
        setReach();
    }

    bool found() const { return best != kNoCandidate; }

    // True when the candidate becomes the best. winsTies lets a candidate at exactly the best distance win
    // whatever its depth.
    bool offer(Vec3 handle, Vec3 depthPoint, bool shifted, bool winsTies = false) {
        double sx = 0.0;
        double sy = 0.0;
        if (!projector.project(toView(handle, view), sx, sy)) return false;
        return weigh(sx, sy, toView(depthPoint, view).z, shifted, winsTies);
    }

    // A candidate whose handle is its own depth point, as a face's centre or a brush's corner is.
    bool offerAt(Vec3 handle, bool shifted, bool winsTies = false) {
        double sx = 0.0;
        double sy = 0.0;
        const Vec3 point = toView(handle, view);
        if (!projector.project(point, sx, sy)) return false;
        return weigh(sx, sy, point.z, shifted, winsTies);
    }

    // For a gathering search: offers the candidate and keeps it when it is at the nearest distance so far.
    void gather(Vec3 handle, bool shifted, bool winsTies, ScanOrder order, const SelectionItem& item) {
        double sx = 0.0;
        double sy = 0.0;
        const Vec3 point = toView(handle, view);
        if (!projector.project(point, sx, sy)) return;
        const double before = best;
        if (!weigh(sx, sy, point.z, shifted, winsTies)) return;
        if (best < before) ties.clear();
        ties.push_back(Tie{order, point.z, winsTies, item});
    }

    // The winner among the gathered candidates under the rule of the scan; kind KindNone when there is none.
    SelectionItem settle() {
        std::sort(ties.begin(), ties.end(), [](const Tie& a, const Tie& b) { return a.order < b.order; });
        SelectionItem result = defaultSelectionItem;
        result.kind = KindNone;
        double winnerDepth = 0.0;
        for (std::size_t i = 0; i < ties.size(); ++i) {
            if (i == 0 || ties[i].depth > winnerDepth || ties[i].winsTies) {
                result = ties[i].item;
                winnerDepth = ties[i].depth;
            }
        }
        return result;
    }

    // A bound from below on the squared distance of every handle in the map-axis box, shifted or not; infinite
    // when no point of the box is visible. Pixel positions are truncated and saturated as weigh takes them.
    double leastSquared(const BoundsBox& box, bool someShifted) {
        const ScreenRange range = screenRangeOf(projector, view, box);
        if (!range.visible) return HUGE_VAL;
        const auto pixel = [](double value) { return std::clamp(std::trunc(value), -2147483648.0, 2147483647.0); };
        const double shift = someShifted ? static_cast<double>(kBrushEntityShift) : 0.0;
        const auto gap = [&](double mouse, double low, double high) {
            const double from = pixel(low) - 1.0 - shift;
            const double to = pixel(high) + 1.0;
            return mouse < from ? from - mouse : mouse > to ? mouse - to : 0.0;
        };
        const double dx = gap(mx, range.lowX, range.highX);
        const double dy = gap(my, range.lowY, range.highY);
        return dx * dx + dy * dy;
    }

    // True when no point of the box (map axes) can win or tie, so its points need not be offered. A visible
    // point's screen x depends on its view-axis x and depth alone, and monotonically on each in every
    // projection, as the rounded arithmetic that computes it is; so over a box wholly in front of the eye it
    // lies between the values at the box's corners, and truncation keeps that order (y likewise). The nearest
    // those pixels, widened by one, come to the mouse then bounds every point's distance from below. False
    // whenever a corner is hidden or not a number: such a box is searched point by point.
    bool passesBy(Vec3 low, Vec3 high) {
        if (!found()) return false;
        const Vec3 a = projector.toViewAxes(low);
        const Vec3 b = projector.toViewAxes(high);
        double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
        for (const double w : {a.z, b.z}) {
            for (const Vec3& corner : {Vec3{a.x, a.y, w}, Vec3{b.x, b.y, w}}) {
                double sx = 0.0;
                double sy = 0.0;
                if (!projector.project(corner, sx, sy) || std::isnan(sx) || std::isnan(sy)) return false;
                minX = std::min(minX, sx);
                maxX = std::max(maxX, sx);
                minY = std::min(minY, sy);
                maxY = std::max(maxY, sy);
            }
        }
        const auto gap = [](int64_t mouse, double low, double high) {
            const int64_t from = int64_t{truncToInt32(low)} - 1;
            const int64_t to = int64_t{truncToInt32(high)} + 1;
            return static_cast<double>(mouse < from ? from - mouse : mouse > to ? mouse - to : 0);
        };
        const double dx = gap(mx, minX, maxX);
        const double dy = gap(my, minY, maxY);
        return dx * dx + dy * dy > reach;
    }

private:
    bool weigh(double sx, double sy, double depth, bool shifted, bool winsTies) {
        // The differences are taken in 64 bits and squared as doubles: a handle far off screen can project to
        // any 32-bit pixel position.
        int64_t x = truncToInt32(sx);
        int64_t y = truncToInt32(sy);
        if (shifted) {
            x -= kBrushEntityShift;
            y -= kBrushEntityShift;
        }
        const double dx = static_cast<double>(x - mx);
        const double dy = static_cast<double>(y - my);
        const double squared = dx * dx + dy * dy;
        if (squared > reach) return false;
        const double d = std::sqrt(squared);
        if (!(depth < eyeDepth)) return false;
        if (gathering) {
            // Every candidate at the nearest distance is kept; the rule between them waits for the scan order.
            if (d > best) return false;
            if (d < best) {
                best = d;
                setReach();
            }
            return true;
        }
        if (d < best || (d == best && (depth > bestDepth || winsTies))) {
            best = d;
            bestDepth = depth;
            setReach();
            return true;
        }
        return false;
    }

    void setReach() {
        reach = best * best;
        while (reach > 0 && std::sqrt(reach) > best) reach = std::nextafter(reach, 0.0);
        while (std::sqrt(std::nextafter(reach, HUGE_VAL)) <= best) reach = std::nextafter(reach, HUGE_VAL);
    }
};

// The first selection item of one of two kinds, or -1.
int32_t focusIndex(const MapDocument& document, int32_t kindA, int32_t kindB) {
    for (int32_t i = 0; i < document.selectionCount; ++i)
        if (document.selection[i].kind == kindA || document.selection[i].kind == kindB) return i;
    return -1;
}

// The focused face of the point picks: the first face or point item, when it still names a plane.
bool planeFocus(const MapDocument& document, SelectionItem& focus) {
    const int32_t i = focusIndex(document, KindPlane, KindPoint);
    if (i < 0) return false;
    focus = document.selection[i];
    return hasPlane(document, focus.entityIndex, focus.brushIndex, focus.planeIndex);
}

void replaceSelection(MapDocument& document, const SelectionItem& hit) {
    clearSelection(document);
    const int32_t i = appendSelectionItem(document);
    SelectionItem& item = document.selection[i];
    item.kind = hit.kind;
    item.entityIndex = hit.entityIndex;
    item.brushIndex = hit.brushIndex;
    item.planeIndex = hit.planeIndex;
    item.pointIndex = hit.pointIndex;
}

SelectionItem makeItem(int32_t kind, int32_t entityIndex, int32_t brushIndex = 0, int32_t planeIndex = 0,
                       int32_t pointIndex = 0) {
    SelectionItem item = defaultSelectionItem;
    item.kind = kind;
    item.entityIndex = entityIndex;
    item.brushIndex = brushIndex;
    item.planeIndex = planeIndex;
    item.pointIndex = pointIndex;
    return item;
}

void stepPlanes(MapDocument& document, int32_t step) {
    if (document.selectionCount == 1 && document.selection[0].kind == KindBrush) {
        // A brush without faces has no face to step to.
        const SelectionItem& only = document.selection[0];
        if (!hasBrush(document, only.entityIndex, only.brushIndex) ||
            document.entities[only.entityIndex].brushes[only.brushIndex].planeCount <= 0)
            return;
        document.selection[0].kind = KindPlane;
        document.selection[0].planeIndex = 0;
        return;
    }
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        SelectionItem& item = document.selection[i];
        if (item.kind != KindPlane || !hasBrush(document, item.entityIndex, item.brushIndex)) continue;
        const int32_t planeCount = document.entities[item.entityIndex].brushes[item.brushIndex].planeCount;
        if (planeCount <= 0) continue;
        item.planeIndex += step;
        if (step < 0 && item.planeIndex < 0) item.planeIndex = planeCount - 1;
        if (step > 0 && item.planeIndex > planeCount - 1) item.planeIndex = 0;
    }
}

// Offers the items of the index nearest first: the unbounded ones, then the leaves in the order of the least
// distance their boxes allow, until that least distance is beyond the best found.
template <typename Offer>
void searchIndex(const BoundsIndex& index, Search& search, bool someShifted, Offer&& offer) {
    for (int32_t item : index.unbounded) offer(item);
    if (index.nodes.empty()) return;
    using Entry = std::pair<double, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const double rootLeast = search.leastSquared(index.nodes[0].box, someShifted);
    if (rootLeast <= search.reach) open.emplace(rootLeast, 0);
    while (!open.empty()) {
        const auto [least, n] = open.top();
        open.pop();
        if (least > search.reach) break;
        const BoundsNode& node = index.nodes[static_cast<std::size_t>(n)];
        if (node.count > 0) {
            for (int32_t i = node.first; i < node.first + node.count; ++i)
                offer(index.leafItems[static_cast<std::size_t>(i)]);
            continue;
        }
        for (int32_t child = node.first; child <= node.first + 1; ++child) {
            const double childLeast =
                search.leastSquared(index.nodes[static_cast<std::size_t>(child)].box, someShifted);
            if (childLeast <= search.reach) open.emplace(childLeast, child);
        }
    }
}

}  // namespace

SelectionItem pickEntityOrBrushByScan(const MapDocument& document, const View& view, int32_t mx, int32_t my) {
    Search search(view, mx, my);
    SelectionItem result = defaultSelectionItem;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const Entity& entity = document.entities[e];
        for (int32_t b = 0; b < entity.brushCount; ++b) {
            const Vec3 mins = entity.brushes[b].mins;
            if (search.offerAt(mins, false)) result = makeItem(KindBrush, e, b);
        }
        if (search.offerAt(entity.origin, entity.brushCount > 0)) result = makeItem(KindEntity, e);
    }
    if (!search.found()) result.kind = KindNone;
    return result;
}

SelectionItem pickEntityOrBrush(const MapDocument& document, const View& view, int32_t mx, int32_t my) {
    const BoundsIndex& index = currentBoundsIndex(document);
    Search search(view, mx, my);
    search.gathering = true;
    searchIndex(index, search, true, [&](int32_t item) {
        const int32_t e = index.itemEntity[static_cast<std::size_t>(item)];
        const int32_t b = index.itemBrush[static_cast<std::size_t>(item)];
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        if (b >= 0)
            search.gather(entity.brushes[static_cast<std::size_t>(b)].mins, false, false, ScanOrder{e, b, 0},
                          makeItem(KindBrush, e, b));
        else
            search.gather(entity.origin, entity.brushCount > 0, false, ScanOrder{e, INT32_MAX, 0},
                          makeItem(KindEntity, e));
    });
    return search.settle();
}

void toggleEntityOrBrush(MapDocument& document, const View& view, int32_t mx, int32_t my) {
    const SelectionItem hit = pickEntityOrBrush(document, view, mx, my);
    if (hit.kind == KindNone) return;
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const SelectionItem& item = document.selection[i];
        const bool same = item.kind == hit.kind && item.entityIndex == hit.entityIndex &&
                          (hit.kind == KindEntity || item.brushIndex == hit.brushIndex);
        if (same) {
            // The last item takes the freed place; the order of the rest is not kept.
            removeElement(document.selection, document.selectionCount, i);
            return;
        }
    }
    const int32_t i = appendSelectionItem(document);
    document.selection[i] = makeItem(hit.kind, hit.entityIndex, hit.brushIndex);
}

SelectionItem pickPlaneByScan(const MapDocument& document, const View& view, int32_t mx, int32_t my) {
    const int32_t focus = focusIndex(document, KindBrush, KindPlane);
    const int32_t focusEntity = focus >= 0 ? document.selection[focus].entityIndex : -1;
    const int32_t focusBrush = focus >= 0 ? document.selection[focus].brushIndex : -1;
    Search search(view, mx, my);
    SelectionItem result = defaultSelectionItem;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const Entity& entity = document.entities[e];
        for (int32_t b = 0; b < entity.brushCount; ++b) {
            const Brush& brush = entity.brushes[b];
            // A face of the focus brush wins a tie at the best distance, never a farther one, so its brush is
            // passed by on the same terms.
            if (search.passesBy(brush.centerMins, brush.centerMaxs)) continue;
            const bool focusBrushFace = focus >= 0 && e == focusEntity && b == focusBrush;
            for (int32_t p = 0; p < brush.planeCount; ++p) {
                if (search.offerAt(faceCenter(brush, brush.planes[p]), false, focusBrushFace))
                    result = makeItem(KindPlane, e, b, p);
            }
        }
    }
    if (!search.found()) result.kind = KindNone;
    return result;
}

SelectionItem pickPlane(const MapDocument& document, const View& view, int32_t mx, int32_t my) {
    const int32_t focus = focusIndex(document, KindBrush, KindPlane);
    const int32_t focusEntity = focus >= 0 ? document.selection[focus].entityIndex : -1;
    const int32_t focusBrush = focus >= 0 ? document.selection[focus].brushIndex : -1;
    const BoundsIndex& index = currentBoundsIndex(document);
    Search search(view, mx, my);
    search.gathering = true;
    searchIndex(index, search, false, [&](int32_t item) {
        const int32_t e = index.itemEntity[static_cast<std::size_t>(item)];
        const int32_t b = index.itemBrush[static_cast<std::size_t>(item)];
        if (b < 0) return;
        const Brush& brush = document.entities[static_cast<std::size_t>(e)].brushes[static_cast<std::size_t>(b)];
        if (search.passesBy(brush.centerMins, brush.centerMaxs)) return;
        const bool focusBrushFace = focus >= 0 && e == focusEntity && b == focusBrush;
        for (int32_t p = 0; p < brush.planeCount; ++p)
            search.gather(faceCenter(brush, brush.planes[p]), false, focusBrushFace, ScanOrder{e, b, p},
                          makeItem(KindPlane, e, b, p));
    });
    return search.settle();
}

void selectPlane(MapDocument& document, const View& view, int32_t mx, int32_t my) {
    const SelectionItem hit = pickPlane(document, view, mx, my);
    if (hit.kind == KindNone) return;
    replaceSelection(document, hit);
}

SelectionItem pickPlanePoint(const MapDocument& document, const View& view, int32_t mx, int32_t my) {
    SelectionItem result = defaultSelectionItem;
    SelectionItem focus;
    if (!planeFocus(document, focus)) return result;
    const Brush& brush = document.entities[focus.entityIndex].brushes[focus.brushIndex];
    const Plane& plane = brush.planes[focus.planeIndex];
    const Vec3 center = faceCenter(brush, plane);
    Search search(view, mx, my);
    for (int32_t k = 0; k < 3; ++k)
        if (search.offer(plane.points[k], center, false))
            result = makeItem(KindPoint, focus.entityIndex, focus.brushIndex, focus.planeIndex, k);
    if (!search.found()) result.kind = KindNone;
    return result;
}

void selectPlanePoint(MapDocument& document, const View& view, int32_t mx, int32_t my) {
    SelectionItem hit = pickPlanePoint(document, view, mx, my);
    if (hit.kind == KindNone) return;
    if (document.selectionCount > 0) {
        const SelectionItem& first = document.selection[0];
        if (first.kind == KindPoint && first.entityIndex == hit.entityIndex &&
            first.brushIndex == hit.brushIndex && first.planeIndex == hit.planeIndex &&
            first.pointIndex == hit.pointIndex) {
            // Picking the selected point again goes back to its face.
            hit.kind = KindPlane;
            hit.pointIndex = 0;
        }
    }
    replaceSelection(document, hit);
}

bool snapPlaneToVertex(MapDocument& document, const View& view, int32_t mx, int32_t my) {
    SelectionItem focus;
    if (!planeFocus(document, focus)) return true;
    const Brush& brush = document.entities[focus.entityIndex].brushes[focus.brushIndex];
    const Plane& plane = brush.planes[focus.planeIndex];
    const std::span<const Vec3> polygon = polygonOf(brush, plane);
    const Vec3 center = centerOf(plane, polygon);
    Search search(view, mx, my);
    int32_t corner = -1;
    for (std::size_t i = 0; i < polygon.size(); ++i)
        if (search.offer(polygon[i], center, false)) corner = static_cast<int32_t>(i);
    if (corner < 0) return true;
    const Vec3 normal = axisNormalOf(plane);
    return setPlaneFromNormal(document, focus.entityIndex, focus.brushIndex, focus.planeIndex, normal.x, normal.y,
                       normal.z, corner);
}

void previousPlane(MapDocument& document) { stepPlanes(document, -1); }

void nextPlane(MapDocument& document) { stepPlanes(document, +1); }

int32_t selectionKind(const MapDocument& document) {
    if (document.selectionCount == 0) return KindNone;
    const int32_t kind = document.selection[0].kind;
    for (int32_t i = 1; i < document.selectionCount; ++i)
        if (document.selection[i].kind != kind) return KindNone;
    return kind;
}

}  // namespace zd
