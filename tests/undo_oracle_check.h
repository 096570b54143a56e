#pragma once

// The whole-map compare beside the undo history, as an oracle: a full copy of the entities as they were after
// the last command, compared with the document after the next one. The step the history recorded from its
// journal must be the step the compare records, and a command the history recorded nothing for must show no
// change in the compare (a write that bypassed the noting functions shows here).

#include <string>
#include <vector>

#include "editing/undo_history.h"
#include "editing/undo_oracle.h"

namespace zd::test {

class CompareOracle {
public:
    // The document as it is now (after an open, an undo or a redo) is the one the next check starts from.
    void follow(const MapDocument& document) { shadow_ = document.entities; }

    // After a command ended, `recorded` telling whether the history recorded a step for it: empty when the
    // history and the compare agree, else what differs.
    std::string check(const UndoHistory& history, const MapDocument& document, bool recorded) {
        UndoStep compared;
        const bool changed = recordStepByCompare(shadow_, document, compared);
        if (changed != recorded) {
            if (!recorded) {
                const std::string where =
                    compared.entities.empty() ? std::string("the entity count")
                                              : "entity slot " + std::to_string(compared.entities[0].entityIndex);
                return "the compare finds a change the history did not record, in " + where;
            }
            return "the history recorded a step in which the compare finds no change";
        }
        if (!recorded) return {};
        ++checkedSteps;
        return stepDifference(history.steps[static_cast<std::size_t>(history.doneCount - 1)], compared);
    }

    int32_t checkedSteps = 0;

private:
    std::vector<Entity> shadow_;
};

}  // namespace zd::test
