#pragma once

// The slow, sure way to record a step, kept for the tests: the document is compared slot by slot with a full
// copy of its entities as they were when the last step was recorded (a shadow), and every slot that differs
// goes into the step. A step the history records from its journal must equal the one this compare records.

#include <string>
#include <vector>

#include "document/document.h"
#include "editing/undo_history.h"

namespace zd {

// Compares the document with the shadow and fills `step` (entity count and slots; no selection, state or size)
// with the shadow's side of every slot that differs; the shadow then equals the document's entities. Returns
// whether anything but drag anchors differs, which is when the history records a step.
bool recordStepByCompare(std::vector<Entity>& shadow, const MapDocument& document, UndoStep& step);

// Empty when the two steps hold the same slots with the same contents (selections, states and sizes aside);
// otherwise the first difference, in words.
std::string stepDifference(const UndoStep& recorded, const UndoStep& compared);

}  // namespace zd
