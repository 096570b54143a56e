#include "editing/undo_history.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace zd {
namespace {

// Numbers are compared by their bits: a NaN in derived data equals itself, and -0 differs from 0 as the
// formatted text does.
static_assert(sizeof(Vec3) == 3 * sizeof(double), "Vec3 must have no padding for a bitwise compare");
static_assert(sizeof(Edge) == 2 * sizeof(Vec3), "Edge must have no padding for a bitwise compare");

// Word by word rather than through memcmp: most tables here are a few dozen bytes, where a library call per
// table costs more than the compare, and every command compares the whole map.
bool sameWords(const void* a, const void* b, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    uint64_t difference = 0;
    for (std::size_t i = 0; i < bytes; i += sizeof(uint64_t)) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, q + i, sizeof y);
        difference |= x ^ y;
    }
    return difference == 0;
}

bool sameBits(double a, double b) { return sameWords(&a, &b, sizeof a); }
bool sameBits(const Vec3& a, const Vec3& b) { return sameWords(&a, &b, sizeof a); }

template <typename Record>
bool sameTable(const std::vector<Record>& a, const std::vector<Record>& b) {
    static_assert(sizeof(Record) % sizeof(uint64_t) == 0);
    return a.size() == b.size() && sameWords(a.data(), b.data(), a.size() * sizeof(Record));
}

// Everything of a plane but its dragAnchor, which only records where an interactive move started; the tail of
// its line too, which a save writes. Offsets and rotation are compared as the exact values a save writes, not
// as their whole numbers: clearing an offset of 0.25 changes the file.
bool samePlane(const Plane& a, const Plane& b) {
    return sameWords(a.points.data(), b.points.data(), sizeof a.points) && a.texture == b.texture &&
           sameBits(a.xOffset.real(), b.xOffset.real()) && sameBits(a.yOffset.real(), b.yOffset.real()) &&
           sameBits(a.rotation.real(), b.rotation.real()) && a.form == b.form && sameBits(a.uAxis, b.uAxis) &&
           sameBits(a.vAxis, b.vAxis) && a.tail == b.tail &&
           sameBits(a.xScale, b.xScale) && sameBits(a.yScale, b.yScale) && sameBits(a.normal, b.normal) &&
           sameBits(a.distance, b.distance) && a.polygonStart == b.polygonStart && a.polygonCount == b.polygonCount &&
           a.invalid == b.invalid && sameBits(a.center, b.center) && a.dominantAxis == b.dominantAxis &&
           sameBits(a.axisNormal, b.axisNormal);
}

enum class BrushDifference { None, AnchorsOnly, Contents };

BrushDifference compareBrushes(const Brush& a, const Brush& b) {
    if (!sameBits(a.mins, b.mins) || !sameBits(a.centerMins, b.centerMins) || !sameBits(a.centerMaxs, b.centerMaxs) || a.planeCount != b.planeCount || a.planes.size() != b.planes.size() ||
        a.vertexCount != b.vertexCount || a.edgeCount != b.edgeCount || a.broken != b.broken)
        return BrushDifference::Contents;
    bool anchors = false;
    for (std::size_t p = 0; p < a.planes.size(); ++p) {
        if (!samePlane(a.planes[p], b.planes[p])) return BrushDifference::Contents;
        if (!sameBits(a.planes[p].dragAnchor, b.planes[p].dragAnchor)) anchors = true;
    }
    if (!sameTable(a.vertices, b.vertices) || !sameTable(a.edges, b.edges)) return BrushDifference::Contents;
    return anchors ? BrushDifference::AnchorsOnly : BrushDifference::None;
}

// The entity record without its brush table (but with its brush count).
bool sameEntityRecord(const Entity& a, const Entity& b) {
    if (a.keyValueCount != b.keyValueCount || a.brushCount != b.brushCount || a.entityBoxIndex != b.entityBoxIndex ||
        !sameBits(a.origin, b.origin) || a.keyValues.size() != b.keyValues.size())
        return false;
    for (std::size_t i = 0; i < a.keyValues.size(); ++i)
        if (a.keyValues[i].key != b.keyValues[i].key || a.keyValues[i].value != b.keyValues[i].value) return false;
    return true;
}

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

const Entity kAbsentEntity{};
const Brush kAbsentBrush{};

// Compares one entity slot of the document with the shadow's; what differs moves from the shadow into the
// step and the shadow takes the document's contents. Returns whether anything but drag anchors differs.
bool recordEntitySlot(int32_t entityIndex, const Entity& now, Entity& old, UndoStep& step) {
    EntitySlot slot;
    slot.entityIndex = entityIndex;
    slot.recordChanged = !sameEntityRecord(now, old);
    bool contentsChanged = slot.recordChanged;
    const std::size_t nowBrushes = now.brushes.size();
    const std::size_t slots = std::max(nowBrushes, old.brushes.size());
    // Default brushes stand for the slots beyond the shorter table.
    if (old.brushes.size() < slots) old.brushes.resize(slots);
    for (std::size_t b = 0; b < slots; ++b) {
        const Brush& nowBrush = b < nowBrushes ? now.brushes[b] : kAbsentBrush;
        Brush& oldBrush = old.brushes[b];
        const BrushDifference difference = compareBrushes(nowBrush, oldBrush);
        if (difference == BrushDifference::None) continue;
        // A brush whose drag anchors alone changed goes into the step too, so that an undo gives back every
        // field; a command that changed nothing else records no step at all.
        if (difference == BrushDifference::Contents) contentsChanged = true;
        slot.brushes.push_back(BrushSlot{static_cast<int32_t>(b), std::move(oldBrush)});
        oldBrush = nowBrush;
    }
    old.brushes.resize(nowBrushes);
    if (!slot.recordChanged && slot.brushes.empty()) return false;
    slot.record.brushCount = old.brushCount;
    old.brushCount = now.brushCount;
    if (slot.recordChanged) {
        swapEntityRecord(slot.record, old);
        copyEntityRecord(old, now);
    }
    step.entities.push_back(std::move(slot));
    return contentsChanged;
}

