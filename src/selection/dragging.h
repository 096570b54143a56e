#pragma once

// Interactive moves of the selection. beginMove records every item's position once; each later step places
// every item at that position plus one displacement, so the steps of one move never add up.

#include <cstdint>

#include "document/document.h"

namespace zd {

// Records each item's dragReference: an entity's origin, a brush's mins, a plane's brush mins (also stored as
// the plane's drag anchor), a defining point itself.
void beginMove(MapDocument& document);

// Moves the selection by the mouse offset (dx, dy) in pixels from the drag's start (y upward), measured at
// the depth of the upper corner of the references and snapped toward zero to the view's grid. Returns what
// moveSelection returns.
bool dragSelection(MapDocument& document, const View& view, int32_t dx, int32_t dy);

// Places every item at its dragReference plus the view-axis displacement (tu, tv, tw) turned into map axes.
// When any item would store a coordinate that is not storable, nothing moves at all and it returns false.
bool moveSelection(MapDocument& document, const View& view, double tu, double tv, double tw);

}  // namespace zd
