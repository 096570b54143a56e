#pragma once

#include <cstdint>

#include "document/document.h"

namespace zd {

// Recomputes every derived field of the brush and of its planes: equations, face polygons, vertices, edges,
// mins and the broken flag. The indices are trusted.
void rebuildBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex);

// The box around the centres of the brush's faces (all zero for a brush without faces).
void computeCenterBounds(Brush& brush);

// One face step of the rebuild; needs every plane of the brush to carry a fresh equation.
void computeFacePolygon(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex);

}  // namespace zd
