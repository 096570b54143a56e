#pragma once

// The three absolute moves of the editor: each puts an object's reference point on a target, so calling one
// again with the same target changes nothing more. A move that would store a coordinate that is not finite or
// lies beyond the 32-bit range changes nothing.

#include <cstdint>

#include "document/document.h"

namespace zd {

// Sets the entity's origin and rewrites its "origin" value as whole numbers; an entity without that key is
// not moved (brush entities move through their brushes).
void setEntityOrigin(MapDocument& document, int32_t entityIndex, double x, double y, double z);

// Translates the brush and everything derived from it so that its mins land on (x, y, z), then refreshes the
// entity.
void moveBrushTo(MapDocument& document, int32_t entityIndex, int32_t brushIndex, double x, double y, double z);

// Translates the plane's three points by (x, y, z) - dragAnchor, sets dragAnchor to (x, y, z) and rebuilds
// the brush and refreshes the entity.
void movePlaneTo(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex, double x,
                 double y, double z);

}  // namespace zd
