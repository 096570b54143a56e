/*
 * Snapshots the sizes of the entity and brush tables before objects are placed, and rolls the
 * document back by cutting the tables to those sizes again. The mark holds copies, so later edits
 * to the document do not alter it. Rolling back relies on placements having only appended: records
 * below the marked sizes are not compared or restored, apart from the one brush a face mark keeps.
 * Selecting everything is separate and needs no mark.
 */
#include "editing/placement.h"

#include <algorithm>
#include <string>

#include "document/record_ops.h"
#include "geometry/index_checks.h"

namespace zd {

PlacementMark markPlacement(const MapDocument& document) {
    PlacementMark mark;
    mark.entityCount = document.entityCount;
    mark.brushCounts.reserve(document.entities.size());
    mark.origins.reserve(document.entities.size());
    mark.entityBoxes.reserve(document.entities.size());
    for (const Entity& entity : document.entities) {
        mark.brushCounts.push_back(entity.brushCount);
        mark.origins.push_back(entity.origin);
        mark.entityBoxes.push_back(entity.entityBoxIndex);
    }
    mark.selection = document.selection;
    return mark;
}

PlacementMark markFacePlacement(const MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    PlacementMark mark = markPlacement(document);
    if (!hasBrush(document, entityIndex, brushIndex)) return mark;
    mark.planeEntityIndex = entityIndex;
    mark.planeBrushIndex = brushIndex;
    mark.planeBrush = document.entities[entityIndex].brushes[brushIndex];
    return mark;
}

void takeBackPlacement(MapDocument& document, const PlacementMark& mark) {
    // Through the writing functions, which note every slot they change: the placement command then ends as no
    // step at all, its records gone.
    for (int32_t e = document.entityCount - 1; e >= std::max(mark.entityCount, 0); --e) removeEntity(document, e);
    const auto kept = std::min(document.entities.size(), mark.brushCounts.size());
    for (std::size_t e = 0; e < kept; ++e) {
        const auto entityIndex = static_cast<int32_t>(e);
        // An entity that gained no brushes is skipped whole, its origin and box index included.
        if (document.entities[e].brushCount <= mark.brushCounts[e]) continue;
        for (int32_t b = document.entities[e].brushCount - 1; b >= mark.brushCounts[e]; --b)
            removeBrush(document, entityIndex, b);
        Entity& entity = entityForWrite(document, entityIndex);
        entity.origin = mark.origins[e];
        entity.entityBoxIndex = mark.entityBoxes[e];
        noteEntityChanged(document, entityIndex);
    }
    // A face mark replaces the whole brush, which drops the added face and restores the derived
    // tables together.
    if (mark.planeBrush && hasBrush(document, mark.planeEntityIndex, mark.planeBrushIndex)) {
        brushForWrite(document, mark.planeEntityIndex, mark.planeBrushIndex) = *mark.planeBrush;
        noteBrushChanged(document, mark.planeEntityIndex, mark.planeBrushIndex);
    }
    document.selection = mark.selection;
    document.selectionCount = static_cast<int32_t>(mark.selection.size());
}

void selectAllObjects(MapDocument& document) {
    clearSelection(document);
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const Entity& entity = document.entities[e];
        const std::string* className = findKeyValue(document, e, "classname");
        // Entity 0 counts as the world whatever its classname.
        const bool world = e == 0 || (className != nullptr && *className == "worldspawn");
        if (entity.brushCount == 0 && !world) {
            SelectionItem& item = document.selection[appendSelectionItem(document)];
            item.kind = KindEntity;
            item.entityIndex = e;
        }
        for (int32_t b = 0; b < entity.brushCount; ++b) {
            SelectionItem& item = document.selection[appendSelectionItem(document)];
            item.kind = KindBrush;
            item.entityIndex = e;
            item.brushIndex = b;
        }
    }
}

}  // namespace zd
