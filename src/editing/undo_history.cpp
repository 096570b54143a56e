#include "editing/undo_history.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "document/change_journal.h"
#include "editing/record_compare.h"

namespace zd {
namespace {

bool brushBefore(const NotedBrush& a, const NotedBrush& b) {
    return a.entityIndex != b.entityIndex ? a.entityIndex < b.entityIndex : a.brushIndex < b.brushIndex;
}

std::size_t textBytes(const std::string& text) {
    // Short texts live inside the record; longer ones on the heap, with their terminating zero.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

std::size_t brushBytes(const Brush& brush) {
    std::size_t bytes = brush.planes.capacity() * sizeof(Plane) + brush.vertices.capacity() * sizeof(Vec3) +
                        brush.edges.capacity() * sizeof(BrushEdge) + brush.dragAnchors.heapBytes();
    return bytes;
}

std::size_t recordBytes(const Entity& record) {
    std::size_t bytes = record.keyValues.capacity() * sizeof(KeyValue);
    for (const KeyValue& pair : record.keyValues) bytes += textBytes(pair.key) + textBytes(pair.value);
    return bytes;
}

void swapEntityRecord(Entity& a, Entity& b) {
    std::swap(a.keyValues, b.keyValues);
    std::swap(a.keyValueCount, b.keyValueCount);
    std::swap(a.origin, b.origin);
    std::swap(a.entityBoxIndex, b.entityBoxIndex);
}

// A step swapped with the document no longer leaves the slots it touched written since the last command:
// they now hold what the step's state holds.
void forgetSwappedSlots(MapDocument& document, const UndoStep& step) {
    ChangeJournal& journal = document.journal;
    journal.entityCount = static_cast<int32_t>(document.entities.size());
    if (journalIsEmpty(journal)) return;
    for (const EntitySlot& slot : step.entities) {
        std::erase_if(journal.entities, [&](const NotedEntity& noted) { return noted.entityIndex == slot.entityIndex; });
        journal.notedEntities.erase(slot.entityIndex);
        for (const BrushSlot& changed : slot.brushes) {
            std::erase_if(journal.brushes, [&](const NotedBrush& noted) {
                return noted.entityIndex == slot.entityIndex && noted.brushIndex == changed.brushIndex;
            });
            journal.notedBrushes.erase(journalBrushKey(slot.entityIndex, changed.brushIndex));
        }
    }
}

// Swaps the step's slots with the document's, so the step afterwards holds what the document held.
void swapStep(UndoHistory& history, UndoStep& step, MapDocument& document) {
    const auto otherCount = static_cast<std::size_t>(step.entityCount);
    const auto count = static_cast<int32_t>(document.entities.size());
    // A reader of the frozen document keeps what the swap is about to replace.
    if (document.journal.frozen.active)
        for (const EntitySlot& slot : step.entities) {
            freezeEntityRecord(document, slot.entityIndex);
            for (const BrushSlot& changed : slot.brushes) freezeBrush(document, slot.entityIndex, changed.brushIndex);
        }
    if (document.entities.size() < otherCount) document.entities.resize(otherCount);
    for (EntitySlot& slot : step.entities) {
        Entity& entity = document.entities[static_cast<std::size_t>(slot.entityIndex)];
        if (slot.recordChanged) swapEntityRecord(entity, slot.record);
        const auto otherBrushes = static_cast<std::size_t>(slot.record.brushCount);
        const auto brushes = static_cast<int32_t>(entity.brushes.size());
        if (entity.brushes.size() < otherBrushes) entity.brushes.resize(otherBrushes);
        for (BrushSlot& changed : slot.brushes)
            std::swap(entity.brushes[static_cast<std::size_t>(changed.brushIndex)], changed.brush);
        entity.brushes.resize(otherBrushes);
        entity.brushCount = slot.record.brushCount;
        slot.record.brushCount = brushes;
        // The figures' index follows what was swapped: the slots at a brush table's end that came or went,
        // then every swapped record. An entity beyond the table's old end is taken up whole below.
        if (otherBrushes != static_cast<std::size_t>(brushes)) noteBrushCountChanged(document, slot.entityIndex);
        if (slot.recordChanged) noteEntityChanged(document, slot.entityIndex);
        for (const BrushSlot& changed : slot.brushes)
            if (static_cast<std::size_t>(changed.brushIndex) < otherBrushes)
                noteBrushChanged(document, slot.entityIndex, changed.brushIndex);
    }
    document.entities.resize(otherCount);
    document.entityCount = step.entityCount;
    if (otherCount != static_cast<std::size_t>(count)) noteEntityCountChanged(document);
    step.entityCount = count;
    history.heldBytes -= step.bytes;
    step.bytes = stepBytes(step);
    history.heldBytes += step.bytes;
    forgetSwappedSlots(document, step);
}

void setSelection(MapDocument& document, const std::vector<SelectionItem>& selection) {
    document.selection = selection;
    document.selectionCount = static_cast<int32_t>(selection.size());
}

void dropOldestBeyondLimit(UndoHistory& history) {
    while (history.heldBytes > history.memoryLimit && history.steps.size() > 1 && history.doneCount > 0) {
        history.heldBytes -= history.steps.front().bytes;
        history.baseState = history.steps.front().state;
        history.steps.pop_front();
        --history.doneCount;
    }
}

}  // namespace

std::size_t stepBytes(const UndoStep& step) {
    std::size_t bytes = sizeof(UndoStep) + step.entities.capacity() * sizeof(EntitySlot) +
                        (step.selectionBefore.capacity() + step.selectionAfter.capacity()) * sizeof(SelectionItem);
    for (const EntitySlot& slot : step.entities) {
        bytes += recordBytes(slot.record) + slot.brushes.capacity() * sizeof(BrushSlot);
        for (const BrushSlot& changed : slot.brushes) bytes += brushBytes(changed.brush);
    }
    return bytes;
}

uint64_t currentState(const UndoHistory& history) {
    return history.doneCount > 0 ? history.steps[static_cast<std::size_t>(history.doneCount - 1)].state
                                 : history.baseState;
}

void resetHistory(UndoHistory& history, MapDocument& document) {
    history.steps.clear();
    history.doneCount = 0;
    history.heldBytes = 0;
    history.baseState = ++history.lastState;
    history.selectionAtBegin.clear();
    history.commandOpen = false;
    for (HistoryMark& mark : history.marks) mark = HistoryMark{};
    startJournal(document);
}

void beginCommand(UndoHistory& history, const MapDocument& document) {
    if (history.commandOpen) return;
    history.commandOpen = true;
    history.selectionAtBegin = document.selection;
}

bool endCommand(UndoHistory& history, MapDocument& document) {
    UndoStep step;
    step.selectionBefore = history.commandOpen ? std::move(history.selectionAtBegin) : document.selection;
    history.commandOpen = false;
    history.selectionAtBegin.clear();

    ChangeJournal& journal = document.journal;
    const auto count = static_cast<int32_t>(document.entities.size());
    step.entityCount = journal.recording ? journal.entityCount : count;
    bool contentsChanged = step.entityCount != count;
    if (journalIsEmpty(journal) && !contentsChanged) return false;

    // A mark set while this command went on names contents of its own: it holds once the command is recorded
    // only if nothing changed after it was set. A mark of the state before the command needs nothing.
    const uint64_t before = currentState(history);
    std::array<bool, kHistoryMarkCount> pendingMark{};
    std::array<bool, kHistoryMarkCount> wasAtMark{};
    for (int32_t m = 0; m < kHistoryMarkCount; ++m) {
        const HistoryMark& mark = history.marks[static_cast<std::size_t>(m)];
        const auto i = static_cast<std::size_t>(m);
        pendingMark[i] = mark.state == before && (!mark.entities.empty() || !mark.brushes.empty());
        wasAtMark[i] = pendingMark[i] && atMark(history, document, m);
    }

    // Slot by slot in the order of the tables, entity records with the brushes of their entity.
    std::sort(journal.entities.begin(), journal.entities.end(),
              [](const NotedEntity& a, const NotedEntity& b) { return a.entityIndex < b.entityIndex; });
    std::sort(journal.brushes.begin(), journal.brushes.end(), brushBefore);
    std::size_t r = 0;
    std::size_t b = 0;
    while (r < journal.entities.size() || b < journal.brushes.size()) {
        const int32_t e = r < journal.entities.size() &&
                                  (b >= journal.brushes.size() || journal.entities[r].entityIndex <= journal.brushes[b].entityIndex)
                              ? journal.entities[r].entityIndex
                              : journal.brushes[b].entityIndex;
        const Entity& now = entityOrAbsent(document, e);
        EntitySlot slot;
        slot.entityIndex = e;
        // An entity whose record was not written keeps its brush count: every change of a brush table's size
        // writes the record.
        int32_t oldBrushCount = now.brushCount;
        NotedEntity* noted = nullptr;
        if (r < journal.entities.size() && journal.entities[r].entityIndex == e) {
            noted = &journal.entities[r++];
            slot.recordChanged = !sameEntityRecord(now, noted->record);
            oldBrushCount = noted->record.brushCount;
        }
        for (; b < journal.brushes.size() && journal.brushes[b].entityIndex == e; ++b) {
            NotedBrush& old = journal.brushes[b];
            const BrushDifference difference = compareBrushes(brushOrAbsent(now, old.brushIndex), old.brush);
            if (difference == BrushDifference::None) continue;
            // A brush whose drag anchors alone changed goes into the step too, so that an undo gives back every
            // field; a command that changed nothing else records no step at all.
            if (difference == BrushDifference::Contents) contentsChanged = true;
            slot.brushes.push_back(BrushSlot{old.brushIndex, std::move(old.brush)});
        }
        if (!slot.recordChanged && slot.brushes.empty()) continue;
        if (slot.recordChanged) {
            contentsChanged = true;
            slot.record = std::move(noted->record);
        }
        slot.record.brushCount = oldBrushCount;
        step.entities.push_back(std::move(slot));
    }
    clearJournal(document);

    const auto settleMarks = [&] {
        for (int32_t m = 0; m < kHistoryMarkCount; ++m) {
            const auto i = static_cast<std::size_t>(m);
            if (!pendingMark[i]) continue;
            HistoryMark& mark = history.marks[i];
            // Contents the document left before the command ended are never reached again.
            mark.state = wasAtMark[i] ? currentState(history) : 0;
            mark.entities.clear();
            mark.brushes.clear();
        }
    };
    if (!contentsChanged) {
        settleMarks();
        return false;
    }

    step.selectionAfter = document.selection;
    step.state = ++history.lastState;
    step.bytes = stepBytes(step);
    for (std::size_t i = static_cast<std::size_t>(history.doneCount); i < history.steps.size(); ++i)
        history.heldBytes -= history.steps[i].bytes;
    history.steps.resize(static_cast<std::size_t>(history.doneCount));
    history.heldBytes += step.bytes;
    history.steps.push_back(std::move(step));
    history.doneCount = static_cast<int32_t>(history.steps.size());
    settleMarks();
    dropOldestBeyondLimit(history);
    return true;
}

bool undoStep(UndoHistory& history, MapDocument& document) {
    if (history.commandOpen || history.doneCount == 0) return false;
    UndoStep& step = history.steps[static_cast<std::size_t>(history.doneCount - 1)];
    swapStep(history, step, document);
    setSelection(document, step.selectionBefore);
    --history.doneCount;
    return true;
}

bool redoStep(UndoHistory& history, MapDocument& document) {
    if (history.commandOpen || history.doneCount >= static_cast<int32_t>(history.steps.size())) return false;
    UndoStep& step = history.steps[static_cast<std::size_t>(history.doneCount)];
    swapStep(history, step, document);
    setSelection(document, step.selectionAfter);
    ++history.doneCount;
    return true;
}

void setMark(UndoHistory& history, const MapDocument& document, int32_t index) {
    HistoryMark& mark = history.marks[static_cast<std::size_t>(index)];
    const ChangeJournal& journal = document.journal;
    mark.state = currentState(history);
    mark.entityCount = static_cast<int32_t>(document.entities.size());
    mark.entities.clear();
    mark.brushes.clear();
    for (const NotedEntity& noted : journal.entities)
        mark.entities.push_back(NotedEntity{noted.entityIndex, entityRecordOf(entityOrAbsent(document, noted.entityIndex))});
    for (const NotedBrush& noted : journal.brushes)
        mark.brushes.push_back(NotedBrush{noted.entityIndex, noted.brushIndex,
                                          brushOrAbsent(entityOrAbsent(document, noted.entityIndex), noted.brushIndex)});
}

bool atMark(const UndoHistory& history, const MapDocument& document, int32_t index) {
    const HistoryMark& mark = history.marks[static_cast<std::size_t>(index)];
    if (mark.state == 0 || mark.state != currentState(history)) return false;
    const ChangeJournal& journal = document.journal;
    if (journalIsEmpty(journal) && mark.entities.empty() && mark.brushes.empty()) return true;
    if (static_cast<int32_t>(document.entities.size()) != mark.entityCount) return false;
    // Every slot written since the last command ended must hold what it held at the mark: what the mark noted,
    // or, for a slot first written after the mark, what the journal noted then. A slot the mark noted that
    // the journal no longer holds must hold what the mark noted too.
    std::unordered_map<int32_t, const Entity*> markedRecords;
    std::unordered_map<int64_t, const Brush*> markedBrushes;
    for (const NotedEntity& noted : mark.entities) markedRecords.emplace(noted.entityIndex, &noted.record);
    for (const NotedBrush& noted : mark.brushes)
        markedBrushes.emplace(journalBrushKey(noted.entityIndex, noted.brushIndex), &noted.brush);
    const auto recordHolds = [&](int32_t e, const Entity& expected) {
        return sameEntityRecord(entityOrAbsent(document, e), expected);
    };
    const auto brushHolds = [&](int32_t e, int32_t b, const Brush& expected) {
        return compareBrushes(brushOrAbsent(entityOrAbsent(document, e), b), expected) != BrushDifference::Contents;
    };
    for (const NotedEntity& noted : journal.entities) {
        const auto marked = markedRecords.find(noted.entityIndex);
        if (!recordHolds(noted.entityIndex, marked != markedRecords.end() ? *marked->second : noted.record))
            return false;
    }
    for (const NotedEntity& noted : mark.entities)
        if (journal.notedEntities.count(noted.entityIndex) == 0 && !recordHolds(noted.entityIndex, noted.record))
            return false;
    for (const NotedBrush& noted : journal.brushes) {
        const auto marked = markedBrushes.find(journalBrushKey(noted.entityIndex, noted.brushIndex));
        if (!brushHolds(noted.entityIndex, noted.brushIndex,
                        marked != markedBrushes.end() ? *marked->second : noted.brush))
            return false;
    }
    for (const NotedBrush& noted : mark.brushes)
        if (journal.notedBrushes.count(journalBrushKey(noted.entityIndex, noted.brushIndex)) == 0 &&
            !brushHolds(noted.entityIndex, noted.brushIndex, noted.brush))
            return false;
    return true;
}

void setHistoryMemoryLimit(UndoHistory& history, std::size_t bytes) {
    history.memoryLimit = bytes;
    dropOldestBeyondLimit(history);
}

}  // namespace zd
