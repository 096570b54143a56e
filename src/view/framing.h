#pragma once

// Placing the camera so that a box of the map fills the view: the box of the selection, or of the whole map.

#include "document/document.h"

namespace zd {

struct MapBounds {
    bool empty = true;
    Vec3 mins;
    Vec3 maxs;
};

// The visible part of the window in screen-plane pixels: sx from left to right, sy from bottom to top, relative
// to the view origin.
struct ScreenRect {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};

// The box around every selected record (an entity's brushes, or its origin when it has none; a brush's
// vertices; for a face or a plane point, its whole brush), or around the whole map when nothing is selected. Empty when
// there is nothing to frame, such as broken brushes only.
MapBounds framingBounds(const MapDocument& document);

// The eye, in map units and whole numbers, from which `bounds` lies in front of the camera and inside `rect`
// for the view's projection, orientation and scale; none of those change. The eye is centred on the box across
// the screen and backed off along the viewing direction as far as the projection needs. The orthographic and
// oblique projections (and the exponential one with base 1) draw at a size set by the scale alone, so a box
// larger than the view at that scale is centred but cannot fit. False, with `eye` untouched, when the bounds
// are empty or the view origin lies outside `rect`. The result depends on the view's settings, not its eye,
// so framing twice gives the same eye.
bool frameEye(const View& view, const MapBounds& bounds, const ScreenRect& rect, Vec3& eye);

}  // namespace zd
