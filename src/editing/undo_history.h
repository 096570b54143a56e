#pragma once

// The undo history of a document. It keeps a shadow of the document's entities as they were at the end of the
// last command; when a command ends, the document is compared with the shadow slot by slot (entity records
// without their brushes, and brush records with their planes and derived data), and only the old contents of
// the slots that differ, the old table counts and the selection before and after become a step. A removal
// moves a table's last record into the freed slot, so slot contents and counts restore a table exactly.
// Undoing or redoing a step swaps its slots with the document's, so the same step serves both ways.
//
// Every change to the document's entities must lie inside a command (between beginCommand and endCommand):
// undo and redo assume the document equals the shadow. Views are not part of the history.

#include <cstdint>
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
};

struct UndoHistory {
    // Steps [0, doneCount) can be undone, the last first; steps from doneCount on can be redone.
    std::vector<UndoStep> steps;
    int32_t doneCount = 0;
    std::vector<Entity> shadow;
    std::vector<SelectionItem> selectionAtBegin;
    bool commandOpen = false;
};

// An empty history whose shadow is the document as it is now (after New or Open).
void resetHistory(UndoHistory& history, const MapDocument& document);

// Marks where a command begins and notes the selection. A begin while a command is open belongs to that
// command (a key pressed during a drag) and does nothing.
void beginCommand(UndoHistory& history, const MapDocument& document);

// Ends the open command (or, without one, treats the changes since the last end as one): when the document
// differs from the shadow, records a step, drops the steps that could be redone and returns true; a command
// that changed nothing records nothing and returns false.
bool endCommand(UndoHistory& history, const MapDocument& document);

// Puts the document back as it was before the last done step, selection included; false when there is
// nothing to undo or a command is open.
bool undoStep(UndoHistory& history, MapDocument& document);

// Does the next undone step again, selection included; false when there is nothing to redo or a command is
// open.
bool redoStep(UndoHistory& history, MapDocument& document);

}  // namespace zd
