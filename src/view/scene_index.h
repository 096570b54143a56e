#pragma once

// Reading the document's spatial index (document/bounds_index.h): bringing it up to date, measuring an item's
// box as a paint would draw it, the screen range a box can reach in a view, and the walk over the leaves
// a test on node boxes keeps.

#include <cmath>
#include <cstdint>
#include <vector>

#include "document/bounds_index.h"
#include "document/document.h"
#include "view/projection.h"

namespace zd {

// The index brought up to date: built whole when it is not built or its tables changed, otherwise with every
// noted item measured again and its branch refitted, so a drag costs what it moves.
const BoundsIndex& currentBoundsIndex(const MapDocument& document);

// The index as a fresh build gives it now, without touching the document's own: what tests compare the kept
// one with.
BoundsIndex freshBoundsIndex(const MapDocument& document);

// Whether the kept index, brought up to date, gives every item the box (and every entity the class pen) a
// fresh build gives it and has every
// item in exactly one place (a leaf or the unbounded list), each node's box holding its items' or children's.
bool boundsIndexMatchesDocument(const MapDocument& document);

// The box around everything a paint draws for an entity (brush -1: its square and configured box) or a
// brush (its edges and corner cross), and every handle a pick offers for it (origin, corner, face centres).
// False when a coordinate of it is not a finite number.
bool measureItemBox(const MapDocument& document, int32_t entity, int32_t brush, BoundsBox& box);

// The screen-plane coordinates (unclipped doubles, before truncation) that visible points of a map-axis box
// can project to, widened past the rounding of the arithmetic; a side without a bound is infinite.
// `visible` is false when no point of the box can show at all (it lies at or beyond the eye's depth), and
// `allVisible` true when every point can (it lies wholly before the eye's depth).
struct ScreenRange {
    bool visible = true;
    bool allVisible = false;
    double lowX = -HUGE_VAL;
    double highX = HUGE_VAL;
    double lowY = -HUGE_VAL;
    double highY = HUGE_VAL;
};
ScreenRange screenRangeOf(ViewProjector& projector, const View& view, const BoundsBox& box);

// The device pixels [0, width) x [0, height) a view is drawn on, its screen-plane origin at device pixel
// (originX, originY): device x = originX + trunc(x), device y = originY - trunc(y).
struct SurfaceArea {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What of a map-axis box can reach the surface: None when no line between visible points of it can light a
// pixel of it; All when every point of the box is visible and its screen range lies within the surface, so
// that every box inside it, whose range holds the projections of its own corners, reaches the surface too; Some
// otherwise. A walk need not test what lies inside a box that All reaches.
enum class BoxReach : uint8_t { None, Some, All };
BoxReach reachOfBox(ViewProjector& projector, const View& view, const BoundsBox& box, const SurfaceArea& surface);

// Marks, in a bit per place in the document's order, every slot in a leaf whose box, and every node's box
// on the way there, `reach` does not find None, and every unbounded slot. The bits are then read in that
// order.
template <typename Reach>
void markItems(const BoundsIndex& index, Reach&& reach, std::vector<uint64_t>& bits) {
    bits.assign((static_cast<std::size_t>(index.entityStart.empty() ? 0 : index.entityStart.back()) + 63) / 64, 0);
    auto mark = [&](int32_t place) {
        const auto at = static_cast<std::size_t>(place);
        bits[at >> 6] |= uint64_t{1} << (at & 63);
    };
    auto markLeaf = [&](const BoundsNode& leaf) {
        for (int32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
            mark(index.leafPlaces[static_cast<std::size_t>(i)]);
    };
    for (int32_t slot : index.unbounded) mark(index.itemPlace[static_cast<std::size_t>(slot)]);
    if (index.nodes.empty()) return;
    // A build halves every node's items and splits stop at a depth the index keeps below 64 (a deeper tree is
    // built again), so a walk holds at most two nodes a level.
    int32_t stack[160];
    int32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const BoundsNode& node = index.nodes[static_cast<std::size_t>(stack[--depth])];
        const BoxReach reached = reach(node.box);
        if (reached == BoxReach::None) continue;
        if (node.count > 0) {
            markLeaf(node);
            continue;
        }
        stack[depth++] = node.first + 1;
        stack[depth++] = node.first;
        if (reached == BoxReach::Some) continue;
        // Every leaf below is marked untested.
        const int32_t above = depth - 2;
        while (depth > above) {
            const BoundsNode& inner = index.nodes[static_cast<std::size_t>(stack[--depth])];
            if (inner.count > 0) {
                markLeaf(inner);
            } else {
                stack[depth++] = inner.first + 1;
                stack[depth++] = inner.first;
            }
        }
    }
}

// Calls visit(slot) for every set bit, in the document's order. The figures a view keeps in a large map lie
// far apart in the tables, and each read waits on the one before it (the place's slot, the slot's records, the
// document's record), so each is asked for some figures before it is needed: the slot as its bit is found, the
// slot's entity and brush kLookAhead figures later, then, kLookAhead figures before the visit, its box or its
// entity's pen and the first kAheadBytes of the record that ahead(slot) returns (null for none). The caller's
// part returns an address rather than asking for it, since a compiler may drop a call that only asks.
template <typename Ahead, typename Visit>
void forEachMarked(const BoundsIndex& index, const std::vector<uint64_t>& bits, Ahead&& ahead, Visit&& visit) {
    constexpr uint32_t kLookAhead = 8;
    constexpr uint32_t kRing = 4 * kLookAhead;  // a power of two above the three stages in flight
    constexpr std::size_t kAheadBytes = 32;
    // The place of a figure whose slot is not read yet, its slot after.
    int32_t ring[kRing];
    const int32_t* const placeSlot = index.placeSlot.data();
    // The stages of the figures found so far, the newest being `found`, of `total` (UINT32_MAX while unknown).
    auto advance = [&](uint32_t found, uint32_t total) {
        if (found >= kLookAhead && found - kLookAhead < total) {
            int32_t& entry = ring[(found - kLookAhead) % kRing];
            entry = placeSlot[static_cast<std::size_t>(entry)];
            __builtin_prefetch(index.itemEntity.data() + entry);
            __builtin_prefetch(index.itemBrush.data() + entry);
            __builtin_prefetch(index.itemLeaf.data() + entry);
        }
        if (found >= 2 * kLookAhead && found - 2 * kLookAhead < total) {
            const int32_t slot = ring[(found - 2 * kLookAhead) % kRing];
            const auto at = static_cast<std::size_t>(slot);
            const int32_t entity = index.itemEntity[at];
            if (index.itemBrush[at] >= 0) {
                const char* box = reinterpret_cast<const char*>(index.itemBox.data() + at);
                __builtin_prefetch(box);
                __builtin_prefetch(box + sizeof(BoundsBox) - 1);
            } else if (entity >= 0 && static_cast<std::size_t>(entity) < index.entityColour.size()) {
                __builtin_prefetch(index.entityColour.data() + entity);
            }
            if (const char* record = static_cast<const char*>(ahead(slot))) {
                __builtin_prefetch(record);
                __builtin_prefetch(record + kAheadBytes - 1);
            }
        }
        if (found >= 3 * kLookAhead && found - 3 * kLookAhead < total) visit(ring[(found - 3 * kLookAhead) % kRing]);
    };
    uint32_t found = 0;
    for (std::size_t word = 0; word < bits.size(); ++word) {
        uint64_t rest = bits[word];
        while (rest != 0) {
            const int bit = __builtin_ctzll(rest);
            rest &= rest - 1;
            const auto place = static_cast<int32_t>(word * 64 + static_cast<std::size_t>(bit));
            ring[found % kRing] = place;
            __builtin_prefetch(placeSlot + place);
            advance(found, UINT32_MAX);
            ++found;
        }
    }
    const uint32_t total = found;
    for (uint32_t drain = total; drain < total + 3 * kLookAhead; ++drain) advance(drain, total);
}

// The same with nothing of the document's asked for ahead of a visit.
template <typename Visit>
void forEachMarked(const BoundsIndex& index, const std::vector<uint64_t>& bits, Visit&& visit) {
    forEachMarked(index, bits, [](int32_t) -> const void* { return nullptr; }, visit);
}

}  // namespace zd
