#pragma once

// The pieces the undo rows of undo_bench and scale_bench share: a stopwatch in milliseconds, and one round of
// undoing and redoing the history's last step.

#include <algorithm>
#include <chrono>

#include "document/document.h"
#include "editing/undo_history.h"

namespace zd::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times an undo and a redo of the last step, keeping the best of each, then undoes it again, so that the next
// round starts from the same map.
inline void timeUndoAndRedo(UndoHistory& history, MapDocument& document, double& undo, double& redo) {
    auto start = Clock::now();
    undoStep(history, document);
    undo = std::min(undo, millisecondsSince(start));
    start = Clock::now();
    redoStep(history, document);
    redo = std::min(redo, millisecondsSince(start));
    undoStep(history, document);
}

}  // namespace zd::bench
