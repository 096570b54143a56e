#pragma once

// The in-memory map: entities with their key/value pairs and brushes, the brushes' planes, the document's
// views and its selection list. Records are named by index paths, never by pointer, because every table may
// move when it grows or shrinks. Texts are kept whole: nothing read from a file is ever cut.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/table.h"
#include "document/vec3.h"
#include "document/view_record.h"

namespace zd {

struct Edge {
    Vec3 start;
    Vec3 end;
};

struct KeyValue {
    std::string key;
    std::string value;
};

struct Plane {
    std::array<Vec3, 3> points{};
    std::string texture;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t rotation = 0;
    double xScale = 1.0;
    double yScale = 1.0;
    // Derived by rebuildBrush; never written to a file.
    Vec3 normal;
    double distance = 0.0;
    std::vector<Vec3> polygon;
    int32_t polygonCount = 0;
    int32_t invalid = 0;
    Vec3 center;
    Vec3 dragAnchor;
    int32_t dominantAxis = 0;
    Vec3 axisNormal;
};

struct Brush {
    std::vector<Plane> planes;
    int32_t planeCount = 0;
    // Derived by rebuildBrush.
    std::vector<Vec3> vertices;
    int32_t vertexCount = 0;
    std::vector<Edge> edges;
    int32_t edgeCount = 0;
    Vec3 mins;
    int32_t broken = 0;
};

struct Entity {
    std::vector<KeyValue> keyValues;
    int32_t keyValueCount = 0;
    std::vector<Brush> brushes;
    int32_t brushCount = 0;
    // Derived by refreshEntity.
    Vec3 origin;
    int32_t entityBoxIndex = -1;
};

enum SelectionKind : int32_t {
    KindNone = 0,
    KindEntity = 1,
    KindBrush = 3,
    KindPlane = 4,
    KindPoint = 5,
};

struct SelectionItem {
    int32_t kind = KindNone;
    int32_t entityIndex = 0;
    int32_t brushIndex = 0;
    int32_t planeIndex = 0;
    int32_t pointIndex = 0;
    Vec3 dragReference;
};

struct MapDocument {
    std::vector<Entity> entities;
    int32_t entityCount = 0;
    std::vector<View> views;
    int32_t viewCount = 0;
    std::vector<SelectionItem> selection;
    int32_t selectionCount = 0;
};

inline const Entity defaultEntity{};
inline const KeyValue defaultKeyValue{};
inline const Brush defaultBrush{};
inline const Plane defaultPlane = [] {
    Plane plane;
    plane.points = {Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 0, 0}};
    return plane;
}();
inline const SelectionItem defaultSelectionItem{};

// The six planes of the 64-unit cube from (0, 0, 0) to (64, 64, 64) that new brushes start from.
const std::array<Plane, 6>& cubePlanes();

// The document of a new map: only the world entity, no views, an empty selection.
MapDocument newDocument();

}  // namespace zd
