#pragma once

// A spatial index over the document's figures: the box around everything a paint draws for each entity (its
// square and configured box) and each brush (its edges, its corner cross and its face centres), held in a
// tree of boxes so that a paint or a pick reads only what lies in or near the view. It is derived data kept
// beside the records, never in them; the writers of the document note what they change, and the next reader
// brings the index up to date (view/scene_index.h): a noted brush or entity is measured again and its
// branch of the tree refitted, while a change to the tables (a brush or entity added or removed) has the
// whole index built again. Items are numbered in the document's order: an entity, then its brushes.

#include <cstdint>
#include <vector>

#include "document/vec3.h"

namespace zd {

struct MapDocument;

struct BoundsBox {
    Vec3 low;
    Vec3 high;
};

// A leaf holds the items leafItems[first, first + count); an inner node (count 0) has the children first and
// first + 1.
struct BoundsNode {
    BoundsBox box;
    int32_t first = 0;
    int32_t count = 0;
    int32_t parent = -1;
};

struct BoundsIndex {
    // False until built, and whenever a change to the tables asks for a new build.
    bool built = false;
    // The entity table the index was built over; another one (a new map, an entity added or removed) is a
    // change of the tables even where no writer noted it.
    const void* entityTable = nullptr;
    std::size_t entityTableSize = 0;
    // What the entity boxes were measured against: the configuration's table of boxes.
    const void* boxTable = nullptr;
    std::size_t boxTableSize = 0;

    std::vector<int32_t> entityStart;  // the item of entity e; its brushes follow it; one more for the end
    std::vector<int32_t> itemEntity;
    std::vector<int32_t> itemBrush;  // -1 for the entity's own item
    std::vector<BoundsBox> itemBox;
    std::vector<int32_t> itemLeaf;  // -1 for an item in `unbounded`
    // The pen of each entity's class, from its pairs (view/scene_render.h), so that a paint of many entities
    // does not read their pairs again.
    std::vector<int32_t> entityColour;
    std::vector<int32_t> leafItems;
    std::vector<BoundsNode> nodes;  // nodes[0] is the root when there is any item with a finite box
    // Items whose box holds a coordinate that is not a finite number: every paint and pick takes them.
    std::vector<int32_t> unbounded;

    // Items noted since the last refresh, each once.
    std::vector<int32_t> pending;
    std::vector<uint8_t> isPending;
};

// What the writers call after changing a record. A brush or entity index the built index does not know (a
// brush just appended) counts as a change of the tables.
void noteBrushChanged(MapDocument& document, int32_t entityIndex, int32_t brushIndex);
void noteEntityChanged(MapDocument& document, int32_t entityIndex);
// Brushes or entities were added, removed or renumbered.
void noteTablesChanged(MapDocument& document);

}  // namespace zd
