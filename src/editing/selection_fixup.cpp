/*
 * Walks the selection once after a record has left its table, switching off items that named it
 * and redirecting those that named the record moved into its slot. It relies on removal filling
 * the gap with the table's last record, so one index at most needs translating.
 */
#include "editing/selection_fixup.h"

#include "geometry/index_checks.h"

namespace zd {
namespace {

// Only items of the removed record's own kind match; deleteSelected marks items lying inside it
// beforehand.
bool matches(const SelectionItem& item, const SelectionItem& removed) {
    if (item.kind != removed.kind) return false;
    switch (removed.kind) {
        case KindEntity: return item.entityIndex == removed.entityIndex;
        case KindBrush: return item.entityIndex == removed.entityIndex && item.brushIndex == removed.brushIndex;
        case KindPlane:
            return item.entityIndex == removed.entityIndex && item.brushIndex == removed.brushIndex &&
                   item.planeIndex == removed.planeIndex;
        default: return false;
    }
}

}  // namespace

void fixUpSelection(MapDocument& document, SelectionItem removed) {
    // The shortened table's count is the index its last record had before it moved into the freed slot.
    bool renumber = true;
    int32_t movedIndex = 0;
    if (removed.kind == KindEntity) {
        // Removing entity 2 of 5 leaves a count of 4, so items naming entity 4 now name 2. If the
        // last record was removed, both indices are equal and nothing changes.
        movedIndex = document.entityCount;
    } else if (removed.kind == KindBrush && hasEntity(document, removed.entityIndex)) {
        movedIndex = document.entities[removed.entityIndex].brushCount;
    } else if (removed.kind == KindPlane && hasBrush(document, removed.entityIndex, removed.brushIndex)) {
        movedIndex = document.entities[removed.entityIndex].brushes[removed.brushIndex].planeCount;
    } else {
        // Without a containing table there is nothing to renumber, but matching items are still
        // switched off.
        renumber = false;
    }

    for (int32_t i = 0; i < document.selectionCount; ++i) {
        SelectionItem& item = document.selection[i];
        if (matches(item, removed)) {
            item.kind = KindNone;
            continue;
        }
        // Kinds are compared as numbers, containers before their contents: a moved entity also
        // affects brush and plane items, while a moved brush leaves entity items alone.
        if (!renumber || item.kind < removed.kind) continue;
        if (removed.kind == KindEntity) {
            if (item.entityIndex == movedIndex) item.entityIndex = removed.entityIndex;
        } else if (removed.kind == KindBrush) {
            if (item.entityIndex == removed.entityIndex && item.brushIndex == movedIndex)
                item.brushIndex = removed.brushIndex;
        } else if (item.entityIndex == removed.entityIndex && item.brushIndex == removed.brushIndex &&
                   item.planeIndex == movedIndex) {
            item.planeIndex = removed.planeIndex;
        }
    }
}

}  // namespace zd
