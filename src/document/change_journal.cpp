/*
 * Keeps the contents that entity and brush slots had before they are written, for two independent
 * consumers held in the same document journal: the list of changes since the journal was last
 * cleared, and a frozen view for a reader walking the document while it is edited. A writer calls
 * a note function before changing a slot; that call first offers the old contents to the freeze,
 * then adds them to the journal. In both stores the first note of a slot wins, so later writes
 * cannot replace the old contents. The frozen getters look in the kept entries first and fall back
 * to the live document.
 */
#include "document/change_journal.h"

namespace zd {
// The result has an empty brush table even where brushCount is above zero, so that count must not
// be used to index its brushes. Fields are copied one by one: one added to Entity and not copied
// here would hold its default in every note.
Entity entityRecordOf(const Entity& entity) {
    Entity record;
    record.keyValues = entity.keyValues;
    record.keyValueCount = entity.keyValueCount;
    record.brushCount = entity.brushCount;
    record.origin = entity.origin;
    record.entityBoxIndex = entity.entityBoxIndex;
    return record;
}

void clearJournal(MapDocument& document) {
    ChangeJournal& journal = document.journal;
    // The lists and the sets must be emptied together, since a slot left in a set would count as
    // noted and its next change would be lost. The recording flag and the freeze stay as they are.
    journal.entities.clear();
    journal.brushes.clear();
    journal.notedEntities.clear();
    journal.notedBrushes.clear();
    journal.entityCount = static_cast<int32_t>(document.entities.size());
}

void startJournal(MapDocument& document) {
    clearJournal(document);
    document.journal.recording = true;
}

// The freeze lives inside the journal, so this ends it as well.
void stopJournal(MapDocument& document) {
    // Swapped out rather than cleared, so that the storage of a large journal goes too.
    document.journal = ChangeJournal{};
}

namespace {

// Static objects, so that a reference to an absent slot stays valid after the call. The absent
// entity has no brushes, so looking up a brush in it gives the absent brush.
const Entity kAbsentEntity{};
const Brush kAbsentBrush{};

}  // namespace

const Entity& entityOrAbsent(const MapDocument& document, int32_t e) {
    const auto slot = static_cast<std::size_t>(e);
    return e >= 0 && slot < document.entities.size() ? document.entities[slot] : kAbsentEntity;
}

const Brush& brushOrAbsent(const Entity& entity, int32_t b) {
    const auto slot = static_cast<std::size_t>(b);
    return b >= 0 && slot < entity.brushes.size() ? entity.brushes[slot] : kAbsentBrush;
}

uint64_t freezeDocument(MapDocument& document) {
    // Shared by all documents, so two freezes get different generations even across documents; the
    // first is 1.
    static uint64_t lastGeneration = 0;
    FrozenSlots& frozen = document.journal.frozen;
    frozen = FrozenSlots{};
    frozen.active = true;
    frozen.generation = ++lastGeneration;
    frozen.entityCount = static_cast<int32_t>(document.entities.size());
    return frozen.generation;
}

void thawDocument(MapDocument& document) { document.journal.frozen = FrozenSlots{}; }

void freezeEntityRecord(MapDocument& document, int32_t entityIndex) {
    FrozenSlots& frozen = document.journal.frozen;
    // The reader reads an entity's record when it reaches the entity, and keeps its brush count itself.
    if (!frozen.active || entityIndex >= frozen.entityCount || entityIndex < frozen.readerEntity ||
        (entityIndex == frozen.readerEntity && frozen.readerBrush >= 0))
        return;
    // The place is the list's size before the push below, which makes it the index of the entry
    // about to be added.
    if (!frozen.entityPlaces.emplace(entityIndex, frozen.entities.size()).second) return;
    frozen.entities.push_back(NotedEntity{entityIndex, entityRecordOf(entityOrAbsent(document, entityIndex))});
}

void freezeBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    FrozenSlots& frozen = document.journal.frozen;
    // With the reader at entity 5, brush 3, a write to brush 2 of that entity keeps nothing, while
    // brush 3 or any brush of entity 6 is kept. Entities at or past entityCount were not in the
    // table at the freeze.
    if (!frozen.active || entityIndex >= frozen.entityCount || entityIndex < frozen.readerEntity ||
        (entityIndex == frozen.readerEntity && brushIndex < frozen.readerBrush))
        return;
    if (!frozen.brushPlaces.emplace(journalBrushKey(entityIndex, brushIndex), frozen.brushes.size()).second) return;
    frozen.brushes.push_back(
        NotedBrush{entityIndex, brushIndex, brushOrAbsent(entityOrAbsent(document, entityIndex), brushIndex)});
}

// A kept record has no brush table, so brushes are to be read through frozenBrush. Without a kept
// entry the reference is to the live slot, and a later write shows through it.
const Entity& frozenEntityRecord(const MapDocument& document, int32_t entityIndex) {
    const FrozenSlots& frozen = document.journal.frozen;
    const auto place = frozen.entityPlaces.find(entityIndex);
    if (place != frozen.entityPlaces.end()) return frozen.entities[place->second].record;
    return entityOrAbsent(document, entityIndex);
}

const Brush& frozenBrush(const MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    const FrozenSlots& frozen = document.journal.frozen;
    const auto place = frozen.brushPlaces.find(journalBrushKey(entityIndex, brushIndex));
    if (place != frozen.brushPlaces.end()) return frozen.brushes[place->second].brush;
    return brushOrAbsent(entityOrAbsent(document, entityIndex), brushIndex);
}

void noteEntityRecord(MapDocument& document, int32_t entityIndex) {
    // Comes before the journal's own test because a slot already noted there may still be needed
    // by a freeze begun since.
    freezeEntityRecord(document, entityIndex);
    ChangeJournal& journal = document.journal;
    if (!journal.recording || !journal.notedEntities.insert(entityIndex).second) return;
    NotedEntity& noted = journal.entities.emplace_back();
    noted.entityIndex = entityIndex;
    const auto e = static_cast<std::size_t>(entityIndex);
    // A slot first written now has had these contents since the command began: every change of a table's
    // size notes the slots it adds or frees before it makes them.
    if (entityIndex >= 0 && e < document.entities.size()) noted.record = entityRecordOf(document.entities[e]);
}

void noteBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    freezeBrush(document, entityIndex, brushIndex);
    ChangeJournal& journal = document.journal;
    if (!journal.recording || !journal.notedBrushes.insert(journalBrushKey(entityIndex, brushIndex)).second) return;
    // The entry is added even when the slot does not exist; its brush then stays the default one,
    // which stands for absent.
    NotedBrush& noted = journal.brushes.emplace_back();
    noted.entityIndex = entityIndex;
    noted.brushIndex = brushIndex;
    const auto e = static_cast<std::size_t>(entityIndex);
    const auto b = static_cast<std::size_t>(brushIndex);
    if (entityIndex >= 0 && e < document.entities.size() && brushIndex >= 0 &&
        b < document.entities[e].brushes.size())
        noted.brush = document.entities[e].brushes[b];
}

void noteWholeEntity(MapDocument& document, int32_t entityIndex) {
    if (!document.journal.recording && !document.journal.frozen.active) return;
    // Done before the range check, so that a slot beyond the table is still noted as absent.
    noteEntityRecord(document, entityIndex);
    const auto e = static_cast<std::size_t>(entityIndex);
    if (entityIndex < 0 || e >= document.entities.size()) return;
    const auto brushes = static_cast<int32_t>(document.entities[e].brushes.size());
    for (int32_t b = 0; b < brushes; ++b) noteBrush(document, entityIndex, b);
}

}  // namespace zd
