#include "view/scene_index.h"

#include <algorithm>
#include <cstring>

#include "config/configuration.h"
#include "view/scene_render.h"

namespace zd {
namespace {

// Few enough items that a leaf is read whole, enough that the tree stays a small part of the document.
constexpr int32_t kLeafItems = 8;
// A brush's cross and an entity's square reach this far from their corner or origin.
constexpr double kMarkerReach = 8.0;

template <typename Table>
int32_t usableCount(int32_t count, const Table& table) {
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(std::min<std::size_t>(table.size(), INT32_MAX)));
}

struct Gather {
    BoundsBox box{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
    // x - x is 0 for a finite x and NaN otherwise, and a NaN stays in the sum.
    double check = 0.0;

    void add(Vec3 p) {
        check += (p.x - p.x) + (p.y - p.y) + (p.z - p.z);
        box.low = Vec3{std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
        box.high = Vec3{std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
    }
    void addReach(Vec3 p, double reach) {
        add(p);
        add(Vec3{p.x - reach, p.y - reach, p.z - reach});
        add(Vec3{p.x + reach, p.y + reach, p.z + reach});
    }
    bool finite() const { return check == 0.0; }
};

BoundsBox unite(const BoundsBox& a, const BoundsBox& b) {
    return BoundsBox{Vec3{std::min(a.low.x, b.low.x), std::min(a.low.y, b.low.y), std::min(a.low.z, b.low.z)},
                     Vec3{std::max(a.high.x, b.high.x), std::max(a.high.y, b.high.y), std::max(a.high.z, b.high.z)}};
}

bool holds(const BoundsBox& outer, const BoundsBox& inner) {
    return outer.low.x <= inner.low.x && outer.low.y <= inner.low.y && outer.low.z <= inner.low.z &&
           outer.high.x >= inner.high.x && outer.high.y >= inner.high.y && outer.high.z >= inner.high.z;
}

bool sameBox(const BoundsBox& a, const BoundsBox& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double axisOf(Vec3 p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The tree over the items with finite boxes: each node's items split at the median of their centres along
// the longest side of the box around those centres.
void buildTree(BoundsIndex& index) {
    std::vector<int32_t>& items = index.leafItems;
    items.clear();
    for (std::size_t i = 0; i < index.itemBox.size(); ++i)
        if (index.itemLeaf[i] == 0) items.push_back(static_cast<int32_t>(i));
    index.nodes.clear();
    if (items.empty()) return;
    std::vector<Vec3> centre(index.itemBox.size());
    for (int32_t item : items) {
        const BoundsBox& box = index.itemBox[static_cast<std::size_t>(item)];
        centre[static_cast<std::size_t>(item)] = Vec3{(box.low.x + box.high.x) * 0.5, (box.low.y + box.high.y) * 0.5,
                                                      (box.low.z + box.high.z) * 0.5};
    }
    struct Work {
        int32_t node;
        int32_t begin;
        int32_t end;
    };
    std::vector<Work> work;
    index.nodes.push_back(BoundsNode{});
    work.push_back(Work{0, 0, static_cast<int32_t>(items.size())});
    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        BoundsBox box = index.itemBox[static_cast<std::size_t>(items[static_cast<std::size_t>(w.begin)])];
        BoundsBox centres{centre[static_cast<std::size_t>(items[static_cast<std::size_t>(w.begin)])],
                          centre[static_cast<std::size_t>(items[static_cast<std::size_t>(w.begin)])]};
        for (int32_t i = w.begin; i < w.end; ++i) {
            const auto item = static_cast<std::size_t>(items[static_cast<std::size_t>(i)]);
            box = unite(box, index.itemBox[item]);
            centres = unite(centres, BoundsBox{centre[item], centre[item]});
        }
        index.nodes[static_cast<std::size_t>(w.node)].box = box;
        if (w.end - w.begin <= kLeafItems) {
            BoundsNode& leaf = index.nodes[static_cast<std::size_t>(w.node)];
            leaf.first = w.begin;
            leaf.count = w.end - w.begin;
            for (int32_t i = w.begin; i < w.end; ++i)
                index.itemLeaf[static_cast<std::size_t>(items[static_cast<std::size_t>(i)])] = w.node;
            continue;
        }
        const Vec3 extent = centres.high - centres.low;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
        const int32_t middle = w.begin + (w.end - w.begin) / 2;
        std::nth_element(items.begin() + w.begin, items.begin() + middle, items.begin() + w.end,
                         [&](int32_t a, int32_t b) {
                             return axisOf(centre[static_cast<std::size_t>(a)], axis) <
                                    axisOf(centre[static_cast<std::size_t>(b)], axis);
                         });
        const auto left = static_cast<int32_t>(index.nodes.size());
        index.nodes.push_back(BoundsNode{{}, 0, 0, w.node});
        index.nodes.push_back(BoundsNode{{}, 0, 0, w.node});
        index.nodes[static_cast<std::size_t>(w.node)].first = left;
        index.nodes[static_cast<std::size_t>(w.node)].count = 0;
        work.push_back(Work{left + 1, middle, w.end});
        work.push_back(Work{left, w.begin, middle});
    }
}

void stampTables(BoundsIndex& index, const MapDocument& document) {
    index.entityTable = document.entities.data();
    index.entityTableSize = document.entities.size();
    index.boxTable = configuration.entityBoxes.data();
    index.boxTableSize = configuration.entityBoxes.size();
}

bool tablesMoved(const BoundsIndex& index, const MapDocument& document) {
    return index.entityTable != document.entities.data() || index.entityTableSize != document.entities.size() ||
           index.boxTable != configuration.entityBoxes.data() || index.boxTableSize != configuration.entityBoxes.size();
}

BoundsIndex build(const MapDocument& document) {
    BoundsIndex index;
    const int32_t entities = usableCount(document.entityCount, document.entities);
    index.entityStart.reserve(static_cast<std::size_t>(entities) + 1);
    int32_t items = 0;
    for (int32_t e = 0; e < entities; ++e) {
        index.entityStart.push_back(items);
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        items += 1 + usableCount(entity.brushCount, entity.brushes);
    }
    index.entityStart.push_back(items);
    const auto count = static_cast<std::size_t>(items);
    index.itemEntity.resize(count);
    index.itemBrush.resize(count);
    index.itemBox.resize(count);
    // 0 marks an item for the tree until buildTree names its leaf; -1 one in the unbounded list.
    index.itemLeaf.assign(count, 0);
    index.isPending.assign(count, 0);
    index.entityColour.resize(static_cast<std::size_t>(entities));
    for (int32_t e = 0; e < entities; ++e) {
        index.entityColour[static_cast<std::size_t>(e)] = entityClassColor(document.entities[static_cast<std::size_t>(e)]);
        const auto start = static_cast<std::size_t>(index.entityStart[static_cast<std::size_t>(e)]);
        const auto end = static_cast<std::size_t>(index.entityStart[static_cast<std::size_t>(e) + 1]);
        for (std::size_t item = start; item < end; ++item) {
            const int32_t brush = static_cast<int32_t>(item - start) - 1;
            index.itemEntity[item] = e;
            index.itemBrush[item] = brush;
            if (!measureItemBox(document, e, brush, index.itemBox[item])) {
                index.itemLeaf[item] = -1;
                index.unbounded.push_back(static_cast<int32_t>(item));
            }
        }
    }
    buildTree(index);
    stampTables(index, document);
    index.built = true;
    return index;
}

// The leaf's box from its items, and every box above it from its children.
void refit(BoundsIndex& index, int32_t leaf) {
    BoundsNode& node = index.nodes[static_cast<std::size_t>(leaf)];
    BoundsBox box = index.itemBox[static_cast<std::size_t>(index.leafItems[static_cast<std::size_t>(node.first)])];
    for (int32_t i = node.first + 1; i < node.first + node.count; ++i)
        box = unite(box, index.itemBox[static_cast<std::size_t>(index.leafItems[static_cast<std::size_t>(i)])]);
    node.box = box;
    for (int32_t up = node.parent; up >= 0; up = index.nodes[static_cast<std::size_t>(up)].parent) {
        BoundsNode& inner = index.nodes[static_cast<std::size_t>(up)];
        inner.box = unite(index.nodes[static_cast<std::size_t>(inner.first)].box,
                          index.nodes[static_cast<std::size_t>(inner.first) + 1].box);
    }
}

// Measures the noted items again; false when one of them can no longer be kept in place (its record is gone
// or its box is no longer finite, or it was not), which asks for a new build.
bool refreshNoted(BoundsIndex& index, const MapDocument& document) {
    for (int32_t item : index.pending) {
        const auto slot = static_cast<std::size_t>(item);
        index.isPending[slot] = 0;
        const int32_t e = index.itemEntity[slot];
        const int32_t b = index.itemBrush[slot];
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        if (b >= usableCount(entity.brushCount, entity.brushes) || index.itemLeaf[slot] < 0) return false;
        if (b < 0) index.entityColour[static_cast<std::size_t>(e)] = entityClassColor(entity);
        BoundsBox box;
        if (!measureItemBox(document, e, b, box)) return false;
        index.itemBox[slot] = box;
        refit(index, index.itemLeaf[slot]);
    }
    index.pending.clear();
    return true;
}

}  // namespace

bool measureItemBox(const MapDocument& document, int32_t entity, int32_t brush, BoundsBox& box) {
    const Entity& owner = document.entities[static_cast<std::size_t>(entity)];
    Gather gather;
    if (brush < 0) {
        gather.addReach(owner.origin, kMarkerReach);
        const int32_t boxIndex = owner.entityBoxIndex;
        if (boxIndex >= 0 && boxIndex < usableCount(configuration.entityBoxCount, configuration.entityBoxes)) {
            const EntityBox& model = configuration.entityBoxes[static_cast<std::size_t>(boxIndex)];
            const int32_t edges = usableCount(model.edgeCount, model.edges);
            // Each end moved by the origin as the paint moves it.
            for (int32_t i = 0; i < edges; ++i) {
                gather.add(model.edges[static_cast<std::size_t>(i)].start + owner.origin);
                gather.add(model.edges[static_cast<std::size_t>(i)].end + owner.origin);
            }
        }
    } else {
        const Brush& record = owner.brushes[static_cast<std::size_t>(brush)];
        gather.addReach(record.mins, kMarkerReach);
        const int32_t edges = usableCount(record.edgeCount, record.edges);
        for (int32_t i = 0; i < edges; ++i) {
            Vec3 start, end;
            if (!edgePoints(record, record.edges[static_cast<std::size_t>(i)], start, end)) continue;
            gather.add(start);
            gather.add(end);
        }
        // The face centres a pick offers; the box around them holds every plane's, counted or not.
        if (record.planeCount > 0 && !record.planes.empty()) {
            gather.add(record.centerMins);
            gather.add(record.centerMaxs);
        }
    }
    box = gather.box;
    return gather.finite();
}

const BoundsIndex& currentBoundsIndex(const MapDocument& document) {
    BoundsIndex& index = document.boundsIndex;
    if (!index.built || tablesMoved(index, document) || !refreshNoted(index, document)) index = build(document);
    return index;
}

BoundsIndex freshBoundsIndex(const MapDocument& document) { return build(document); }

bool boundsIndexMatchesDocument(const MapDocument& document) {
    const BoundsIndex& kept = currentBoundsIndex(document);
    const BoundsIndex fresh = build(document);
    if (kept.entityStart != fresh.entityStart || kept.itemEntity != fresh.itemEntity ||
        kept.entityColour != fresh.entityColour ||
        kept.itemBrush != fresh.itemBrush || kept.itemBox.size() != fresh.itemBox.size())
        return false;
    for (std::size_t i = 0; i < kept.itemBox.size(); ++i) {
        if ((kept.itemLeaf[i] < 0) != (fresh.itemLeaf[i] < 0)) return false;
        if (!sameBox(kept.itemBox[i], fresh.itemBox[i])) return false;
    }
    // Every item with a finite box in one leaf, which names it back; every box holding what lies below it.
    std::vector<int32_t> seen(kept.itemBox.size(), 0);
    for (std::size_t n = 0; n < kept.nodes.size(); ++n) {
        const BoundsNode& node = kept.nodes[n];
        if (node.count > 0) {
            for (int32_t i = node.first; i < node.first + node.count; ++i) {
                const auto item = static_cast<std::size_t>(kept.leafItems[static_cast<std::size_t>(i)]);
                if (kept.itemLeaf[item] != static_cast<int32_t>(n) || !holds(node.box, kept.itemBox[item]))
                    return false;
                ++seen[item];
            }
        } else {
            for (int32_t child = node.first; child <= node.first + 1; ++child)
                if (kept.nodes[static_cast<std::size_t>(child)].parent != static_cast<int32_t>(n) ||
                    !holds(node.box, kept.nodes[static_cast<std::size_t>(child)].box))
                    return false;
        }
    }
    for (int32_t item : kept.unbounded) seen[static_cast<std::size_t>(item)] += 1;
    return std::all_of(seen.begin(), seen.end(), [](int32_t times) { return times == 1; });
}

ScreenRange screenRangeOf(ViewProjector& projector, const View& view, const BoundsBox& box) {
    ScreenRange range;
    // The view axes are the map axes reordered and negated, so the corners map to corners exactly.
    const Vec3 a = projector.toViewAxes(box.low);
    const Vec3 b = projector.toViewAxes(box.high);
    const Vec3 low{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const Vec3 high{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    const Vec3 eye = projector.eye();
    // Nothing at or beyond the eye's depth shows in any projection.
    if (!(eye.z > low.z)) {
        range.visible = false;
        return range;
    }
    const bool reachesEye = !(eye.z > high.z);
    double lowX = HUGE_VAL, highX = -HUGE_VAL, lowY = HUGE_VAL, highY = -HUGE_VAL;
    auto take = [&](double sx, double sy) {
        lowX = std::min(lowX, sx);
        highX = std::max(highX, sx);
        lowY = std::min(lowY, sy);
        highY = std::max(highY, sy);
    };
    switch (view.projection) {
        case 1:
        case 2: {
            // Screen x follows the view-axis x and the depth linearly, so its extremes over the depths in
            // front of the eye lie at the box's corners, the eye's depth standing in for a far side beyond it.
            const double nearest = reachesEye ? eye.z : high.z;
            for (const double w : {low.z, nearest})
                for (const Vec3& corner : {Vec3{low.x, low.y, w}, Vec3{high.x, high.y, w}}) {
                    if (view.projection == 1) {
                        take((corner.x - eye.x) * view.scale, (corner.y - eye.y) * view.scale);
                    } else {
                        const double slantX = view.obliqueX * corner.z - eye.z;
                        const double slantY = view.obliqueY * corner.z - eye.z;
                        take((slantX - eye.x + corner.x) * view.scale, (slantY - eye.y + corner.y) * view.scale);
                    }
                }
            break;
        }
        case 3:
        case 4: {
            if (!reachesEye) {
                // A coordinate is the offset from the eye's axis over a divisor that follows the depth
                // monotonically, so over a box in front of the eye its extremes lie at the corners.
                for (const double w : {low.z, high.z})
                    for (const Vec3& corner : {Vec3{low.x, low.y, w}, Vec3{high.x, high.y, w}}) {
                        double sx = 0.0, sy = 0.0;
                        if (!projector.project(corner, sx, sy)) return range;
                        take(sx, sy);
                    }
                break;
            }
            // Up to the eye's depth the divisor falls toward zero (or, for an exponential base below 1, rises
            // toward the inverse of the scale), so a side of the box wholly off the eye's axis bounds its
            // coordinate from that side alone, by its offset over the largest divisor.
            if (!(view.scale > 0.0)) return range;
            const double farthest = view.projection == 3
                                        ? (low.z - eye.z) / view.scale * (-1.0 / 256.0)
                                        : std::max(std::pow(view.perspectiveBase, eye.z - low.z) / view.scale,
                                                   1.0 / view.scale);
            if (!(farthest > 0.0)) return range;
            double bounds[2][2] = {{-HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, HUGE_VAL}};
            const double lows[2] = {low.x - eye.x, low.y - eye.y};
            const double highs[2] = {high.x - eye.x, high.y - eye.y};
            for (int k = 0; k < 2; ++k) {
                if (lows[k] > 0.0) bounds[k][0] = lows[k] / farthest;
                if (highs[k] < 0.0) bounds[k][1] = highs[k] / farthest;
            }
            lowX = bounds[0][0];
            highX = bounds[0][1];
            lowY = bounds[1][0];
            highY = bounds[1][1];
            break;
        }
        default:
            // No point of another kind is visible.
            range.visible = false;
            return range;
    }
    // Widened by a pixel and a little more, for the rounding of points between the corners; a bound that is
    // not a number bounds nothing.
    auto lower = [](double value) { return std::isnan(value) ? -HUGE_VAL : value - (1.0 + std::abs(value) * 1e-9); };
    auto upper = [](double value) { return std::isnan(value) ? HUGE_VAL : value + (1.0 + std::abs(value) * 1e-9); };
    range.lowX = lower(lowX);
    range.highX = upper(highX);
    range.lowY = lower(lowY);
    range.highY = upper(highY);
    return range;
}

}  // namespace zd
