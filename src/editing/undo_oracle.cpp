/*
 * Walks the entity and brush slots of a document beside a shadow copy, moving the shadow's side of
 * each differing slot into a step and writing the document's side in its place. One pass thus both
 * records the step and readies the shadow for the next call, so the same shadow has to be carried
 * from call to call. A second function walks two steps in parallel and words the first mismatch.
 */
#include "editing/undo_oracle.h"

#include <algorithm>
#include <utility>

#include "editing/record_compare.h"

namespace zd {
namespace {

const Entity kAbsentEntity{};
const Brush kAbsentBrush{};

// Leaves out the brush table and its count, which recordEntitySlot carries over itself.
void swapEntityRecord(Entity& a, Entity& b) {
    std::swap(a.keyValues, b.keyValues);
    std::swap(a.keyValueCount, b.keyValueCount);
    std::swap(a.origin, b.origin);
    std::swap(a.entityBoxIndex, b.entityBoxIndex);
}

void copyEntityRecord(Entity& to, const Entity& from) {
    to.keyValues = from.keyValues;
    to.keyValueCount = from.keyValueCount;
    to.origin = from.origin;
    to.entityBoxIndex = from.entityBoxIndex;
}

// Returns whether contents changed, not whether a slot was added: a brush difference other than
// Contents still puts its slot in the step and updates the shadow, yet gives false.
bool recordEntitySlot(int32_t entityIndex, const Entity& now, Entity& old, UndoStep& step) {
    EntitySlot slot;
    slot.entityIndex = entityIndex;
    slot.recordChanged = !sameEntityRecord(now, old);
    bool contentsChanged = slot.recordChanged;
    const std::size_t nowBrushes = now.brushes.size();
    const std::size_t slots = std::max(nowBrushes, old.brushes.size());
    // Default brushes pad the shadow so that each index below `slots` is valid: with 2 old brushes
    // and 4 now, places 2 and 3 yield default brushes as the old side.
    if (old.brushes.size() < slots) old.brushes.resize(slots);
    for (std::size_t b = 0; b < slots; ++b) {
        const Brush& nowBrush = b < nowBrushes ? now.brushes[b] : kAbsentBrush;
        Brush& oldBrush = old.brushes[b];
        const BrushDifference difference = compareBrushes(nowBrush, oldBrush);
        if (difference == BrushDifference::None) continue;
        if (difference == BrushDifference::Contents) contentsChanged = true;
        // The old brush is moved out before the next line overwrites its place, so only the
        // document's side is copied.
        slot.brushes.push_back(BrushSlot{static_cast<int32_t>(b), std::move(oldBrush)});
        oldBrush = nowBrush;
    }
    // Brushes past the document's table can go only now, after the loop has moved their old
    // contents into the slot.
    old.brushes.resize(nowBrushes);
    if (!slot.recordChanged && slot.brushes.empty()) return false;
    slot.record.brushCount = old.brushCount;
    old.brushCount = now.brushCount;
    if (slot.recordChanged) {
        // The slot's record is still default here apart from its brush count, so the swap takes
        // the old pairs without copying and leaves defaults for the next line to fill.
        swapEntityRecord(slot.record, old);
        copyEntityRecord(old, now);
    }
    step.entities.push_back(std::move(slot));
    return contentsChanged;
}

}  // namespace

bool recordStepByCompare(std::vector<Entity>& shadow, const MapDocument& document, UndoStep& step) {
    step = UndoStep{};
    // Taken before the shadow grows. With 5 shadow entities and 3 in the document, the step keeps
    // 5, and slots 3 and 4 are compared with the absent entity.
    step.entityCount = static_cast<int32_t>(shadow.size());
    const std::size_t count = document.entities.size();
    const std::size_t slots = std::max(count, shadow.size());
    if (shadow.size() < slots) shadow.resize(slots);
    bool contentsChanged = static_cast<std::size_t>(step.entityCount) != count;
    for (std::size_t e = 0; e < slots; ++e) {
        const Entity& now = e < count ? document.entities[e] : kAbsentEntity;
        if (recordEntitySlot(static_cast<int32_t>(e), now, shadow[e], step)) contentsChanged = true;
    }
    shadow.resize(count);
    return contentsChanged;
}

std::string stepDifference(const UndoStep& recorded, const UndoStep& compared) {
    if (recorded.entityCount != compared.entityCount)
        return "entity count " + std::to_string(recorded.entityCount) + " recorded, " +
               std::to_string(compared.entityCount) + " by the compare";
    const std::size_t slots = std::max(recorded.entities.size(), compared.entities.size());
    // Slots are paired by position, so both steps must list them in the same order. Recorded slots
    // 2, 7 against compared 2, 5, 7 report 7 where the compare has 5; "missing" appears only when
    // one list runs out.
    for (std::size_t i = 0; i < slots; ++i) {
        if (i >= recorded.entities.size())
            return "entity slot " + std::to_string(compared.entities[i].entityIndex) + " missing from the step";
        if (i >= compared.entities.size())
            return "entity slot " + std::to_string(recorded.entities[i].entityIndex) + " not in the compare";
        const EntitySlot& a = recorded.entities[i];
        const EntitySlot& b = compared.entities[i];
        const std::string where = "entity slot " + std::to_string(a.entityIndex);
        if (a.entityIndex != b.entityIndex) return where + " recorded where the compare has " + std::to_string(b.entityIndex);
        if (a.recordChanged != b.recordChanged) return where + ": its record changed in one of them only";
        if (!sameEntityRecord(a.record, b.record)) return where + ": its old record differs";
        const std::size_t brushes = std::max(a.brushes.size(), b.brushes.size());
        for (std::size_t k = 0; k < brushes; ++k) {
            if (k >= a.brushes.size())
                return where + ": brush " + std::to_string(b.brushes[k].brushIndex) + " missing from the step";
            if (k >= b.brushes.size())
                return where + ": brush " + std::to_string(a.brushes[k].brushIndex) + " not in the compare";
            const std::string brush = where + ": brush " + std::to_string(a.brushes[k].brushIndex);
            if (a.brushes[k].brushIndex != b.brushes[k].brushIndex)
                return brush + " recorded where the compare has " + std::to_string(b.brushes[k].brushIndex);
            // Stricter than the contents test in recordEntitySlot: any difference at all counts.
            if (compareBrushes(a.brushes[k].brush, b.brushes[k].brush) != BrushDifference::None)
                return brush + ": its old contents differ";
        }
    }
    return {};
}

}  // namespace zd
