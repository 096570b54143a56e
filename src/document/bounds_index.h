#pragma once

// A spatial index over the document's figures: the box around everything a paint draws for each entity (its
// square and configured box) and each brush (its edges, its corner cross and its face centres), held in a
// tree of boxes so that a paint or a pick reads only what lies in or near the view. It is derived data kept
// beside the records, never in them; the writers of the document note what they change, and the next reader
// brings the index up to date (view/scene_index.h): a noted brush or entity is measured again and refitted in
// its leaf, or taken out and put into the leaf that suits its new box; an added figure is put into a leaf
// (splitting a leaf that grows too large) and a removed one taken out, so an edit costs what it changes. The
// whole index is built again only when the tree has degraded by a measured amount, or on a change nobody
// noted. Each figure has a slot that keeps its number while others come and go; the document's order (an
// entity, then its brushes), in which a paint draws, is kept beside the slots.
//
// The index also keeps, for entities with many brushes, a tree over their brushes' minimum corners, so that
// the entity refresh after a move finds an entity's corner in time of what moved (brushCornerMinimum).

#include <cstdint>
#include <vector>

#include "document/vec3.h"

namespace zd {

struct MapDocument;

struct BoundsBox {
    Vec3 low;
    Vec3 high;
};

// A leaf holds the slots leafItems[first, first + count) of a block of `capacity`; an inner node (count 0)
// has the children first and first + 1. A leaf is never empty.
struct BoundsNode {
    BoundsBox box;
    int32_t first = 0;
    int32_t count = 0;
    int32_t parent = -1;
    int32_t capacity = 0;
};

// itemLeaf of a slot in the unbounded list, and of one not placed yet (just added, or free).
constexpr int32_t kUnboundedItem = -1;
constexpr int32_t kUnplacedItem = -2;

// The first corner found of an entity's brushes, in their order, per axis, as a tree of halves: a brush's
// change updates its leaf and the nodes above it.
struct CornerTree {
    int32_t count = 0;  // the brushes covered, the leaves [width, width + count)
    int32_t width = 0;  // a power of two; node n combines 2n and 2n + 1
    std::vector<Vec3> nodes;
};

struct BoundsIndex {
    // False until built, and whenever a change nobody can follow asks for a new build.
    bool built = false;
    // How many whole builds this index has had: what tests and benchmarks read to tell a build from an update.
    uint64_t builds = 0;
    // The entity table the index follows; another one (a new map, an entity added without a note) is a change
    // nobody noted.
    const void* entityTable = nullptr;
    std::size_t entityTableSize = 0;
    // What the entity boxes were measured against: the configuration's table of boxes.
    const void* boxTable = nullptr;
    std::size_t boxTableSize = 0;

    // The slot of each entity's own figure, then of each of its brushes.
    std::vector<std::vector<int32_t>> entitySlots;
    // Where each entity's own figure stands in the document's order (its brushes follow it), with room left
    // after them for some more; one more for the end. Counted again from entitySlots when orderStale (an
    // entity outgrew its room).
    std::vector<int32_t> entityStart;
    bool orderStale = false;
    // The slot at each place, -1 where an entity's room is not taken: what a paint reads its marks back by.
    std::vector<int32_t> placeSlot;
    // The pen of each entity's class, from its pairs (view/scene_render.h), so that a paint of many entities
    // does not read their pairs again.
    std::vector<int32_t> entityColour;

    // Per slot: the entity (-1 for a free slot) and brush (-1 for the entity's own figure) it stands for.
    std::vector<int32_t> itemEntity;
    std::vector<int32_t> itemBrush;
    std::vector<BoundsBox> itemBox;
    std::vector<int32_t> itemLeaf;  // the leaf, kUnboundedItem or kUnplacedItem
    std::vector<int32_t> itemPlace;  // its place in the document's order (-1 for a free slot)
    std::vector<int32_t> freeSlots;

    std::vector<int32_t> leafItems;
    // Beside each entry of leafItems, that slot's place in the order: what a paint marks, read in the leaf's
    // order.
    std::vector<int32_t> leafPlaces;
    std::vector<BoundsNode> nodes;  // nodes[0] is the root when there is any slot with a finite box
    // Slots whose box holds a coordinate that is not a finite number: every paint and pick takes them.
    std::vector<int32_t> unbounded;
    // Pairs of nodes and blocks of leaf slots given up by a merge or a split, taken again before new ones.
    std::vector<int32_t> freeNodePairs;
    std::vector<int32_t> freeBlocks;

    // What says the tree has degraded: the summed surface of its node boxes, which the walks' cost follows,
    // against what the last build gave; leaf slots and nodes given up; the deepest leaf a split made; and
    // the changes since the build, so that a rebuild waits for enough of them to pay for it.
    double treeArea = 0.0;
    double builtArea = 0.0;
    int64_t deadLeafSlots = 0;
    int32_t deepestLeaf = 0;
    int64_t changesSinceBuild = 0;
    int64_t slotsAtBuild = 0;

    // Slots noted since the last refresh, each once.
    std::vector<int32_t> pending;
    std::vector<uint8_t> isPending;

    // Per entity, the tree over its brushes' corners once one was needed; an empty one otherwise.
    std::vector<CornerTree> cornerTrees;
    // Set by the first build of the index (the document is being shown): only then are corner trees made, so
    // that a load, which refreshes every entity once on many threads, makes none.
    bool keepCornerTrees = false;
};

// What the writers call after changing a record. A brush or entity the index does not follow yet is taken
// up by the counts' notes below.
void noteBrushChanged(MapDocument& document, int32_t entityIndex, int32_t brushIndex);
void noteEntityChanged(MapDocument& document, int32_t entityIndex);
// The entity's brush table grew or shrank at its end (an append, a removal that moved the last brush into
// the freed slot, an undo): the index takes up or gives up the slots at the end.
void noteBrushCountChanged(MapDocument& document, int32_t entityIndex);
// The entity table grew or shrank at its end; the same for entities and all their brushes.
void noteEntityCountChanged(MapDocument& document);
// Every record of the entity changed (another entity moved into its slot).
void noteWholeEntityChanged(MapDocument& document, int32_t entityIndex);
// Anything else: the index is built whole at its next use.
void noteTablesChanged(MapDocument& document);

// The tree's own operations, for the reader that measures the boxes (view/scene_index.cpp).
// The tree over every slot with a finite box placed (itemLeaf 0 marks a slot for it), split at the median of
// the centres; resets what measures degradation.
void buildBoundsTree(BoundsIndex& index);
// Puts a slot whose itemBox is set into the leaf whose box grows least by it, splitting a full leaf.
void insertIntoTree(BoundsIndex& index, int32_t slot);
// Takes a slot out of its leaf or the unbounded list; it is then unplaced.
void detachSlot(BoundsIndex& index, int32_t slot);
// The leaf's box from its items, and every box above it from its children.
void refitLeaf(BoundsIndex& index, int32_t leaf);
// Whether the tree has degraded enough that a whole build pays.
bool treeDegraded(const BoundsIndex& index);
// The document's order counted again from the slots when it is stale.
void countOrder(BoundsIndex& index);
// Marks a slot for the next refresh.
void notePendingSlot(BoundsIndex& index, int32_t slot);

// The least of the entity's brushes' minimum corners per axis, each starting at `start` and taken only where
// a brush's is smaller, in the brushes' order, as a walk over them gives it; through the entity's corner
// tree where one is kept, so that after a move it costs the depth of the tree.
Vec3 brushCornerMinimum(const MapDocument& document, int32_t entityIndex, double start);

}  // namespace zd
