/*
 * Checks how a document's selection is renumbered after an entity, brush or plane has left its
 * table. The expected values follow from a removal that moves the last record of a table into the
 * hole, so only items that name the removed or the moved record change. Each case pairs a document
 * that already has the smaller counts with the removed record and the selection before and after.
 * Items are written as plain Ref values, turned into SelectionItem for the call, then read back
 * for comparison.
 */
#include "editing/selection_fixup.h"

#include <gtest/gtest.h>

#include <vector>

#include "editing_fixtures.h"

namespace zd {
namespace {

using test::item;

// Equality covers all five fields, so a case also pins the indices its kind does not use, such as
// the brush index of an entity item.
struct Ref {
    int32_t kind;
    int32_t entityIndex;
    int32_t brushIndex;
    int32_t planeIndex;
    int32_t pointIndex;
    bool operator==(const Ref&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Ref.
void PrintTo(const Ref& r, std::ostream* out) {
    *out << "{kind " << r.kind << ", " << r.entityIndex << ", " << r.brushIndex << ", " << r.planeIndex << ", "
         << r.pointIndex << "}";
}

SelectionItem toItem(const Ref& r) { return item(r.kind, r.entityIndex, r.brushIndex, r.planeIndex, r.pointIndex); }

// A document whose tables already have the counts they hold after the removal: entityCount entities, each
// with brushCount brushes of planeCount planes.
MapDocument documentWithCounts(int32_t entityCount, int32_t brushCount, int32_t planeCount) {
    MapDocument document;
    for (int32_t e = 0; e < entityCount; ++e) {
        appendElement(document.entities, document.entityCount, defaultEntity);
        // Taken after the append and used only until the next one, so it does not matter whether
        // growing the table moves its entities.
        Entity& entity = document.entities[e];
        for (int32_t b = 0; b < brushCount; ++b) {
            appendElement(entity.brushes, entity.brushCount, defaultBrush);
            for (int32_t p = 0; p < planeCount; ++p)
                appendElement(entity.brushes[b].planes, entity.brushes[b].planeCount, defaultPlane);
        }
    }
    return document;
}

TEST(FixUpSelection, SwitchesOffTheRemovedRecordAndRenumbersTheMovedOne) {
    struct Case {
        const char* name;
        MapDocument document;  // counts after the removal
        Ref removed;
        std::vector<Ref> before;
        std::vector<Ref> after;
    };
    // The moved record's old index equals the count after the removal. With 7 entities left,
    // entity 7 has moved to 5, so {KindPlane, 7, 1, 4} becomes {KindPlane, 5, 1, 4}. With brush 2
    // of 3 removed, 2 equals the new count, so nothing has moved. Items under a removed parent
    // keep their kind and numbers.
    const Case cases[] = {
        {"entity 5 of 8",
         documentWithCounts(7, 3, 6),
         {KindEntity, 5, 0, 0, 0},
         {{KindEntity, 5, 0, 0, 0},
          {KindEntity, 7, 0, 0, 0},
          {KindBrush, 7, 2, 0, 0},
          {KindPlane, 7, 1, 4, 0},
          {KindPoint, 7, 0, 3, 2},
          {KindBrush, 2, 0, 0, 0},
          {KindBrush, 5, 1, 0, 0}},
         {{KindNone, 5, 0, 0, 0},
          {KindEntity, 5, 0, 0, 0},
          {KindBrush, 5, 2, 0, 0},
          {KindPlane, 5, 1, 4, 0},
          {KindPoint, 5, 0, 3, 2},
          {KindBrush, 2, 0, 0, 0},
          {KindBrush, 5, 1, 0, 0}}},
        {"brush 1 of 3",
         documentWithCounts(3, 2, 6),
         {KindBrush, 1, 1, 0, 0},
         {{KindBrush, 1, 1, 0, 0},
          {KindBrush, 1, 2, 0, 0},
          {KindPlane, 1, 2, 3, 0},
          {KindPoint, 1, 2, 3, 1},
          {KindPlane, 1, 1, 4, 0},
          {KindBrush, 0, 2, 0, 0},
          {KindEntity, 1, 2, 0, 0}},
         {{KindNone, 1, 1, 0, 0},
          {KindBrush, 1, 1, 0, 0},
          {KindPlane, 1, 1, 3, 0},
          {KindPoint, 1, 1, 3, 1},
          {KindPlane, 1, 1, 4, 0},
          {KindBrush, 0, 2, 0, 0},
          {KindEntity, 1, 2, 0, 0}}},
        {"the last brush, 2 of 3",
         documentWithCounts(2, 2, 6),
         {KindBrush, 1, 2, 0, 0},
         {{KindBrush, 1, 2, 0, 0}, {KindPlane, 1, 2, 5, 0}},
         {{KindNone, 1, 2, 0, 0}, {KindPlane, 1, 2, 5, 0}}},
        {"plane 0 of 7",
         documentWithCounts(1, 2, 6),
         {KindPlane, 0, 1, 0, 0},
         {{KindPlane, 0, 1, 0, 0},
          {KindPlane, 0, 1, 6, 0},
          {KindPoint, 0, 1, 6, 2},
          {KindPlane, 0, 0, 6, 0},
          {KindBrush, 0, 1, 6, 0}},
         {{KindNone, 0, 1, 0, 0},
          {KindPlane, 0, 1, 0, 0},
          {KindPoint, 0, 1, 0, 2},
          {KindPlane, 0, 0, 6, 0},
          {KindBrush, 0, 1, 6, 0}}},
        {"items switched off before stay as they are",
         documentWithCounts(3, 1, 6),
         {KindEntity, 0, 0, 0, 0},
         {{KindNone, 3, 0, 0, 0}, {KindNone, 0, 0, 0, 0}},
         {{KindNone, 3, 0, 0, 0}, {KindNone, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        MapDocument document = c.document;
        for (const Ref& r : c.before) appendElement(document.selection, document.selectionCount, toItem(r));
        fixUpSelection(document, toItem(c.removed));
        std::vector<Ref> after;
        for (const SelectionItem& s : document.selection)
            after.push_back({s.kind, s.entityIndex, s.brushIndex, s.planeIndex, s.pointIndex});
        EXPECT_EQ(after, c.after) << c.name;
        // Items are switched off in place, never erased, so the count and the positions stay the
        // same.
        EXPECT_EQ(document.selectionCount, static_cast<int32_t>(c.before.size())) << c.name;
    }
}

}  // namespace
}  // namespace zd