// Swaps the step's slots with the document's, so the step afterwards holds what the document held; the
// shadow follows the document.
void swapStep(UndoStep& step, MapDocument& document, std::vector<Entity>& shadow) {
    const auto otherCount = static_cast<std::size_t>(step.entityCount);
    const auto count = static_cast<int32_t>(document.entities.size());
    if (document.entities.size() < otherCount) document.entities.resize(otherCount);
    if (shadow.size() < otherCount) shadow.resize(otherCount);
    for (EntitySlot& slot : step.entities) {
        Entity& entity = document.entities[static_cast<std::size_t>(slot.entityIndex)];
        Entity& mirror = shadow[static_cast<std::size_t>(slot.entityIndex)];
        if (slot.recordChanged) {
            swapEntityRecord(entity, slot.record);
            copyEntityRecord(mirror, entity);
        }
        const auto otherBrushes = static_cast<std::size_t>(slot.record.brushCount);
        const auto brushes = static_cast<int32_t>(entity.brushes.size());
        if (entity.brushes.size() < otherBrushes) entity.brushes.resize(otherBrushes);
        for (BrushSlot& changed : slot.brushes)
            std::swap(entity.brushes[static_cast<std::size_t>(changed.brushIndex)], changed.brush);
        entity.brushes.resize(otherBrushes);
        // The figures' index follows what was swapped: a brush table that grew or shrank is built anew.
        if (slot.recordChanged) noteEntityChanged(document, slot.entityIndex);
        if (otherBrushes != static_cast<std::size_t>(brushes)) noteTablesChanged(document);
        for (const BrushSlot& changed : slot.brushes)
            if (static_cast<std::size_t>(changed.brushIndex) < otherBrushes)
                noteBrushChanged(document, slot.entityIndex, changed.brushIndex);
        entity.brushCount = slot.record.brushCount;
        slot.record.brushCount = brushes;
        mirror.brushes.resize(otherBrushes);
        mirror.brushCount = entity.brushCount;
        for (const BrushSlot& changed : slot.brushes) {
            const auto b = static_cast<std::size_t>(changed.brushIndex);
            if (b < otherBrushes) mirror.brushes[b] = entity.brushes[b];
        }
    }
    if (otherCount != static_cast<std::size_t>(count)) noteTablesChanged(document);
    document.entities.resize(otherCount);
    shadow.resize(otherCount);
    document.entityCount = step.entityCount;
    step.entityCount = count;
}

void setSelection(MapDocument& document, const std::vector<SelectionItem>& selection) {
    document.selection = selection;
    document.selectionCount = static_cast<int32_t>(selection.size());
}

}  // namespace

void resetHistory(UndoHistory& history, const MapDocument& document) {
    history.steps.clear();
    history.doneCount = 0;
    history.shadow = document.entities;
    history.selectionAtBegin.clear();
    history.commandOpen = false;
}

void beginCommand(UndoHistory& history, const MapDocument& document) {
    if (history.commandOpen) return;
    history.commandOpen = true;
    history.selectionAtBegin = document.selection;
}

bool endCommand(UndoHistory& history, const MapDocument& document) {
    UndoStep step;
    step.selectionBefore = history.commandOpen ? std::move(history.selectionAtBegin) : document.selection;
    history.commandOpen = false;
    history.selectionAtBegin.clear();

    std::vector<Entity>& shadow = history.shadow;
    step.entityCount = static_cast<int32_t>(shadow.size());
    const std::size_t count = document.entities.size();
    const std::size_t slots = std::max(count, shadow.size());
    // Default entities stand for the slots beyond the shorter table.
    if (shadow.size() < slots) shadow.resize(slots);
    bool contentsChanged = static_cast<std::size_t>(step.entityCount) != count;
    for (std::size_t e = 0; e < slots; ++e) {
        const Entity& now = e < count ? document.entities[e] : kAbsentEntity;
        if (recordEntitySlot(static_cast<int32_t>(e), now, shadow[e], step)) contentsChanged = true;
    }
    shadow.resize(count);
    if (!contentsChanged) return false;

    step.selectionAfter = document.selection;
    history.steps.resize(static_cast<std::size_t>(history.doneCount));
    history.steps.push_back(std::move(step));
    history.doneCount = static_cast<int32_t>(history.steps.size());
    return true;
}

bool undoStep(UndoHistory& history, MapDocument& document) {
    if (history.commandOpen || history.doneCount == 0) return false;
    UndoStep& step = history.steps[static_cast<std::size_t>(history.doneCount - 1)];
    swapStep(step, document, history.shadow);
    setSelection(document, step.selectionBefore);
    --history.doneCount;
    return true;
}

bool redoStep(UndoHistory& history, MapDocument& document) {
    if (history.commandOpen || history.doneCount >= static_cast<int32_t>(history.steps.size())) return false;
    UndoStep& step = history.steps[static_cast<std::size_t>(history.doneCount)];
    swapStep(step, document, history.shadow);
    setSelection(document, step.selectionAfter);
    ++history.doneCount;
    return true;
}

}  // namespace zd
