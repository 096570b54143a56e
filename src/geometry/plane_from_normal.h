#pragma once

#include <cstdint>

#include "document/document.h"

namespace zd {

// Re-lays the plane through its polygon point pointIndex (or its first defining point when it has no usable
// polygon) with the normal (nx, ny, nz), given at any scale, then rebuilds the brush and refreshes the entity.
// A normal without a non-zero component only marks the plane invalid. A face whose new points would not be
// storable (isStorableCoordinate) is left as it was, and the result is false; otherwise true.
bool setPlaneFromNormal(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                        double nx, double ny, double nz, int32_t pointIndex);

}  // namespace zd
