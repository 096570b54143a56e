#pragma once

// How Quake's map compiler lays a texture on a classic face, and the Valve form that lays it the same way.

#include "document/document.h"

namespace zd {

// The texture axes the compiler gives a classic face: the base axes of the axial direction nearest the face's
// normal (floor, ceiling, then the four walls, the first of equals winning), turned by the face's rotation.
// Scales are not applied: a point p gets the texture coordinates p.u / xScale + xOffset and
// p.v / yScale + yOffset.
void classicTextureAxes(const Plane& plane, Vec3& uAxis, Vec3& vAxis);

// Gives a classic face the Valve form with the axes that project its texture exactly as its classic fields
// do; offsets, rotation and scales stay as they are. A Valve face is left alone.
void convertToValveForm(Plane& plane);

}  // namespace zd
