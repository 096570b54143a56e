#pragma once

// Adding, copying, deleting and regrouping map records. Every adding operation ends with the new record as the
// whole selection, so that the caller can attach it to the mouse.

#include <cstdint>

#include "document/document.h"

namespace zd {

// Empties the selection and makes one item with these values; every other field is 0.
void selectOnly(MapDocument& document, int32_t kind, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex);

// Adds a copy of the plane to the same brush, lying on the original, and selects it. Copies keep the form
// and the texture axes of their source.
void duplicatePlane(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex);
// Adds the 64-unit cube from (0, 0, 0) to the entity and selects it; in a Valve map its faces take the Valve
// form, laid out as the classic cube's.
void addCubeBrush(MapDocument& document, int32_t entityIndex);
// Adds a box from (0, 0, 0) to `size` to the entity and selects it: the cube's faces, stretched along each
// axis, in the Valve form in a Valve map as the cube's are.
void addBoxBrush(MapDocument& document, int32_t entityIndex, Vec3 size);
// Adds a copy of the source brush to the target entity (which may be the source's) and selects it.
void copyBrushToEntity(MapDocument& document, int32_t targetEntityIndex, int32_t sourceEntityIndex,
                       int32_t sourceBrushIndex);
// Adds an "info_null" entity at (0, 0, 0) and selects it.
void addPointEntity(MapDocument& document);
// Adds an entity with copies of the source's key/value pairs (not its brushes) and selects it.
void duplicateEntity(MapDocument& document, int32_t sourceEntityIndex);

// Removes every selected point entity, brush and plane. Handled items end as KindNone and stay in the list;
// the caller clears it.
void deleteSelected(MapDocument& document);

// Moves the brush, derived data and all, to the end of the target entity's brush table; neither entity is
// refreshed.
void moveBrushToEntity(MapDocument& document, int32_t sourceEntityIndex, int32_t brushIndex,
                       int32_t targetEntityIndex);

}  // namespace zd
