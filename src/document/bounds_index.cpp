/*
 * Keeps a tree of bounding boxes over a map's entities and brushes in step with edits, so that a
 * small change need not rebuild it. Each entity and each brush has a numbered slot; the note
 * functions add or free slots as table lengths change and queue the ones to be measured again. A
 * slot's box must be in itemBox before insertIntoTree or buildBoundsTree places it, and detachSlot
 * takes it out again. Beside the tree, the slots are numbered in document order by countOrder,
 * with gaps for growth, and large entities get a separate tree for the least corner of their
 * brushes.
 */
#include "document/bounds_index.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "document/document.h"

namespace zd {
namespace {

// The build gives a leaf this many slots at most; an added one may fill it up to kLeafCapacity, and one more
// splits it.
constexpr int32_t kBuildLeafItems = 8;
// Also the size of a reusable block in leafItems. giveUpBlock tells a block from a packed leaf of
// the build by this capacity alone, so it must stay above kBuildLeafItems.
constexpr int32_t kLeafCapacity = 16;
// Splits may deepen the tree where figures are added in one place; a walk's stack (view/scene_index.h)
// holds up to twice this, and a build halves it again.
constexpr int32_t kDeepestLeaf = 56;
// An entity with fewer brushes finds its corner by walking them, which costs about what a tree's update does.
constexpr std::size_t kCornerTreeBrushes = 64;

// The count stored in the document is held to what its table really has: 12 with a table of 10
// gives 10, and -1 gives 0.
int32_t usable(int32_t count, std::size_t size) {
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(std::min<std::size_t>(size, INT32_MAX)));
}

// The places an entity of that many figures takes in the order: a fifth more, so that additions seldom count
// the order again.
int32_t spanFor(std::size_t figures) { return static_cast<int32_t>(figures + figures / 5 + 1); }

// Both boxes must be real ones: there is no neutral empty box here, so callers start from a first
// member and unite the rest into it.
BoundsBox unite(const BoundsBox& a, const BoundsBox& b) {
    return BoundsBox{Vec3{std::min(a.low.x, b.low.x), std::min(a.low.y, b.low.y), std::min(a.low.z, b.low.z)},
                     Vec3{std::max(a.high.x, b.high.x), std::max(a.high.y, b.high.y), std::max(a.high.z, b.high.z)}};
}

// Comparing bytes lets a box that holds a not-a-number equal its own copy, so a refit still stops
// there. 0.0 and -0.0 count as different, which costs only some extra refitting.
bool sameBox(const BoundsBox& a, const BoundsBox& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The surface of a box, capped so that sums of boxes from a map with enormous coordinates stay finite.
double areaOf(const BoundsBox& box) {
    const Vec3 d = box.high - box.low;
    // A box of 2 by 3 by 4 gives 2 * (6 + 12 + 8) = 52.
    const double area = 2.0 * (d.x * d.y + d.y * d.z + d.z * d.x);
    // Infinite and not-a-number results both become the cap. Without it, insertIntoTree could
    // subtract infinity from infinity, and its cost comparisons would mean nothing.
    return std::isfinite(area) ? std::min(area, 1e30) : 1e30;
}

double axisOf(Vec3 p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

Vec3 centreOf(const BoundsBox& box) {
    return Vec3{(box.low.x + box.high.x) * 0.5, (box.low.y + box.high.y) * 0.5, (box.low.z + box.high.z) * 0.5};
}

// The reference holds only until nodes grows, so it has to be fetched again after newNodePair.
BoundsNode& nodeAt(BoundsIndex& index, int32_t n) { return index.nodes[static_cast<std::size_t>(n)]; }

// A leaf's entry and, beside it, the slot's place in the order (counted again with the order when stale).
void setLeafEntry(BoundsIndex& index, int32_t i, int32_t slot) {
    // The place is copied from itemPlace at this moment, so a slot should have its place before it
    // enters a leaf, unless the order is stale and will be counted again anyway.
    index.leafItems[static_cast<std::size_t>(i)] = slot;
    index.leafPlaces[static_cast<std::size_t>(i)] = index.itemPlace[static_cast<std::size_t>(slot)];
}

// Changes to a node's box after a build go through here, because treeArea is kept as a running sum
// that treeDegraded compares with the area at the build.
void setNodeBox(BoundsIndex& index, int32_t n, const BoundsBox& box) {
    BoundsNode& node = nodeAt(index, n);
    index.treeArea += areaOf(box) - areaOf(node.box);
    node.box = box;
}

// The leaf must hold at least one slot, since the first entry is read without a check.
BoundsBox leafBox(const BoundsIndex& index, const BoundsNode& leaf) {
    BoundsBox box = index.itemBox[static_cast<std::size_t>(index.leafItems[static_cast<std::size_t>(leaf.first)])];
    for (int32_t i = leaf.first + 1; i < leaf.first + leaf.count; ++i)
        box = unite(box, index.itemBox[static_cast<std::size_t>(index.leafItems[static_cast<std::size_t>(i)])]);
    return box;
}

// Every box from `from` up to the root united again from its children, stopping where one comes out as it was.
void refitAbove(BoundsIndex& index, int32_t from) {
    for (int32_t up = from; up >= 0; up = nodeAt(index, up).parent) {
        const BoundsNode& inner = nodeAt(index, up);
        const BoundsBox box = unite(nodeAt(index, inner.first).box, nodeAt(index, inner.first + 1).box);
        // The boxes further up were united from this one, so when it is unchanged they are too.
        if (sameBox(box, inner.box)) return;
        setNodeBox(index, up, box);
    }
}

int32_t newBlock(BoundsIndex& index) {
    // A block given up earlier is used first. Its old entries are still in it, which does no harm,
    // as a leaf reads only its first count entries.
    if (!index.freeBlocks.empty()) {
        const int32_t first = index.freeBlocks.back();
        index.freeBlocks.pop_back();
        return first;
    }
    const auto first = static_cast<int32_t>(index.leafItems.size());
    // Growing may move the table, so leaves refer to their blocks by position and not by pointer.
    index.leafItems.resize(index.leafItems.size() + kLeafCapacity, -1);
    index.leafPlaces.resize(index.leafItems.size(), -1);
    return first;
}

void giveUpBlock(BoundsIndex& index, const BoundsNode& leaf) {
    // Packed leaves of the build hold 8 slots at most and cannot serve as blocks of 16. Their room
    // is only counted as dead, and is won back by the next build.
    if (leaf.capacity == kLeafCapacity)
        index.freeBlocks.push_back(leaf.first);
    else
        index.deadLeafSlots += leaf.capacity;
}

// Two children sit side by side, so an inner node stores only the first and the second is first +
// 1. Pairs are therefore taken and given back whole.
int32_t newNodePair(BoundsIndex& index) {
    if (!index.freeNodePairs.empty()) {
        const int32_t first = index.freeNodePairs.back();
        index.freeNodePairs.pop_back();
        return first;
    }
    const auto first = static_cast<int32_t>(index.nodes.size());
    index.nodes.emplace_back();
    index.nodes.emplace_back();
    return first;
}

void giveUpNodePair(BoundsIndex& index, int32_t first) {
    const BoundsBox none{};
    // Back to the box a fresh node starts with, so that treeArea loses the pair's surface now and
    // setNodeBox subtracts the right amount when the pair is used again.
    setNodeBox(index, first, none);
    setNodeBox(index, first + 1, none);
    index.freeNodePairs.push_back(first);
}

// The leaf must have room, and its box is left as it was: the caller refits it afterwards.
void placeInLeaf(BoundsIndex& index, int32_t leaf, int32_t slot) {
    BoundsNode& node = nodeAt(index, leaf);
    setLeafEntry(index, node.first + node.count, slot);
    ++node.count;
    index.itemLeaf[static_cast<std::size_t>(slot)] = leaf;
}

// A full leaf and one more slot become two leaves, parted at the median of their centres along the longest
// side of the box around those centres, as a build parts them.
void splitLeaf(BoundsIndex& index, int32_t leaf, int32_t slot, int32_t depth) {
    int32_t items[kLeafCapacity + 1];
    // A copy, because newNodePair may move the nodes and the entry itself is about to become an
    // inner node.
    const BoundsNode old = nodeAt(index, leaf);
    for (int32_t i = 0; i < old.count; ++i) items[i] = index.leafItems[static_cast<std::size_t>(old.first + i)];
    items[old.count] = slot;
    const int32_t size = old.count + 1;
    BoundsBox centres{centreOf(index.itemBox[static_cast<std::size_t>(items[0])]),
                      centreOf(index.itemBox[static_cast<std::size_t>(items[0])])};
    for (int32_t i = 1; i < size; ++i) {
        const Vec3 c = centreOf(index.itemBox[static_cast<std::size_t>(items[i])]);
        centres = unite(centres, BoundsBox{c, c});
    }
    const Vec3 extent = centres.high - centres.low;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    // With 17 slots this is 8, giving leaves of 8 and 9. The parting is by count, so even slots
    // that share one centre fill both sides and neither leaf is empty.
    const int32_t middle = size / 2;
    std::nth_element(items, items + middle, items + size, [&](int32_t a, int32_t b) {
        return axisOf(centreOf(index.itemBox[static_cast<std::size_t>(a)]), axis) <
               axisOf(centreOf(index.itemBox[static_cast<std::size_t>(b)]), axis);
    });
    // The slots are already in the local array, so the old block can go first and the first child
    // takes it straight back when it was a full-sized one.
    giveUpBlock(index, old);
    const int32_t pair = newNodePair(index);
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t child = pair + k;
        const int32_t first = newBlock(index);
        BoundsNode& node = nodeAt(index, child);
        node.first = first;
        node.count = 0;
        node.capacity = kLeafCapacity;
        node.parent = leaf;
        for (int32_t i = k == 0 ? 0 : middle; i < (k == 0 ? middle : size); ++i) placeInLeaf(index, child, items[i]);
        setNodeBox(index, child, leafBox(index, nodeAt(index, child)));
    }
    BoundsNode& inner = nodeAt(index, leaf);
    // The node keeps its number and turns from leaf into inner node, so its parent needs no
    // change. A count of 0 is what marks it as inner.
    inner.first = pair;
    inner.count = 0;
    inner.capacity = 0;
    // This depth only rises between builds; removing leaves does not lower it, so it is an upper
    // bound.
    index.deepestLeaf = std::max(index.deepestLeaf, depth + 1);
    const BoundsBox box = unite(nodeAt(index, pair).box, nodeAt(index, pair + 1).box);
    setNodeBox(index, leaf, box);
    // The node's own box was just set, so the refit starts one level up. For the root the parent
    // is negative and nothing is done.
    refitAbove(index, nodeAt(index, leaf).parent);
}

// A leaf left empty goes, and its sibling takes its parent's place.
void dropEmptyLeaf(BoundsIndex& index, int32_t leaf) {
    const BoundsNode gone = nodeAt(index, leaf);
    giveUpBlock(index, gone);
    // The last slot of the whole tree is gone. The free lists point into the tables being cleared,
    // so they have to be cleared with them.
    if (gone.parent < 0) {
        index.nodes.clear();
        index.leafItems.clear();
        index.leafPlaces.clear();
        index.freeNodePairs.clear();
        index.freeBlocks.clear();
        index.treeArea = 0.0;
        return;
    }
    const int32_t parent = gone.parent;
    const int32_t pair = nodeAt(index, parent).first;
    const int32_t sibling = leaf == pair ? pair + 1 : pair;
    const BoundsNode kept = nodeAt(index, sibling);
    BoundsNode& taken = nodeAt(index, parent);
    // The sibling's contents move into the parent's node number. If node 5 has children 8 and 9
    // and leaf 8 empties, node 5 becomes what 9 was, and the pair 8 and 9 is free.
    taken.first = kept.first;
    taken.count = kept.count;
    taken.capacity = kept.capacity;
    setNodeBox(index, parent, kept.box);
    // Whatever pointed at the sibling must now point at the parent: the slots of a leaf through
    // itemLeaf, or the two children of an inner node through their parent field.
    if (kept.count > 0) {
        for (int32_t i = kept.first; i < kept.first + kept.count; ++i)
            index.itemLeaf[static_cast<std::size_t>(index.leafItems[static_cast<std::size_t>(i)])] = parent;
    } else {
        nodeAt(index, kept.first).parent = parent;
        nodeAt(index, kept.first + 1).parent = parent;
    }
    giveUpNodePair(index, pair);
    refitAbove(index, nodeAt(index, parent).parent);
}

// A brush of -1 stands for the entity itself. The slot comes back unplaced and queued, with no box
// measured yet, and the caller still has to give it a place in the order.
int32_t allocateSlot(BoundsIndex& index, int32_t entity, int32_t brush) {
    int32_t slot;
    if (!index.freeSlots.empty()) {
        slot = index.freeSlots.back();
        index.freeSlots.pop_back();
    } else {
        slot = static_cast<int32_t>(index.itemBox.size());
        index.itemEntity.push_back(-1);
        index.itemBrush.push_back(-1);
        index.itemBox.emplace_back();
        index.itemLeaf.push_back(kUnplacedItem);
        index.itemPlace.push_back(-1);
        index.isPending.push_back(0);
    }
    const auto s = static_cast<std::size_t>(slot);
    index.itemEntity[s] = entity;
    index.itemBrush[s] = brush;
    index.itemLeaf[s] = kUnplacedItem;
    // A reused slot may still be queued from its former use; notePendingSlot then keeps the single
    // entry.
    notePendingSlot(index, slot);
    return slot;
}

// The slot takes its place in the order, when the entity's room holds it; otherwise the order is counted again.
void takePlace(BoundsIndex& index, int32_t slot) {
    if (index.orderStale) return;
    const auto s = static_cast<std::size_t>(slot);
    const auto e = static_cast<std::size_t>(index.itemEntity[s]);
    // The entity itself takes the first place and brush b the place b + 1 after it. With a start
    // of 20 and 5 figures the room is 7 and ends at 27: brush 5 gets place 26, while brush 6 would
    // need 27 and makes the order stale.
    const int64_t place = int64_t{index.entityStart[e]} + 1 + index.itemBrush[s];
    if (place >= index.entityStart[e + 1]) {
        index.orderStale = true;
        return;
    }
    index.itemPlace[s] = static_cast<int32_t>(place);
    index.placeSlot[static_cast<std::size_t>(place)] = slot;
}

void freeSlot(BoundsIndex& index, int32_t slot) {
    const auto s = static_cast<std::size_t>(slot);
    // Done before itemPlace is reset, which is the only way to find the entry. In a stale order
    // the place may no longer match placeSlot, so that table is left alone.
    if (!index.orderStale && index.itemPlace[s] >= 0) index.placeSlot[static_cast<std::size_t>(index.itemPlace[s])] = -1;
    index.itemPlace[s] = -1;
    detachSlot(index, slot);
    index.itemEntity[static_cast<std::size_t>(slot)] = -1;
    index.itemBrush[static_cast<std::size_t>(slot)] = -1;
    index.freeSlots.push_back(slot);
}

// The entity's slots follow its brush table's length.
void followBrushCount(BoundsIndex& index, const MapDocument& document, int32_t e) {
    // Entry 0 is the entity and entry b + 1 is brush b.
    std::vector<int32_t>& slots = index.entitySlots[static_cast<std::size_t>(e)];
    const Entity& entity = document.entities[static_cast<std::size_t>(e)];
    const auto target = static_cast<std::size_t>(usable(entity.brushCount, entity.brushes.size())) + 1;
    if (slots.size() == target) return;
    // Slots go from the end, whichever brush was removed, so entry b + 1 still means brush b.
    // Brushes that moved down to a new index need their slots queued by the caller.
    while (slots.size() > target) {
        freeSlot(index, slots.back());
        slots.pop_back();
    }
    // The entity's room in the order holds some more figures; only one that outgrows it has the order
    // counted again.
    while (slots.size() < target) {
        slots.push_back(allocateSlot(index, e, static_cast<int32_t>(slots.size()) - 1));
        takePlace(index, slots.back());
    }
}

bool follows(const BoundsIndex& index, int32_t e) {
    return index.built && e >= 0 && static_cast<std::size_t>(e) < index.entitySlots.size();
}

Vec3 cornerOf(const Brush& brush) {
    // A coordinate that is not a number is never less than the least so far, as +infinity is not.
    auto take = [](double v) { return std::isnan(v) ? HUGE_VAL : v; };
    return Vec3{take(brush.mins.x), take(brush.mins.y), take(brush.mins.z)};
}

// The earlier wins a tie, as a walk that takes only a smaller value keeps the first.
double firstLeast(double earlier, double later) { return later < earlier ? later : earlier; }

// Each axis is taken separately, so the result may mix coordinates of different brushes.
Vec3 firstLeast(Vec3 earlier, Vec3 later) {
    return Vec3{firstLeast(earlier.x, later.x), firstLeast(earlier.y, later.y), firstLeast(earlier.z, later.z)};
}

void setCornerLeaf(CornerTree& tree, int32_t brush, Vec3 corner) {
    // The tree lies in one array with its root at 1 and the children of n at 2n and 2n + 1; the
    // leaves start at width. With a width of 8, brush 3 is node 11, and nodes 5, 2 and 1 are
    // worked out again.
    auto n = static_cast<std::size_t>(tree.width + brush);
    tree.nodes[n] = corner;
    for (n /= 2; n >= 1; n /= 2) tree.nodes[n] = firstLeast(tree.nodes[2 * n], tree.nodes[2 * n + 1]);
}

// A width of 0 means that no tree is kept. The pointer holds until cornerTrees is resized.
CornerTree* cornerTreeOf(BoundsIndex& index, int32_t e) {
    if (e < 0 || static_cast<std::size_t>(e) >= index.cornerTrees.size()) return nullptr;
    CornerTree& tree = index.cornerTrees[static_cast<std::size_t>(e)];
    return tree.width > 0 ? &tree : nullptr;
}

// The entity's corner tree follows its brush table's length; one that outgrows its width is dropped, to be
// made again at the next refresh.
void followCornerCount(BoundsIndex& index, const MapDocument& document, int32_t e) {
    CornerTree* tree = cornerTreeOf(index, e);
    if (tree == nullptr) return;
    const std::vector<Brush>& brushes = document.entities[static_cast<std::size_t>(e)].brushes;
    const auto count = static_cast<int32_t>(std::min<std::size_t>(brushes.size(), INT32_MAX));
    // A tree made for 100 brushes has a width of 128, so it can follow up to 128 brushes and is
    // dropped at 129.
    if (count > tree->width) {
        *tree = CornerTree{};
        return;
    }
    const Vec3 none{HUGE_VAL, HUGE_VAL, HUGE_VAL};
    // Brushes cut off the end become +infinity, which loses to any finite corner. Only the end of
    // the table is treated here; brushes that changed in place need their own note.
    for (int32_t b = count; b < tree->count; ++b) setCornerLeaf(*tree, b, none);
    for (int32_t b = tree->count; b < count; ++b) setCornerLeaf(*tree, b, cornerOf(brushes[static_cast<std::size_t>(b)]));
    tree->count = count;
}

bool knownEntity(const MapDocument& document, int32_t e) {
    return e >= 0 && static_cast<std::size_t>(e) < document.entities.size();
}

}  // namespace

void notePendingSlot(BoundsIndex& index, int32_t slot) {
    const auto s = static_cast<std::size_t>(slot);
    // The flag keeps a slot from being queued twice. Whoever empties the queue must clear the
    // flags too, or later changes to those slots would be ignored.
    if (index.isPending[s] != 0) return;
    index.isPending[s] = 1;
    index.pending.push_back(slot);
}

// Takes in exactly the slots whose itemLeaf is 0 on entry, so the caller marks them so beforehand;
// on return itemLeaf holds each one's leaf. leafPlaces is not written here: countOrder does that,
// and only while orderStale is set.
void buildBoundsTree(BoundsIndex& index) {
    std::vector<int32_t>& items = index.leafItems;
    items.clear();
    for (std::size_t i = 0; i < index.itemBox.size(); ++i)
        if (index.itemLeaf[i] == 0) items.push_back(static_cast<int32_t>(i));
    index.nodes.clear();
    index.freeNodePairs.clear();
    index.freeBlocks.clear();
    index.deadLeafSlots = 0;
    index.deepestLeaf = 0;
    index.changesSinceBuild = 0;
    index.slotsAtBuild = static_cast<int64_t>(index.itemBox.size() - index.freeSlots.size());
    index.treeArea = 0.0;
    index.builtArea = 0.0;
    if (items.empty()) return;
    // Indexed by slot and worked out once, as the sorting below asks for the same centres many
    // times.
    std::vector<Vec3> centre(index.itemBox.size());
    for (int32_t item : items) centre[static_cast<std::size_t>(item)] = centreOf(index.itemBox[static_cast<std::size_t>(item)]);
    struct Work {
        int32_t node;
        int32_t begin;
        int32_t end;
        int32_t depth;
    };
    std::vector<Work> work;
    index.nodes.push_back(BoundsNode{});
    work.push_back(Work{0, 0, static_cast<int32_t>(items.size()), 0});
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
        index.treeArea += areaOf(box);
        // With 20 slots the root parts into 10 and 10, and each of those into 5 and 5: four packed
        // leaves at depth 2.
        if (w.end - w.begin <= kBuildLeafItems) {
            BoundsNode& leaf = index.nodes[static_cast<std::size_t>(w.node)];
            leaf.first = w.begin;
            leaf.count = w.end - w.begin;
            leaf.capacity = leaf.count;
            index.deepestLeaf = std::max(index.deepestLeaf, w.depth);
            for (int32_t i = w.begin; i < w.end; ++i)
                index.itemLeaf[static_cast<std::size_t>(items[static_cast<std::size_t>(i)])] = w.node;
            continue;
        }
        const Vec3 extent = centres.high - centres.low;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
        const int32_t middle = w.begin + (w.end - w.begin) / 2;
        // Only the range of this node is rearranged, so each leaf ends up with a contiguous run of
        // leafItems and needs no list of its own.
        std::nth_element(items.begin() + w.begin, items.begin() + middle, items.begin() + w.end,
                         [&](int32_t a, int32_t b) {
                             return axisOf(centre[static_cast<std::size_t>(a)], axis) <
                                    axisOf(centre[static_cast<std::size_t>(b)], axis);
                         });
        const auto left = static_cast<int32_t>(index.nodes.size());
        index.nodes.push_back(BoundsNode{{}, 0, 0, w.node, 0});
        index.nodes.push_back(BoundsNode{{}, 0, 0, w.node, 0});
        // The node is looked up again by number, since the two push_back calls may have moved the
        // table.
        index.nodes[static_cast<std::size_t>(w.node)].first = left;
        index.nodes[static_cast<std::size_t>(w.node)].count = 0;
        work.push_back(Work{left + 1, middle, w.end, w.depth + 1});
        work.push_back(Work{left, w.begin, middle, w.depth + 1});
    }
    index.builtArea = index.treeArea;
    // Room for the splits of later additions, so that they seldom move the tables.
    index.nodes.reserve(index.nodes.size() + index.nodes.size() / 8 + 16);
    index.leafItems.reserve(index.leafItems.size() + index.leafItems.size() / 8 + 4 * kLeafCapacity);
    index.leafPlaces.reserve(index.leafItems.capacity());
}

