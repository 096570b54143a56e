/*
 * Changes the document's tables while keeping each count equal to its vector's size and the
 * journal informed. A change to an entity or brush runs in a fixed order: the slots about to
 * change are noted with their old contents, the table is changed, and where slots moved or a table
 * changed length the journal is told so afterwards. Removal fills the gap with the last record, so
 * an index held across a removal may name another record. Views and the selection are changed
 * without any note.
 */
#include "document/record_ops.h"

#include <utility>

#include "document/change_journal.h"

namespace zd {
namespace {

// Gives the table's storage back, not just its records.
template <typename Record>
void releaseTable(std::vector<Record>& table, int32_t& count) {
    // The empty temporary takes over the old storage and frees it at the end of the statement;
    // clear() would keep the capacity allocated.
    std::vector<Record>().swap(table);
    count = 0;
}

}  // namespace

// The axes count 0, 1, 2 for x, y, z, so FilterSides takes a plane of axis 1 and refuses one of
// axis 2.
bool takesPlane(int32_t filter, int32_t dominantAxis) {
    switch (filter) {
        case FilterX:
            return dominantAxis == 0;
        case FilterY:
            return dominantAxis == 1;
        case FilterFloors:
            return dominantAxis == 2;
        case FilterSides:
            return dominantAxis == 0 || dominantAxis == 1;
        default:
            return true;
    }
}

void destroyDocument(MapDocument& document) {
    // Nothing of a document being destroyed is kept for undo; the history is reset after it.
    stopJournal(document);
    // Nor is the spatial index followed through the removals below.
    noteTablesChanged(document);
    for (int32_t e = 0; e < document.entityCount; ++e) {
        Entity& entity = document.entities[e];
        releaseTable(entity.keyValues, entity.keyValueCount);
        // Always the last brush, so no brush has to be moved into a freed slot on the way.
        while (entity.brushCount > 0) removeBrush(document, e, entity.brushCount - 1);
        // The loop above leaves the vector empty but still holding its capacity, which goes back
        // here.
        releaseTable(entity.brushes, entity.brushCount);
    }
    releaseTable(document.entities, document.entityCount);
    releaseTable(document.views, document.viewCount);
    releaseTable(document.selection, document.selectionCount);
    document.headerLines.clear();
}

int32_t appendView(MapDocument& document) { return appendElement(document.views, document.viewCount, defaultView); }

void setViewDrawContext(MapDocument& document, int32_t viewIndex, DrawContext* drawContext) {
    if (viewIndex >= 0 && viewIndex < document.viewCount) document.views[viewIndex].drawContext = drawContext;
}

void setViewEye(MapDocument& document, int32_t viewIndex, int32_t x, int32_t y, int32_t z) {
    document.views[viewIndex].eye = Vec3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

void setViewPerspectiveBase(MapDocument& document, int32_t viewIndex, double perspectiveBase) {
    document.views[viewIndex].perspectiveBase = perspectiveBase;
}

int32_t appendSelectionItem(MapDocument& document) {
    return appendElement(document.selection, document.selectionCount, defaultSelectionItem);
}

// Frees the storage too, so a reference to a selection item must not be kept across this call.
void clearSelection(MapDocument& document) { releaseTable(document.selection, document.selectionCount); }

// The note must precede the caller's write, or the journal would keep the new contents as the old.
// The reference holds only until the entity table grows or shrinks.
Entity& entityForWrite(MapDocument& document, int32_t entityIndex) {
    noteEntityRecord(document, entityIndex);
    return document.entities[static_cast<std::size_t>(entityIndex)];
}

// Pairs have no note of their own: the whole entity record is noted for a change to one of them.
KeyValue& keyValueForWrite(MapDocument& document, int32_t entityIndex, int32_t pairIndex) {
    return entityForWrite(document, entityIndex).keyValues[static_cast<std::size_t>(pairIndex)];
}

// Notes this brush slot alone; a change to the length of the brush table also needs the entity
// noted, as the count lives in its record.
Brush& brushForWrite(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    noteBrush(document, entityIndex, brushIndex);
    return document.entities[static_cast<std::size_t>(entityIndex)].brushes[static_cast<std::size_t>(brushIndex)];
}

Plane& planeForWrite(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    return brushForWrite(document, entityIndex, brushIndex).planes[static_cast<std::size_t>(planeIndex)];
}

// The size before the append is the index the new entity will get. With 4 entities and a template
// of 2 brushes, entity 4 and its brush slots 0 and 1 are noted while they do not exist yet, and 4
// is returned.
int32_t appendEntity(MapDocument& document, const Entity& templateEntity) {
    const auto n = static_cast<int32_t>(document.entities.size());
    noteEntityRecord(document, n);
    for (int32_t b = 0; b < static_cast<int32_t>(templateEntity.brushes.size()); ++b) noteBrush(document, n, b);
    const int32_t added = appendElement(document.entities, document.entityCount, templateEntity);
    noteEntityCountChanged(document);
    return added;
}

// The template is taken by value and moved in, so a caller that passes std::move(brush) hands over
// its tables without copying them. The slot just past the end is noted before it is filled.
int32_t appendBrush(MapDocument& document, int32_t entityIndex, Brush templateBrush) {
    Entity& entity = entityForWrite(document, entityIndex);
    noteBrush(document, entityIndex, static_cast<int32_t>(entity.brushes.size()));
    entity.brushes.push_back(std::move(templateBrush));
    entity.brushCount = static_cast<int32_t>(entity.brushes.size());
    noteBrushCountChanged(document, entityIndex);
    return entity.brushCount - 1;
}

void removeEntity(MapDocument& document, int32_t entityIndex) {
    if (entityIndex < 0 || entityIndex > document.entityCount - 1) return;
    // Both the freed slot and the last one change as a whole, the freed slot's brush table up to the length of
    // the last one's, which moves in.
    const int32_t last = document.entityCount - 1;
    noteWholeEntity(document, entityIndex);
    noteWholeEntity(document, last);
    // Example: entity 1 with 2 brushes is removed and the last one has 6. Slots 0 to 5 of entity 1
    // are noted, since all six are filled by the move.
    for (int32_t b = 0; b < document.entities[static_cast<std::size_t>(last)].brushCount; ++b)
        noteBrush(document, entityIndex, b);
    Entity& entity = document.entities[static_cast<std::size_t>(entityIndex)];
    releaseTable(entity.keyValues, entity.keyValueCount);
    releaseTable(entity.brushes, entity.brushCount);
    removeElement(document.entities, document.entityCount, entityIndex);
    noteEntityCountChanged(document);
    // When the last entity itself was removed, entityIndex now equals the count and no slot was
    // refilled.
    if (entityIndex < document.entityCount) noteWholeEntityChanged(document, entityIndex);
}

int32_t addKeyValue(MapDocument& document, int32_t entityIndex) {
    Entity& entity = entityForWrite(document, entityIndex);
    return appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
}

// The last pair moves into the gap, so the order of pairs can change: removing index 1 from a, b,
// c, d leaves a, d, c. An index out of range removes nothing, though the entity has been noted by
// then.
void removeKeyValue(MapDocument& document, int32_t entityIndex, int32_t pairIndex) {
    Entity& entity = entityForWrite(document, entityIndex);
    if (pairIndex >= 0 && pairIndex <= entity.keyValueCount - 1)
        removeElement(entity.keyValues, entity.keyValueCount, pairIndex);
}

// Compares the exact text, case included. Where a key occurs twice, the lower index wins and the
// later pair stays hidden.
int32_t findKeyIndex(const MapDocument& document, int32_t entityIndex, const std::string& key) {
    const Entity& entity = document.entities[entityIndex];
    for (int32_t i = 0; i < entity.keyValueCount; ++i)
        if (entity.keyValues[i].key == key) return i;
    return -1;
}

// Chosen whenever the document is not const, and a hit notes the entity even if the caller only
// reads. Code that just looks should hold a const document; a miss notes nothing.
std::string* findKeyValue(MapDocument& document, int32_t entityIndex, const std::string& key) {
    const int32_t index = findKeyIndex(document, entityIndex, key);
    return index < 0 ? nullptr : &keyValueForWrite(document, entityIndex, index).value;
}

const std::string* findKeyValue(const MapDocument& document, int32_t entityIndex, const std::string& key) {
    const int32_t index = findKeyIndex(document, entityIndex, key);
    return index < 0 ? nullptr : &document.entities[entityIndex].keyValues[index].value;
}

// The first worldspawn entity decides alone: if it lacks "mapversion", the answer is false even
// when a later worldspawn has it.
bool isValveMap(const MapDocument& document) {
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const std::string* classname = findKeyValue(document, e, "classname");
        if (classname == nullptr || *classname != "worldspawn") continue;
        const std::string* version = findKeyValue(document, e, "mapversion");
        return version != nullptr && *version == "220";
    }
    return false;
}

void removeBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    if (brushIndex < 0 || brushIndex > document.entities[entityIndex].brushCount - 1) return;
    Entity& entity = entityForWrite(document, entityIndex);
    // Both slots are noted before either changes. Removing brush 1 of 5 notes slots 4 and 1; brush
    // 4 then becomes brush 1, and the count drops to 4.
    noteBrush(document, entityIndex, entity.brushCount - 1);
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    releaseTable(brush.planes, brush.planeCount);
    releaseTable(brush.vertices, brush.vertexCount);
    releaseTable(brush.edges, brush.edgeCount);
    brush.dragAnchors.clear();
    removeElement(entity.brushes, entity.brushCount, brushIndex);
    // The last brush moved into the freed slot, so that slot changed and the table lost its end.
    noteBrushCountChanged(document, entityIndex);
    if (brushIndex < entity.brushCount) noteBrushChanged(document, entityIndex, brushIndex);
}

