#pragma once

#include <cstdint>

#include "document/document.h"

namespace zd {

// Recomputes the entity's entityBoxIndex (from the configuration's entity boxes) and its origin (from its
// "origin" key or the minimum corner of its brushes). Runs after any rebuild of its brushes.
void refreshEntity(MapDocument& document, int32_t entityIndex);

}  // namespace zd
