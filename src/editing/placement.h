#pragma once

// Taking back an object that follows the mouse before it is placed. The commands that place objects (a new
// brush, entity or face, a paste, a brush of a typed size) only append records at the end of their tables, so
// a mark of the table sizes taken before them, with the selection, the brush a new face goes into and the
// derived data an append may have touched, is enough to put the document back exactly as it was.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/document.h"

namespace zd {

struct PlacementMark {
    int32_t entityCount = 0;
    std::vector<int32_t> brushCounts;  // per entity below entityCount
    std::vector<Vec3> origins;
    std::vector<int32_t> entityBoxes;
    // The brush a new face is added to, as it was before (a new face is dragged with its brush rebuilt).
    int32_t planeEntityIndex = -1;
    int32_t planeBrushIndex = -1;
    std::optional<Brush> planeBrush;
    std::vector<SelectionItem> selection;
};

// The mark of the document as it is now, before a placement adds anything.
PlacementMark markPlacement(const MapDocument& document);
// The same, and the brush a face is about to be added to.
PlacementMark markFacePlacement(const MapDocument& document, int32_t entityIndex, int32_t brushIndex);

// Removes every entity, brush and face added since the mark, gives back the derived data and the brush the
// mark kept, and the selection. Records the mark's tables no longer hold are left alone.
void takeBackPlacement(MapDocument& document, const PlacementMark& mark);

// Selects every brush, of the world and of every brush entity, and every point entity (an entity other than
// the world without brushes), entity by entity; the world entity itself is never selected.
void selectAllObjects(MapDocument& document);

}  // namespace zd