// The slot must have its box set and must not be in the tree already.
void insertIntoTree(BoundsIndex& index, int32_t slot) {
    const BoundsBox box = index.itemBox[static_cast<std::size_t>(slot)];
    ++index.changesSinceBuild;
    if (index.nodes.empty()) {
        index.leafItems.clear();
        index.leafPlaces.clear();
        index.freeBlocks.clear();
        index.freeNodePairs.clear();
        index.nodes.push_back(BoundsNode{{}, 0, 0, -1, kLeafCapacity});
        index.nodes[0].first = newBlock(index);
        placeInLeaf(index, 0, slot);
        setNodeBox(index, 0, box);
        return;
    }
    // Down the child whose box grows least by it (by surface), the smaller after growing on a tie.
    int32_t n = 0;
    int32_t depth = 0;
    // A count of 0 means an inner node, which is why no leaf may stay in the tree empty: its first
    // would be read as a child.
    while (nodeAt(index, n).count == 0) {
        const int32_t a = nodeAt(index, n).first;
        const double grownA = areaOf(unite(nodeAt(index, a).box, box));
        const double grownB = areaOf(unite(nodeAt(index, a + 1).box, box));
        const double costA = grownA - areaOf(nodeAt(index, a).box);
        const double costB = grownB - areaOf(nodeAt(index, a + 1).box);
        // If one child grows from 52 to 60 and the other from 10 to 18, both cost 8, and the
        // second is taken because 18 is the smaller result.
        n = costA < costB || (costA == costB && grownA <= grownB) ? a : a + 1;
        ++depth;
    }
    BoundsNode& leaf = nodeAt(index, n);
    if (leaf.count == leaf.capacity && leaf.capacity < kLeafCapacity) {
        // A leaf of the build is packed; it moves to a block with room.
        const int32_t first = newBlock(index);
        BoundsNode& moved = nodeAt(index, n);
        for (int32_t i = 0; i < moved.count; ++i)
            setLeafEntry(index, first + i, index.leafItems[static_cast<std::size_t>(moved.first + i)]);
        index.deadLeafSlots += moved.capacity;
        moved.first = first;
        moved.capacity = kLeafCapacity;
    }
    // A packed leaf that was just moved has room now, so only a leaf with all 16 entries in use
    // goes on to the split.
    if (nodeAt(index, n).count < nodeAt(index, n).capacity) {
        placeInLeaf(index, n, slot);
        refitLeaf(index, n);
        return;
    }
    splitLeaf(index, n, slot, depth);
}

