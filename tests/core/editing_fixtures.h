#pragma once

// Small documents for the editing tests: cube brushes at chosen places, entities with given pairs, views in a
// known set-up and selections written as lists.

#include <gtest/gtest.h>

#include <initializer_list>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "view/projection.h"

namespace zd::test {

// Appends the 64-unit cube moved by offset to the entity, rebuilt; returns its brush index. The entity is not
// refreshed.
inline int32_t addCube(MapDocument& document, int32_t entityIndex, Vec3 offset = {}) {
    Entity& entity = document.entities[entityIndex];
    const int32_t b = appendElement(entity.brushes, entity.brushCount, defaultBrush);
    Brush& brush = entity.brushes[b];
    for (const Plane& cubePlane : cubePlanes()) {
        const int32_t p = appendElement(brush.planes, brush.planeCount, cubePlane);
        for (Vec3& point : brush.planes[p].points) point = point + offset;
    }
    rebuildBrush(document, entityIndex, b);
    return b;
}

// Appends an entity with these pairs, refreshed; returns its index.
inline int32_t addEntity(MapDocument& document, std::initializer_list<KeyValue> pairs) {
    const int32_t e = appendElement(document.entities, document.entityCount, defaultEntity);
    for (const KeyValue& pair : pairs) {
        Entity& entity = document.entities[e];
        appendElement(entity.keyValues, entity.keyValueCount, pair);
    }
    refreshEntity(document, e);
    return e;
}

inline SelectionItem item(int32_t kind, int32_t entityIndex, int32_t brushIndex = 0, int32_t planeIndex = 0,
                          int32_t pointIndex = 0) {
    SelectionItem result = defaultSelectionItem;
    result.kind = kind;
    result.entityIndex = entityIndex;
    result.brushIndex = brushIndex;
    result.planeIndex = planeIndex;
    result.pointIndex = pointIndex;
    return result;
}

inline void setSelection(MapDocument& document, std::initializer_list<SelectionItem> items) {
    document.selection.clear();
    document.selectionCount = 0;
    for (const SelectionItem& selected : items) appendElement(document.selection, document.selectionCount, selected);
}

// A view whose eye stands 384 units out of the screen from the map origin, in any orientation.
inline View viewAt(int32_t projection, int32_t orientation, double scale = 1.0, int32_t gridSnap = 16) {
    View view = defaultView;
    view.projection = projection;
    view.orientation = orientation;
    view.scale = scale;
    view.gridSnap = gridSnap;
    view.perspectiveBase = 1.001;
    view.eye = toMap(Vec3{0, 0, 384}, view);
    return view;
}

inline Plane& planeOf(MapDocument& document, int32_t e, int32_t b, int32_t p) {
    return document.entities[e].brushes[b].planes[p];
}

// Corner i of a face's polygon; the test asks for a corner the face has.
inline Vec3 cornerOf(MapDocument& document, int32_t e, int32_t b, int32_t p, std::size_t i) {
    const Brush& brush = document.entities[e].brushes[b];
    return polygonOf(brush, brush.planes[p])[i];
}

inline std::string describe(Vec3 v) {
    std::ostringstream out;
    out << std::setprecision(17) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

}  // namespace zd::test

namespace zd {
// Lets gtest print points in failure messages.
inline void PrintTo(const Vec3& v, std::ostream* out) { *out << zd::test::describe(v); }
}  // namespace zd
