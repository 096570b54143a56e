#pragma once

// The three absolute moves of the editor: each puts an object's reference point on a target, so calling one
// again with the same target changes nothing more. A move that would store a coordinate that is not storable
// (isStorableCoordinate: finite and within kLargestCoordinate) changes nothing.

#include <cstdint>

#include "document/document.h"

namespace zd {

// Sets the entity's origin and rewrites its "origin" value as whole numbers; an entity without that key is
// not moved (brush entities move through their brushes).
void setEntityOrigin(MapDocument& document, int32_t entityIndex, double x, double y, double z);

// Translates the brush and everything derived from it so that its mins land on (x, y, z), then refreshes the
// entity.
void moveBrushTo(MapDocument& document, int32_t entityIndex, int32_t brushIndex, double x, double y, double z);

// Translates the plane's three points by (x, y, z) - its drag anchor, sets the anchor to (x, y, z) and rebuilds
// the brush and refreshes the entity.
void movePlaneTo(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex, double x,
                 double y, double z);

// Whether the move of the same name would store only storable coordinates. An object the move leaves alone
// anyway (an index that names nothing, an entity without an "origin" key) fits, so a selection's move is
// held back only by what it would really store.
bool entityOriginFits(const MapDocument& document, int32_t entityIndex, double x, double y, double z);
bool brushMoveFits(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, double x, double y,
                   double z);
bool planeMoveFits(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                   double x, double y, double z);

}  // namespace zd