// Takes the slot out of the tree or the unbounded list but keeps its number, box and place in the
// order, so it can be inserted again after its box changes.
void detachSlot(BoundsIndex& index, int32_t slot) {
    const auto s = static_cast<std::size_t>(slot);
    const int32_t leaf = index.itemLeaf[s];
    index.itemLeaf[s] = kUnplacedItem;
    if (leaf == kUnplacedItem) return;
    if (leaf == kUnboundedItem) {
        const auto at = std::find(index.unbounded.begin(), index.unbounded.end(), slot);
        // The last entry fills the gap, so the unbounded list keeps no particular order.
        if (at != index.unbounded.end()) {
            *at = index.unbounded.back();
            index.unbounded.pop_back();
        }
        return;
    }
    ++index.changesSinceBuild;
    BoundsNode& node = nodeAt(index, leaf);
    for (int32_t i = node.first; i < node.first + node.count; ++i) {
        if (index.leafItems[static_cast<std::size_t>(i)] != slot) continue;
        // The last entry moves into the gap. If the slot is itself the last, it is written over
        // itself and then falls outside the count.
        setLeafEntry(index, i, index.leafItems[static_cast<std::size_t>(node.first + node.count - 1)]);
        --node.count;
        break;
    }
    if (node.count > 0)
        refitLeaf(index, leaf);
    else
        dropEmptyLeaf(index, leaf);
}

