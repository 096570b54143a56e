#pragma once

#include <cstdint>

#include "document/vec3.h"

namespace zd {

struct DrawContext;  // the drawing state of a window; defined with the pens

// How the map is looked at. The projection operations over it live in view/projection.h; the record sits
// here because the document owns its table of views.
struct View {
    Vec3 eye{0.0, 0.0, 0.0};
    double perspectiveBase = 1.0;
    int32_t gridSnap = 16;               // grid step of moves in whole map units; 0 = no snapping
    DrawContext* drawContext = nullptr;  // not owned: the main window's drawing context
    double scale = 1.0;
    int32_t projection = 3;   // 1 orthographic, 2 oblique, 3 perspective, 4 exponential
    int32_t orientation = 3;  // axis permutation code 1..6
    double obliqueX = -0.2;
    double obliqueY = 0.2;
};

inline const View defaultView{};

}  // namespace zd
