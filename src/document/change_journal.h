#pragma once

// Noting the old contents of the slots a command writes, before it writes them (the journal of
// MapDocument). The undo history turns the journal into a step when the command ends; record_ops.h has the
// writing functions that note through these.

#include <cstdint>

#include "document/document.h"

namespace zd {

// The key of a brush slot in the journal's set of noted brushes.
inline int64_t journalBrushKey(int32_t entityIndex, int32_t brushIndex) {
    return (static_cast<int64_t>(entityIndex) << 32) | static_cast<int64_t>(static_cast<uint32_t>(brushIndex));
}

// The entity record without its brush table, with its brush count.
Entity entityRecordOf(const Entity& entity);

// Starts noting, with an empty journal, from the document as it is now.
void startJournal(MapDocument& document);
// Stops noting and forgets what was noted (before the document is destroyed or replaced wholesale).
void stopJournal(MapDocument& document);
// Forgets what was noted and goes on noting from the document as it is now.
void clearJournal(MapDocument& document);

// Notes the entity record of slot `entityIndex` (its pairs, origin, box and brush count) unless it is noted
// already; a slot beyond the table is noted as absent.
void noteEntityRecord(MapDocument& document, int32_t entityIndex);
// Notes brush slot `brushIndex` of entity `entityIndex` the same way.
void noteBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex);
// Notes the record and every brush of an entity, for a change that replaces the slot as a whole.
void noteWholeEntity(MapDocument& document, int32_t entityIndex);

inline bool journalIsEmpty(const ChangeJournal& journal) {
    return journal.entities.empty() && journal.brushes.empty();
}

}  // namespace zd