// Works for a box that grew and for one that shrank, but the leaf must not be empty.
void refitLeaf(BoundsIndex& index, int32_t leaf) {
    const BoundsBox box = leafBox(index, nodeAt(index, leaf));
    if (sameBox(box, nodeAt(index, leaf).box)) return;
    setNodeBox(index, leaf, box);
    refitAbove(index, nodeAt(index, leaf).parent);
}

bool treeDegraded(const BoundsIndex& index) {
    // Depth is checked before the waiting rule below, because the fixed stack of a walk depends on
    // it.
    if (index.deepestLeaf > kDeepestLeaf) return true;
    // A build costs about a walk over every slot, so it waits for changes in some proportion to them.
    if (index.changesSinceBuild * 4 < index.slotsAtBuild + 64) return false;
    const auto live = static_cast<int64_t>(index.itemBox.size() - index.freeSlots.size());
    // A rebuild pays once the boxes have half as much surface again as after the build, or when
    // abandoned packed leaves take more than half as many entries as there are slots in use.
    return index.treeArea > 1.5 * index.builtArea || index.deadLeafSlots > live / 2;
}

// Gives each entity a run of places with spare room at its end. Entities of 5 and 10 figures get
// runs of 7 and 13, so they start at 0 and 7 and the order ends at 20.
void countOrder(BoundsIndex& index) {
    if (!index.orderStale) return;
    // One entry more than there are entities, so that the end of entity e can be read as the start
    // of e + 1, even for the last.
    index.entityStart.resize(index.entitySlots.size() + 1);
    int64_t at = 0;
    for (std::size_t e = 0; e < index.entitySlots.size(); ++e) {
        index.entityStart[e] = static_cast<int32_t>(at);
        at += spanFor(index.entitySlots[e].size());
    }
    index.entityStart.back() = static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX));
    // Places in the spare room keep -1, meaning that no slot has them.
    index.placeSlot.assign(static_cast<std::size_t>(index.entityStart.back()), -1);
    for (std::size_t e = 0; e < index.entitySlots.size(); ++e) {
        const std::vector<int32_t>& slots = index.entitySlots[e];
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const int32_t place = index.entityStart[e] + static_cast<int32_t>(k);
            index.itemPlace[static_cast<std::size_t>(slots[k])] = place;
            index.placeSlot[static_cast<std::size_t>(place)] = slots[k];
        }
    }
    // Entries of blocks no leaf holds are written too; they are written again before a leaf takes the block.
    index.leafPlaces.resize(index.leafItems.size());
    for (std::size_t i = 0; i < index.leafItems.size(); ++i) {
        const int32_t slot = index.leafItems[i];
        // Unused entries of a block hold -1 and have no place to look up.
        index.leafPlaces[i] = slot >= 0 && static_cast<std::size_t>(slot) < index.itemPlace.size()
                                  ? index.itemPlace[static_cast<std::size_t>(slot)]
                                  : -1;
    }
    index.orderStale = false;
}