void removePlane(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    if (planeIndex < 0 || planeIndex > document.entities[entityIndex].brushes[brushIndex].planeCount - 1) return;
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    // The drag anchors follow their faces: the last face's anchor moves into the freed slot as the face does.
    const int32_t last = brush.planeCount - 1;
    // The anchor table may be shorter than the plane table, hence both size tests. This runs
    // before the plane is removed, while last still names the final face. With 6 of each, removing
    // plane 2 puts anchor 5 in slot 2 and cuts the anchors to 5.
    if (static_cast<std::size_t>(planeIndex) < brush.dragAnchors.size())
        brush.dragAnchors[static_cast<std::size_t>(planeIndex)] = dragAnchorOf(brush, last);
    if (brush.dragAnchors.size() > static_cast<std::size_t>(last))
        brush.dragAnchors.resize(static_cast<std::size_t>(last));
    removeElement(brush.planes, brush.planeCount, planeIndex);
    noteBrushChanged(document, entityIndex, brushIndex);
}

void textureSummary(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t filter,
                    std::string& output) {
    static const std::string kNoPlanes = "(no planes)";
    const Brush& brush = document.entities[entityIndex].brushes[brushIndex];
    // The marker doubles as the "nothing taken yet" state: the first plane that passes the filter
    // replaces it with its texture, and later ones are compared with that. The first difference
    // clears the output and ends the walk.
    output = kNoPlanes;
    for (const Plane& plane : brush.planes) {
        if (!takesPlane(filter, plane.dominantAxis)) continue;
        if (output == kNoPlanes) output = plane.texture;
        if (plane.texture != output) {
            output.clear();
            return;
        }
    }
}

}  // namespace zd
