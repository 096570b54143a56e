#pragma once

// Range tests for index paths. The editing operations are called with indices taken from selection items,
// and an item can outlive the record it named (a face of a brush removed earlier in the same pass), so every
// operation tests the path before it reads through it.

#include <cstdint>

#include "document/document.h"

namespace zd {

inline bool hasEntity(const MapDocument& document, int32_t entityIndex) {
    return entityIndex >= 0 && entityIndex < document.entityCount;
}

inline bool hasBrush(const MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    return hasEntity(document, entityIndex) && brushIndex >= 0 &&
           brushIndex < document.entities[entityIndex].brushCount;
}

inline bool hasPlane(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    return hasBrush(document, entityIndex, brushIndex) && planeIndex >= 0 &&
           planeIndex < document.entities[entityIndex].brushes[brushIndex].planeCount;
}

}  // namespace zd
