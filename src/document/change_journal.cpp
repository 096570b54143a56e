#include "document/change_journal.h"

namespace zd {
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

void stopJournal(MapDocument& document) {
    // Swapped out rather than cleared, so that the storage of a large journal goes too.
    document.journal = ChangeJournal{};
}

void noteEntityRecord(MapDocument& document, int32_t entityIndex) {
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
    ChangeJournal& journal = document.journal;
    if (!journal.recording || !journal.notedBrushes.insert(journalBrushKey(entityIndex, brushIndex)).second) return;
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
    if (!document.journal.recording) return;
    noteEntityRecord(document, entityIndex);
    const auto e = static_cast<std::size_t>(entityIndex);
    if (entityIndex < 0 || e >= document.entities.size()) return;
    const auto brushes = static_cast<int32_t>(document.entities[e].brushes.size());
    for (int32_t b = 0; b < brushes; ++b) noteBrush(document, entityIndex, b);
}

}  // namespace zd
