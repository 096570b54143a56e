#pragma once

// How the undo history tells whether a record changed: numbers by their bits (a NaN in derived data equals
// itself, and -0 differs from 0 as the formatted text does), texts by their bytes.

#include "document/document.h"

namespace zd {

enum class BrushDifference { None, AnchorsOnly, Contents };

// Everything of two brushes, planes and derived tables included; AnchorsOnly when they differ in the planes'
// drag anchors alone, which only record where an interactive move started.
BrushDifference compareBrushes(const Brush& a, const Brush& b);

// The entity records without their brush tables (but with their brush counts).
bool sameEntityRecord(const Entity& a, const Entity& b);

}  // namespace zd
