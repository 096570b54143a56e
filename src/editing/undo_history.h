#pragma once

// The undo history of a document. Every function that writes an entity record or a brush notes the slot's old
// contents in the document's journal first (record_ops.h); when a command ends, the noted slots whose contents
// differ now, the old table counts and the selection before and after become a step, so a command costs what
// it changed: one that changed nothing records nothing and reads nothing of the map. A removal moves a table's
// last record into the freed slot, so slot contents and counts restore a table exactly. Undoing or redoing a
// step swaps its slots with the document's, so the same step serves both ways.
//
// Every change to the document's entities must lie inside a command (between beginCommand and endCommand),
// made through the noting functions. Views are not part of the history. The history holds at most
// memoryLimit bytes of steps, dropping the oldest first; the newest step is kept whatever its size, so the
// last command can always be taken back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "document/document.h"

namespace zd {

// One brush slot of an entity as the other side of a step has it; a default brush stands for a slot beyond
// that side's table.
struct BrushSlot {
    int32_t brushIndex = 0;
    Brush brush;
};

// One entity slot as the other side of a step has it. `record` carries the entity's pairs and derived data
// when `recordChanged` is set, and its brush count always; its own brush table stays empty, the brushes that
// differ are in `brushes`. A default entity stands for a slot beyond that side's table.
struct EntitySlot {
    int32_t entityIndex = 0;
    bool recordChanged = false;
    Entity record;
    std::vector<BrushSlot> brushes;
};

struct UndoStep {
    int32_t entityCount = 0;  // the other side's entity count
    std::vector<EntitySlot> entities;
    std::vector<SelectionItem> selectionBefore;
    std::vector<SelectionItem> selectionAfter;
    uint64_t state = 0;      // the state of the document this step leads to (see currentState)
    std::size_t bytes = 0;   // what the step holds, records and their tables
};

// A point the document was at, to tell later whether it has moved on from it without comparing the map: the
// history's state then, and the slots written since the last command ended as they were at the mark (a mark
// set while a drag goes on, or after writes made outside any command).
struct HistoryMark {
    uint64_t state = 0;  // 0: a state the document never comes back to
    int32_t entityCount = 0;
    std::vector<NotedEntity> entities;
    std::vector<NotedBrush> brushes;
};

inline constexpr std::size_t kDefaultUndoMemory = std::size_t{256} << 20;
inline constexpr int32_t kHistoryMarkCount = 3;

struct UndoHistory {
    // Steps [0, doneCount) can be undone, the last first; steps from doneCount on can be redone.
    std::deque<UndoStep> steps;
    int32_t doneCount = 0;
    std::vector<SelectionItem> selectionAtBegin;
    bool commandOpen = false;
    // States are numbered as they are made and never reused, so a mark of a state that was dropped or undone and
    // replaced never matches again.
    uint64_t baseState = 0;  // the state before the oldest step held
    uint64_t lastState = 0;
    std::size_t heldBytes = 0;
    std::size_t memoryLimit = kDefaultUndoMemory;
    std::array<HistoryMark, kHistoryMarkCount> marks;
};

// An empty history of the document as it is now (after New or Open); the document's journal starts noting.
// The memory limit and the state numbers are kept.
void resetHistory(UndoHistory& history, MapDocument& document);

// Marks where a command begins and notes the selection. A begin while a command is open belongs to that
// command (a key pressed during a drag) and does nothing.
void beginCommand(UndoHistory& history, const MapDocument& document);

// Ends the open command (or, without one, treats the changes since the last end as one): when a noted slot
// differs from its old contents, records a step, drops the steps that could be redone, then the oldest steps
// while the history holds more than its limit, and returns true; a command that changed nothing records nothing
// and returns false. Either way the journal is emptied.
bool endCommand(UndoHistory& history, MapDocument& document);

// Puts the document back as it was before the last done step, selection included; false when there is
// nothing to undo or a command is open.
bool undoStep(UndoHistory& history, MapDocument& document);

// Does the next undone step again, selection included; false when there is nothing to redo or a command is
// open.
bool redoStep(UndoHistory& history, MapDocument& document);

// The state the document is at: the state of the last done step, or the base state.
uint64_t currentState(const UndoHistory& history);

// Sets mark `mark` (0 to kHistoryMarkCount - 1) to the document as it is now; costs what the open command has
// written so far.
void setMark(UndoHistory& history, const MapDocument& document, int32_t mark);
// Whether the document is as it was at the mark (drag anchors aside); costs what has been written since the
// last command ended.
bool atMark(const UndoHistory& history, const MapDocument& document, int32_t mark);

// Sets the most the steps may hold and drops the oldest steps beyond it.
void setHistoryMemoryLimit(UndoHistory& history, std::size_t bytes);

// The bytes one step holds, as heldBytes counts them.
std::size_t stepBytes(const UndoStep& step);

}  // namespace zd
