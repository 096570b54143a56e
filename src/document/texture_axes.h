#pragma once

// The texture axes of Valve 220 faces, each distinct pair kept once for the whole process. A map holds few
// distinct pairs (a few thousand for 22 000 faces: most faces lie along the axis directions), so a face keeps
// a four-byte place in this table instead of six coordinates. Pairs are told apart by their bits (0 and -0
// differ, a NaN keeps its payload), so a face's axes come back exactly as read and two faces have the same
// place exactly when their axes have the same bits. The table only grows: a place stays valid for every
// document, the undo history and the clipboard alike. Interning may run on several threads at once, reading
// on any thread at any time.

#include <cstdint>

#include "document/vec3.h"

namespace zd {

struct TextureAxes {
    Vec3 u;
    Vec3 v;
};

// The place of the pair, added when it is new. Place 0 is the pair of zero vectors, the axes of a new face.
int32_t internTextureAxes(const Vec3& u, const Vec3& v);

// The pair at a place; a place the table does not hold gives the zero pair.
const TextureAxes& textureAxesAt(int32_t place);

}  // namespace zd
