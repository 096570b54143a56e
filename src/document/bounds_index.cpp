#include "document/bounds_index.h"

#include "document/document.h"

namespace zd {
namespace {

void notePending(BoundsIndex& index, int32_t item) {
    const auto slot = static_cast<std::size_t>(item);
    if (index.isPending[slot] != 0) return;
    index.isPending[slot] = 1;
    index.pending.push_back(item);
}

// The item of an entity's own record or of one of its brushes, or -1 when the built index has no such item.
int32_t itemOf(const BoundsIndex& index, int32_t entityIndex, int32_t brushIndex) {
    if (entityIndex < 0 || static_cast<std::size_t>(entityIndex) + 1 >= index.entityStart.size()) return -1;
    const int32_t start = index.entityStart[static_cast<std::size_t>(entityIndex)];
    const int32_t end = index.entityStart[static_cast<std::size_t>(entityIndex) + 1];
    const int64_t item = int64_t{start} + 1 + brushIndex;
    if (brushIndex < -1 || item >= end) return -1;
    return static_cast<int32_t>(item);
}

void note(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    BoundsIndex& index = document.boundsIndex;
    if (!index.built) return;
    const int32_t item = itemOf(index, entityIndex, brushIndex);
    if (item < 0) {
        index.built = false;
        return;
    }
    notePending(index, item);
}

}  // namespace

void noteBrushChanged(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    if (brushIndex < 0) {
        noteTablesChanged(document);
        return;
    }
    note(document, entityIndex, brushIndex);
}

void noteEntityChanged(MapDocument& document, int32_t entityIndex) { note(document, entityIndex, -1); }

void noteTablesChanged(MapDocument& document) { document.boundsIndex.built = false; }

}  // namespace zd
