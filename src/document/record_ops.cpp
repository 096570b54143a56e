#include "document/record_ops.h"

#include <utility>

namespace zd {
namespace {

// Gives the table's storage back, not just its records.
template <typename Record>
void releaseTable(std::vector<Record>& table, int32_t& count) {
    std::vector<Record>().swap(table);
    count = 0;
}

}  // namespace

bool takesPlane(int32_t filter, int32_t dominantAxis) {
    switch (filter) {
        case FilterX:
            return dominantAxis == 0;
        case FilterY:
            return dominantAxis == 1;
        case FilterFloors:
            return dominantAxis == 2;
        case FilterSides:
            return dominantAxis == 0 || dominantAxis == 1;
        default:
            return true;
    }
}

void destroyDocument(MapDocument& document) {
    for (int32_t e = 0; e < document.entityCount; ++e) {
        Entity& entity = document.entities[e];
        releaseTable(entity.keyValues, entity.keyValueCount);
        // Always the last brush, so no brush has to be moved into a freed slot on the way.
        while (entity.brushCount > 0) removeBrush(document, e, entity.brushCount - 1);
        releaseTable(entity.brushes, entity.brushCount);
    }
    releaseTable(document.entities, document.entityCount);
    releaseTable(document.views, document.viewCount);
    releaseTable(document.selection, document.selectionCount);
    document.headerLines.clear();
}

int32_t appendView(MapDocument& document) { return appendElement(document.views, document.viewCount, defaultView); }

void setViewDrawContext(MapDocument& document, int32_t viewIndex, DrawContext* drawContext) {
    if (viewIndex >= 0 && viewIndex < document.viewCount) document.views[viewIndex].drawContext = drawContext;
}

void setViewEye(MapDocument& document, int32_t viewIndex, int32_t x, int32_t y, int32_t z) {
    document.views[viewIndex].eye = Vec3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

void setViewPerspectiveBase(MapDocument& document, int32_t viewIndex, double perspectiveBase) {
    document.views[viewIndex].perspectiveBase = perspectiveBase;
}

int32_t appendSelectionItem(MapDocument& document) {
    return appendElement(document.selection, document.selectionCount, defaultSelectionItem);
}

void clearSelection(MapDocument& document) { releaseTable(document.selection, document.selectionCount); }

int32_t addKeyValue(MapDocument& document, int32_t entityIndex) {
    Entity& entity = document.entities[entityIndex];
    return appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
}

void removeKeyValue(MapDocument& document, int32_t entityIndex, int32_t pairIndex) {
    Entity& entity = document.entities[entityIndex];
    if (pairIndex >= 0 && pairIndex <= entity.keyValueCount - 1)
        removeElement(entity.keyValues, entity.keyValueCount, pairIndex);
}

int32_t findKeyIndex(const MapDocument& document, int32_t entityIndex, const std::string& key) {
    const Entity& entity = document.entities[entityIndex];
    for (int32_t i = 0; i < entity.keyValueCount; ++i)
        if (entity.keyValues[i].key == key) return i;
    return -1;
}

std::string* findKeyValue(MapDocument& document, int32_t entityIndex, const std::string& key) {
    const int32_t index = findKeyIndex(document, entityIndex, key);
    return index < 0 ? nullptr : &document.entities[entityIndex].keyValues[index].value;
}

const std::string* findKeyValue(const MapDocument& document, int32_t entityIndex, const std::string& key) {
    const int32_t index = findKeyIndex(document, entityIndex, key);
    return index < 0 ? nullptr : &document.entities[entityIndex].keyValues[index].value;
}

bool isValveMap(const MapDocument& document) {
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const std::string* classname = findKeyValue(document, e, "classname");
        if (classname == nullptr || *classname != "worldspawn") continue;
        const std::string* version = findKeyValue(document, e, "mapversion");
        return version != nullptr && *version == "220";
    }
    return false;
}

void removeBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    Entity& entity = document.entities[entityIndex];
    if (brushIndex < 0 || brushIndex > entity.brushCount - 1) return;
    Brush& brush = entity.brushes[brushIndex];
    releaseTable(brush.planes, brush.planeCount);
    releaseTable(brush.vertices, brush.vertexCount);
    releaseTable(brush.edges, brush.edgeCount);
    removeElement(entity.brushes, entity.brushCount, brushIndex);
    noteTablesChanged(document);
}

void removePlane(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    Brush& brush = document.entities[entityIndex].brushes[brushIndex];
    if (planeIndex < 0 || planeIndex > brush.planeCount - 1) return;
    removeElement(brush.planes, brush.planeCount, planeIndex);
    noteBrushChanged(document, entityIndex, brushIndex);
}

void textureSummary(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t filter,
                    std::string& output) {
    static const std::string kNoPlanes = "(no planes)";
    const Brush& brush = document.entities[entityIndex].brushes[brushIndex];
    output = kNoPlanes;
    for (const Plane& plane : brush.planes) {
        if (!takesPlane(filter, plane.dominantAxis)) continue;
        if (output == kNoPlanes) output = plane.texture;
        if (plane.texture != output) {
            output.clear();
            return;
        }
    }
}

}  // namespace zd