void noteBrushChanged(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    // Without a brush index there is no telling what changed, so everything is given up.
    if (brushIndex < 0) {
        noteTablesChanged(document);
        return;
    }
    BoundsIndex& index = document.boundsIndex;
    // Corner trees are kept even when the index is not built, so they are brought up to date
    // before the check that may return early.
    if (CornerTree* tree = cornerTreeOf(index, entityIndex)) {
        const std::vector<Brush>& brushes = document.entities[static_cast<std::size_t>(entityIndex)].brushes;
        if (static_cast<std::size_t>(brushIndex) < brushes.size() && brushIndex < tree->count)
            setCornerLeaf(*tree, brushIndex, cornerOf(brushes[static_cast<std::size_t>(brushIndex)]));
        else
            followCornerCount(index, document, entityIndex);
    }
    if (!follows(index, entityIndex) || !knownEntity(document, entityIndex)) return;
    followBrushCount(index, document, entityIndex);
    const std::vector<int32_t>& slots = index.entitySlots[static_cast<std::size_t>(entityIndex)];
    // A slot newly made by followBrushCount is queued already; for an existing one this is what
    // has its box measured again.
    if (static_cast<std::size_t>(brushIndex) + 1 < slots.size())
        notePendingSlot(index, slots[static_cast<std::size_t>(brushIndex) + 1]);
}

