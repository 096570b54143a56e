#include "editing/structural_edits.h"

#include <utility>
#include <vector>

#include "document/change_journal.h"
#include "document/record_ops.h"
#include "editing/selection_fixup.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "geometry/index_checks.h"
#include "geometry/texture_projection.h"

namespace zd {
namespace {

// A copied plane starts with an empty polygon; the rebuild that follows makes its real one.
void copyPlaneInto(Plane& copy, const Plane& source) {
    copy = source;
    copy.polygonStart = 0;
    copy.polygonCount = 0;
}

SelectionItem removedItem(int32_t kind, int32_t entityIndex, int32_t brushIndex = 0, int32_t planeIndex = 0) {
    SelectionItem item = defaultSelectionItem;
    item.kind = kind;
    item.entityIndex = entityIndex;
    item.brushIndex = brushIndex;
    item.planeIndex = planeIndex;
    return item;
}

// Items of the delete pass that lie inside a record removed earlier in the pass: after the removal their
// indices name whatever record moved into the freed slot, or nothing, so they are skipped rather than acted on.
void markInside(const MapDocument& document, const SelectionItem& removed, std::vector<bool>& skipped) {
    for (int32_t j = 0; j < document.selectionCount; ++j) {
        const SelectionItem& item = document.selection[j];
        if (item.kind <= removed.kind || item.entityIndex != removed.entityIndex) continue;
        if (removed.kind == KindEntity ||
            (removed.kind == KindBrush && item.brushIndex == removed.brushIndex) ||
            (removed.kind == KindPlane && item.brushIndex == removed.brushIndex &&
             item.planeIndex == removed.planeIndex))
            skipped[j] = true;
    }
}

}  // namespace

void selectOnly(MapDocument& document, int32_t kind, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    clearSelection(document);
    const int32_t i = appendSelectionItem(document);
    SelectionItem& item = document.selection[i];
    item.kind = kind;
    item.entityIndex = entityIndex;
    item.brushIndex = brushIndex;
    item.planeIndex = planeIndex;
}

void duplicatePlane(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    if (!hasPlane(document, entityIndex, brushIndex, planeIndex)) return;
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    const int32_t n = appendElement(brush.planes, brush.planeCount, defaultPlane);
    // The append may have moved the plane table, so the source is addressed only now.
    copyPlaneInto(brush.planes[n], brush.planes[planeIndex]);
    rebuildBrush(document, entityIndex, brushIndex);
    selectOnly(document, KindPlane, entityIndex, brushIndex, n);
}

void addCubeBrush(MapDocument& document, int32_t entityIndex) {
    if (!hasEntity(document, entityIndex)) return;
    const int32_t n = appendBrush(document, entityIndex, defaultBrush);
    Brush& brush = brushForWrite(document, entityIndex, n);
    // A Valve map gets Valve faces, so that the editor never mixes the forms in one file.
    const bool valve = isValveMap(document);
    for (const Plane& cubePlane : cubePlanes()) {
        const int32_t k = appendElement(brush.planes, brush.planeCount, defaultPlane);
        brush.planes[k] = cubePlane;
        if (valve) convertToValveForm(brush.planes[k]);
    }
    rebuildBrush(document, entityIndex, n);
    selectOnly(document, KindBrush, entityIndex, n, 0);
}

void addBoxBrush(MapDocument& document, int32_t entityIndex, Vec3 size) {
    if (!hasEntity(document, entityIndex)) return;
    addCubeBrush(document, entityIndex);
    Entity& entity = document.entities[entityIndex];
    Brush& brush = entity.brushes[entity.brushCount - 1];
    // The cube's points are 0 or 64 on each axis, so stretching them moves each face onto the box's side.
    const Vec3 stretch{size.x / 64.0, size.y / 64.0, size.z / 64.0};
    for (Plane& plane : brush.planes)
        for (Vec3& point : plane.points) point = {point.x * stretch.x, point.y * stretch.y, point.z * stretch.z};
    rebuildBrush(document, entityIndex, entity.brushCount - 1);
}

void copyBrushToEntity(MapDocument& document, int32_t targetEntityIndex, int32_t sourceEntityIndex,
                       int32_t sourceBrushIndex) {
    if (!hasEntity(document, targetEntityIndex) || !hasBrush(document, sourceEntityIndex, sourceBrushIndex)) return;
    const int32_t n = appendBrush(document, targetEntityIndex, defaultBrush);
    // The target may be the source entity, whose brush table the append may have moved: the source brush is
    // addressed anew for every plane.
    const int32_t planeCount = document.entities[sourceEntityIndex].brushes[sourceBrushIndex].planeCount;
    for (int32_t p = 0; p < planeCount; ++p) {
        Brush& copy = brushForWrite(document, targetEntityIndex, n);
        const int32_t k = appendElement(copy.planes, copy.planeCount, defaultPlane);
        copyPlaneInto(copy.planes[k], document.entities[sourceEntityIndex].brushes[sourceBrushIndex].planes[p]);
    }
    rebuildBrush(document, targetEntityIndex, n);
    selectOnly(document, KindBrush, targetEntityIndex, n, 0);
}

void addPointEntity(MapDocument& document) {
    const int32_t n = appendEntity(document, defaultEntity);
    Entity& entity = entityForWrite(document, n);
    const int32_t origin = appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
    entity.keyValues[origin] = KeyValue{"origin", "0 0 0"};
    const int32_t classname = appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
    entity.keyValues[classname] = KeyValue{"classname", "info_null"};
    refreshEntity(document, n);
    selectOnly(document, KindEntity, n, 0, 0);
}

void duplicateEntity(MapDocument& document, int32_t sourceEntityIndex) {
    if (!hasEntity(document, sourceEntityIndex)) return;
    const int32_t n = appendEntity(document, defaultEntity);
    // The append may have moved the entity table, so the source is addressed only now.
    const int32_t pairCount = document.entities[sourceEntityIndex].keyValueCount;
    for (int32_t i = 0; i < pairCount; ++i) {
        Entity& copy = entityForWrite(document, n);
        const int32_t k = appendElement(copy.keyValues, copy.keyValueCount, defaultKeyValue);
        const KeyValue& source = document.entities[sourceEntityIndex].keyValues[i];
        copy.keyValues[k].key = source.key;
        copy.keyValues[k].value = source.value;
    }
    refreshEntity(document, n);
    selectOnly(document, KindEntity, n, 0, 0);
}

void deleteSelected(MapDocument& document) {
    std::vector<bool> skipped(static_cast<size_t>(document.selectionCount), false);
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        if (skipped[i]) continue;
        // Earlier removals may have renumbered this item; it is taken as it is now.
        const SelectionItem item = document.selection[i];
        const int32_t e = item.entityIndex;
        switch (item.kind) {
            case KindEntity: {
                // Only point entities go as a whole; the world entity and brush entities stay.
                if (!hasEntity(document, e) || e == 0 || document.entities[e].brushCount > 0) break;
                markInside(document, item, skipped);
                removeEntity(document, e);
                fixUpSelection(document, item);
                break;
            }
            case KindBrush:
                if (!hasBrush(document, e, item.brushIndex)) break;
                markInside(document, item, skipped);
                removeBrush(document, e, item.brushIndex);
                refreshEntity(document, e);
                fixUpSelection(document, item);
                break;
            case KindPlane:
                if (!hasPlane(document, e, item.brushIndex, item.planeIndex)) break;
                markInside(document, item, skipped);
                removePlane(document, e, item.brushIndex, item.planeIndex);
                rebuildBrush(document, e, item.brushIndex);
                refreshEntity(document, e);
                fixUpSelection(document, item);
                break;
            default:
                break;
        }
    }
}

void moveBrushToEntity(MapDocument& document, int32_t sourceEntityIndex, int32_t brushIndex,
                       int32_t targetEntityIndex) {
    if (!hasBrush(document, sourceEntityIndex, brushIndex) || !hasEntity(document, targetEntityIndex)) return;
    // The record keeps its tables: the brush goes with its planes and derived data, so nothing is rebuilt.
    Entity& source = entityForWrite(document, sourceEntityIndex);
    noteBrush(document, sourceEntityIndex, source.brushCount - 1);
    Brush kept = std::move(brushForWrite(document, sourceEntityIndex, brushIndex));
    removeElement(source.brushes, source.brushCount, brushIndex);
    noteBrushCountChanged(document, sourceEntityIndex);
    if (brushIndex < source.brushCount) noteBrushChanged(document, sourceEntityIndex, brushIndex);
    appendBrush(document, targetEntityIndex, std::move(kept));
    fixUpSelection(document, removedItem(KindBrush, sourceEntityIndex, brushIndex));
}

}  // namespace zd
