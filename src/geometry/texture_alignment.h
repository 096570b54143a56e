#pragma once

// Texture offsets from a reference point: the selected faces get offsets that put the point at the texture's
// origin. Scale and rotation are not taken into account.

#include <cstdint>

#include "document/document.h"

namespace zd {

enum AlignMode : int32_t {
    AlignToBrushMins = 0,
    AlignToEntityOrigin = 1,
    AlignToPoint = 2,  // the point passed in
};

// Sets the plane's xOffset and yOffset from the reference point p that mode chooses: by the face's dominant
// axis for a classic face (nothing for a face without one), trunc(-p.u) and trunc(-p.v) with the face's own
// axes for a Valve face. Any other mode changes nothing.
void alignPlaneTexture(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                       int32_t mode, double x, double y, double z);

// Clears the offsets of every plane of the selected brushes, or of the first selected plane; any other
// selection (mixed kinds included) changes nothing.
void clearTextureOffsets(MapDocument& document);

// Aligns every selected entity, brush and plane to its own reference point; the first item of another kind
// ends the pass.
void alignTexturesEach(MapDocument& document);

// As alignTexturesEach, but every face is aligned to the lowest corner over all selected references.
void alignTexturesCommon(MapDocument& document);

}  // namespace zd