void noteEntityChanged(MapDocument& document, int32_t entityIndex) {
    BoundsIndex& index = document.boundsIndex;
    if (!follows(index, entityIndex) || !knownEntity(document, entityIndex)) return;
    followBrushCount(index, document, entityIndex);
    // Entry 0 is the entity's own slot, which followBrushCount leaves in place even with no
    // brushes.
    notePendingSlot(index, index.entitySlots[static_cast<std::size_t>(entityIndex)][0]);
}

void noteBrushCountChanged(MapDocument& document, int32_t entityIndex) {
    BoundsIndex& index = document.boundsIndex;
    if (!knownEntity(document, entityIndex)) return;
    // The corner tree goes by the length of the brush table itself, while the slots go by the
    // stored count held to that length.
    followCornerCount(index, document, entityIndex);
    if (follows(index, entityIndex)) followBrushCount(index, document, entityIndex);
}

void noteEntityCountChanged(MapDocument& document) {
    BoundsIndex& index = document.boundsIndex;
    const int32_t target = usable(document.entityCount, document.entities.size());
    // A corner tree left behind would otherwise be taken for that of a new entity given the same
    // index later.
    if (index.cornerTrees.size() > static_cast<std::size_t>(target))
        index.cornerTrees.resize(static_cast<std::size_t>(target));
    if (!index.built) return;
    while (index.entitySlots.size() > static_cast<std::size_t>(target)) {
        for (int32_t slot : index.entitySlots.back()) freeSlot(index, slot);
        index.entitySlots.pop_back();
        index.entityColour.pop_back();
        index.entityStart.pop_back();
        // The start just removed belonged to the end of the dropped entity, so the last one is now
        // where the remaining entities end.
        if (!index.orderStale) index.placeSlot.resize(static_cast<std::size_t>(index.entityStart.back()));
    }
    while (index.entitySlots.size() < static_cast<std::size_t>(target)) {
        // A new last entity takes its places after the last one's.
        const auto e = static_cast<int32_t>(index.entitySlots.size());
        const Entity& entity = document.entities[static_cast<std::size_t>(e)];
        const auto figures = static_cast<std::size_t>(usable(entity.brushCount, entity.brushes.size())) + 1;
        // The room is sized for all the entity's brushes at once, so the slots added below fit
        // without making the order stale.
        const int64_t end = int64_t{index.entityStart.back()} + spanFor(figures);
        if (end > INT32_MAX) index.orderStale = true;
        index.entityStart.push_back(static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)));
        if (!index.orderStale) index.placeSlot.resize(static_cast<std::size_t>(index.entityStart.back()), -1);
        index.entitySlots.push_back({allocateSlot(index, e, -1)});
        takePlace(index, index.entitySlots.back()[0]);
        index.entityColour.push_back(0);
        // The entity's own slot must be in the list first, as brush numbers are derived from the
        // list's length.
        followBrushCount(index, document, e);
    }
    index.entityTable = document.entities.data();
    index.entityTableSize = document.entities.size();
}

