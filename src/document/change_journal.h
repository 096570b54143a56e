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

// The record in a slot, or a default one standing for a slot beyond the table.
const Entity& entityOrAbsent(const MapDocument& document, int32_t entityIndex);
const Brush& brushOrAbsent(const Entity& entity, int32_t brushIndex);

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

// Freezes the document as it is now for a reader that starts at its first entity, dropping any earlier
// freeze; returns the freeze's generation.
uint64_t freezeDocument(MapDocument& document);
// Ends the freeze (the reader is done or gave up) and drops what it kept.
void thawDocument(MapDocument& document);
// Keeps the slot's contents for the reader if the reader has yet to reach it and nothing kept it already. The
// noting functions call these before every write; the undo history calls them for the slots it swaps.
void freezeEntityRecord(MapDocument& document, int32_t entityIndex);
void freezeBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex);
// The slot as it was when the document was frozen: the kept contents, or else the document's own record.
const Entity& frozenEntityRecord(const MapDocument& document, int32_t entityIndex);
const Brush& frozenBrush(const MapDocument& document, int32_t entityIndex, int32_t brushIndex);

inline bool journalIsEmpty(const ChangeJournal& journal) {
    return journal.entities.empty() && journal.brushes.empty();
}

}  // namespace zd
