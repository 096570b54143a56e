#include "view/scene_index.h"

#include <algorithm>
#include <cstring>

#include "config/configuration.h"
#include "document/parallel_work.h"
#include "view/scene_render.h"

namespace zd {
namespace {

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

// A fresh build numbers the slots in the document's order. What the old index kept beside the figures (the
// corner trees, the count of builds) goes on.
void build(BoundsIndex& index, const MapDocument& document) {
    BoundsIndex fresh;
    const int32_t entities = usableCount(document.entityCount, document.entities);
    fresh.entitySlots.resize(static_cast<std::size_t>(entities));
    int32_t items = 0;
    for (int32_t e = 0; e < entities; ++e) {
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        std::vector<int32_t>& slots = fresh.entitySlots[static_cast<std::size_t>(e)];
        slots.resize(static_cast<std::size_t>(1 + usableCount(entity.brushCount, entity.brushes)));
        for (int32_t& slot : slots) slot = items++;
    }
    const auto count = static_cast<std::size_t>(items);
    fresh.itemEntity.resize(count);
    fresh.itemBrush.resize(count);
    fresh.itemBox.resize(count);
    // 0 marks a slot for the tree until the build names its leaf.
    fresh.itemLeaf.assign(count, 0);
    fresh.itemPlace.assign(count, -1);
    fresh.isPending.assign(count, 0);
    fresh.entityColour.resize(static_cast<std::size_t>(entities));
    // A fresh build numbers each entity's slots one after the other, its own first: where each begins.
    std::vector<int32_t> firstSlot(static_cast<std::size_t>(entities) + 1, items);
    for (int32_t e = 0; e < entities; ++e) {
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        fresh.entityColour[static_cast<std::size_t>(e)] = entityClassColor(entity);
        firstSlot[static_cast<std::size_t>(e)] = fresh.entitySlots[static_cast<std::size_t>(e)].front();
    }
    // Measuring reads every edge of the map, so it is shared among the cores: each slot writes only its own
    // records. The pieces are slots, not entities, as the world entity may hold most of the brushes.
    parallelFor(items, 4096, usableCores(), [&](int32_t begin, int32_t end) {
        const auto after = std::upper_bound(firstSlot.begin(), firstSlot.end(), begin);
        auto e = static_cast<int32_t>(after - firstSlot.begin()) - 1;
        for (int32_t item = begin; item < end; ++item) {
            while (item >= firstSlot[static_cast<std::size_t>(e) + 1]) ++e;
            const auto slot = static_cast<std::size_t>(item);
            const int32_t brush = item - firstSlot[static_cast<std::size_t>(e)] - 1;
            fresh.itemEntity[slot] = e;
            fresh.itemBrush[slot] = brush;
            if (!measureItemBox(document, e, brush, fresh.itemBox[slot])) fresh.itemLeaf[slot] = kUnboundedItem;
        }
    });
    for (int32_t item = 0; item < items; ++item)
        if (fresh.itemLeaf[static_cast<std::size_t>(item)] == kUnboundedItem) fresh.unbounded.push_back(item);
    buildBoundsTree(fresh);
    fresh.orderStale = true;
    countOrder(fresh);
    stampTables(fresh, document);
    fresh.built = true;
    fresh.keepCornerTrees = true;
    fresh.builds = index.builds + 1;
    fresh.cornerTrees = std::move(index.cornerTrees);
    index = std::move(fresh);
}

// Measures the noted slots again and puts each where its box now belongs: refitted in its leaf when the leaf
// still holds it, otherwise taken out and put into the tree afresh (or the unbounded list). False, asking for
// a new build, when the tree has degraded, or when a noted figure is no longer in the document (a change
// nobody noted: `lost`).
bool refreshNoted(BoundsIndex& index, const MapDocument& document, bool& lost) {
    const int32_t entities = usableCount(document.entityCount, document.entities);
    for (int32_t slot : index.pending) {
        const auto s = static_cast<std::size_t>(slot);
        index.isPending[s] = 0;
        const int32_t e = index.itemEntity[s];
        if (e < 0) continue;
        const int32_t b = index.itemBrush[s];
        lost = e >= entities;
        if (lost) return false;
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        lost = b >= usableCount(entity.brushCount, entity.brushes);
        if (lost) return false;
        if (b < 0) index.entityColour[static_cast<std::size_t>(e)] = entityClassColor(entity);
        BoundsBox box;
        const bool finite = measureItemBox(document, e, b, box);
        const int32_t leaf = index.itemLeaf[s];
        if (finite && leaf >= 0 && holds(index.nodes[static_cast<std::size_t>(leaf)].box, box)) {
            index.itemBox[s] = box;
            refitLeaf(index, leaf);
            continue;
        }
        if (!finite && leaf == kUnboundedItem) {
            index.itemBox[s] = box;
            continue;
        }
        detachSlot(index, slot);
        index.itemBox[s] = box;
        if (finite) {
            insertIntoTree(index, slot);
            // Many figures added in one place deepen the tree a split at a time; a build then pays.
            if (treeDegraded(index)) return false;
        } else {
            index.itemLeaf[s] = kUnboundedItem;
            index.unbounded.push_back(slot);
        }
    }
    index.pending.clear();
    return !treeDegraded(index);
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
    bool lost = false;
    if (!index.built || tablesMoved(index, document) || !refreshNoted(index, document, lost)) {
        // After a change nobody noted, the corner trees may not hold the brushes' corners either.
        if (lost || !index.built || tablesMoved(index, document)) index.cornerTrees.clear();
        build(index, document);
    }
    countOrder(index);
    return index;
}

BoundsIndex freshBoundsIndex(const MapDocument& document) {
    BoundsIndex index;
    build(index, document);
    return index;
}

bool boundsIndexMatchesDocument(const MapDocument& document) {
    const BoundsIndex& kept = currentBoundsIndex(document);
    const BoundsIndex fresh = freshBoundsIndex(document);
    if (kept.entityColour != fresh.entityColour || kept.entitySlots.size() != fresh.entitySlots.size() ||
        kept.entityStart.size() != kept.entitySlots.size() + 1 || kept.orderStale)
        return false;
    // Each entity's places in the order, in the entities' order, with room for its figures, each of which
    // stands at its place, where nothing else does.
    if (kept.placeSlot.size() != static_cast<std::size_t>(kept.entityStart.back())) return false;
    std::size_t taken = 0;
    for (std::size_t e = 0; e < kept.entitySlots.size(); ++e) {
        if (kept.entityStart[e] < 0 ||
            int64_t{kept.entityStart[e]} + static_cast<int64_t>(kept.entitySlots[e].size()) > kept.entityStart[e + 1])
            return false;
        for (std::size_t k = 0; k < kept.entitySlots[e].size(); ++k) {
            const int32_t slot = kept.entitySlots[e][k];
            const int32_t place = kept.entityStart[e] + static_cast<int32_t>(k);
            if (kept.itemPlace[static_cast<std::size_t>(slot)] != place ||
                kept.placeSlot[static_cast<std::size_t>(place)] != slot)
                return false;
        }
        taken += kept.entitySlots[e].size();
    }
    if (static_cast<std::size_t>(std::count_if(kept.placeSlot.begin(), kept.placeSlot.end(),
                                               [](int32_t slot) { return slot >= 0; })) != taken)
        return false;
    // Every figure's slot names it back and has the box and the boundedness a fresh build gives it.
    std::vector<int32_t> seen(kept.itemBox.size(), 0);
    for (std::size_t e = 0; e < kept.entitySlots.size(); ++e) {
        if (kept.entitySlots[e].size() != fresh.entitySlots[e].size()) return false;
        for (std::size_t k = 0; k < kept.entitySlots[e].size(); ++k) {
            const auto slot = static_cast<std::size_t>(kept.entitySlots[e][k]);
            const auto other = static_cast<std::size_t>(fresh.entitySlots[e][k]);
            if (slot >= kept.itemBox.size() || seen[slot] != 0) return false;
            seen[slot] = 1;
            if (kept.itemEntity[slot] != static_cast<int32_t>(e) || kept.itemBrush[slot] != static_cast<int32_t>(k) - 1)
                return false;
            if ((kept.itemLeaf[slot] == kUnboundedItem) != (fresh.itemLeaf[other] == kUnboundedItem)) return false;
            if (kept.itemLeaf[slot] == kUnplacedItem || !sameBox(kept.itemBox[slot], fresh.itemBox[other])) return false;
        }
    }
    for (int32_t slot : kept.freeSlots) {
        const auto s = static_cast<std::size_t>(slot);
        if (seen[s] != 0 || kept.itemEntity[s] != -1 || kept.itemLeaf[s] != kUnplacedItem) return false;
        seen[s] = 2;
    }
    if (std::any_of(seen.begin(), seen.end(), [](int32_t mark) { return mark == 0; })) return false;
    // The tree, walked from its root: each figure's slot in one leaf that names it back, each box exactly the
    // union of what lies below it, each child naming its parent.
    std::vector<int32_t> placed(kept.itemBox.size(), 0);
    if (!kept.nodes.empty()) {
        std::vector<int32_t> walk = {0};
        if (kept.nodes[0].parent != -1) return false;
        while (!walk.empty()) {
            const auto n = static_cast<std::size_t>(walk.back());
            walk.pop_back();
            const BoundsNode& node = kept.nodes[n];
            if (node.count > 0) {
                if (node.count > node.capacity) return false;
                BoundsBox box = kept.itemBox[static_cast<std::size_t>(kept.leafItems[static_cast<std::size_t>(node.first)])];
                for (int32_t i = node.first; i < node.first + node.count; ++i) {
                    const auto slot = static_cast<std::size_t>(kept.leafItems[static_cast<std::size_t>(i)]);
                    if (kept.itemLeaf[slot] != static_cast<int32_t>(n) || seen[slot] != 1 ||
                        kept.leafPlaces[static_cast<std::size_t>(i)] != kept.itemPlace[slot])
                        return false;
                    box = unite(box, kept.itemBox[slot]);
                    ++placed[slot];
                }
                if (!sameBox(box, node.box)) return false;
                continue;
            }
            const BoundsNode& left = kept.nodes[static_cast<std::size_t>(node.first)];
            const BoundsNode& right = kept.nodes[static_cast<std::size_t>(node.first) + 1];
            if (left.parent != static_cast<int32_t>(n) || right.parent != static_cast<int32_t>(n) ||
                !sameBox(node.box, unite(left.box, right.box)))
                return false;
            walk.push_back(node.first);
            walk.push_back(node.first + 1);
        }
    }
    for (int32_t slot : kept.unbounded) {
        if (kept.itemLeaf[static_cast<std::size_t>(slot)] != kUnboundedItem) return false;
        ++placed[static_cast<std::size_t>(slot)];
    }
    for (std::size_t slot = 0; slot < placed.size(); ++slot)
        if (placed[slot] != (seen[slot] == 1 ? 1 : 0)) return false;
    // Each kept corner tree gives what a walk over the entity's brushes gives.
    for (std::size_t e = 0; e < kept.cornerTrees.size(); ++e) {
        const CornerTree& tree = kept.cornerTrees[e];
        if (tree.width == 0) continue;
        const Entity& entity = document.entities[e];
        if (static_cast<std::size_t>(tree.count) != entity.brushes.size()) return false;
        Vec3 least{HUGE_VAL, HUGE_VAL, HUGE_VAL};
        for (const Brush& brush : entity.brushes) {
            if (brush.mins.x < least.x) least.x = brush.mins.x;
            if (brush.mins.y < least.y) least.y = brush.mins.y;
            if (brush.mins.z < least.z) least.z = brush.mins.z;
        }
        if (std::memcmp(&least, &tree.nodes[1], sizeof least) != 0) return false;
    }
    return true;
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
    range.allVisible = !reachesEye;
    return range;
}

BoxReach reachOfBox(ViewProjector& projector, const View& view, const BoundsBox& box, const SurfaceArea& surface) {
    const ScreenRange range = screenRangeOf(projector, view, box);
    if (!range.visible) return BoxReach::None;
    // Truncation is monotonic, so the device pixels of the range's ends bound those of every point within it.
    const double left = surface.originX + std::trunc(range.lowX);
    const double right = surface.originX + std::trunc(range.highX);
    const double top = surface.originY - std::trunc(range.highY);
    const double bottom = surface.originY - std::trunc(range.lowY);
    if (right < 0.0 || left >= surface.width || bottom < 0.0 || top >= surface.height) return BoxReach::None;
    const bool within = left >= 0.0 && right < surface.width && top >= 0.0 && bottom < surface.height;
    return range.allVisible && within ? BoxReach::All : BoxReach::Some;
}

}  // namespace zd