void noteWholeEntityChanged(MapDocument& document, int32_t entityIndex) {
    BoundsIndex& index = document.boundsIndex;
    // Any brush may have moved, so the corner tree is dropped and made again when
    // brushCornerMinimum next needs it.
    if (CornerTree* tree = cornerTreeOf(index, entityIndex)) *tree = CornerTree{};
    if (!follows(index, entityIndex) || !knownEntity(document, entityIndex)) return;
    followBrushCount(index, document, entityIndex);
    for (int32_t slot : index.entitySlots[static_cast<std::size_t>(entityIndex)]) notePendingSlot(index, slot);
}

void noteTablesChanged(MapDocument& document) {
    // From here on the notes about single entities leave the slots alone until the index is built
    // again.
    document.boundsIndex.built = false;
    document.boundsIndex.cornerTrees.clear();
}

// The result is the least of start and the brushes' mins on each axis, so start is also the answer
// for an entity without brushes. The index is filled even though the document is const, so calls
// on one document must not overlap.
Vec3 brushCornerMinimum(const MapDocument& document, int32_t entityIndex, double start) {
    const Entity& entity = document.entities[static_cast<std::size_t>(entityIndex)];
    BoundsIndex& index = document.boundsIndex;
    Vec3 least{start, start, start};
    // The last limit keeps width, a power of two, at 2^30 or less, so that width plus a brush
    // index still fits in 32 bits.
    if (entity.brushes.size() < kCornerTreeBrushes || !index.keepCornerTrees ||
        entity.brushes.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        for (const Brush& brush : entity.brushes) {
            // A coordinate that is not a number fails this comparison and is passed over, matching
            // what cornerOf does for the tree.
            if (brush.mins.x < least.x) least.x = brush.mins.x;
            if (brush.mins.y < least.y) least.y = brush.mins.y;
            if (brush.mins.z < least.z) least.z = brush.mins.z;
        }
        return least;
    }
    if (index.cornerTrees.size() <= static_cast<std::size_t>(entityIndex))
        index.cornerTrees.resize(document.entities.size());
    CornerTree& tree = index.cornerTrees[static_cast<std::size_t>(entityIndex)];
    const auto count = static_cast<int32_t>(entity.brushes.size());
    // Only a changed count is noticed here. A brush edited in place must have been reported
    // through a note function, or the old corner would be returned.
    if (tree.width == 0 || tree.count != count) {
        tree.count = count;
        tree.width = 1;
        while (tree.width < count) tree.width *= 2;
        // For 100 brushes the width is 128 and the array has 256 entries. The 28 unused leaves
        // stay at +infinity and so do not affect the minimum.
        tree.nodes.assign(2 * static_cast<std::size_t>(tree.width), Vec3{HUGE_VAL, HUGE_VAL, HUGE_VAL});
        for (int32_t b = 0; b < count; ++b)
            tree.nodes[static_cast<std::size_t>(tree.width + b)] = cornerOf(entity.brushes[static_cast<std::size_t>(b)]);
        // Counting down works out both children before their parent. Entry 0 is unused, and
        // stopping there also keeps the unsigned counter from wrapping.
        for (auto n = static_cast<std::size_t>(tree.width) - 1; n >= 1; --n)
            tree.nodes[n] = firstLeast(tree.nodes[2 * n], tree.nodes[2 * n + 1]);
    }
    return firstLeast(least, tree.nodes[1]);
}

}  // namespace zd
