#pragma once

// The small operations on a document's tables that the rest of the editor calls by name. None of them
// rebuilds a brush or refreshes an entity; callers do that where a change needs it.
//
// Every change to an entity record or a brush goes through one of the writing functions here, which note the
// slot's old contents in the document's journal first (change_journal.h): the undo history records a
// command's step from those notes alone, so a write that bypasses them is a change undo cannot take back.

#include <cstdint>
#include <string>

#include "document/document.h"

namespace zd {

enum TextureFilter : int32_t {
    FilterX = 0,
    FilterY = 1,
    FilterFloors = 2,
    FilterSides = 3,
    FilterAll = -1,  // any value other than 0..3 takes every plane
};

// Whether a plane with that dominant axis passes the filter: any value other than 0..3 takes every plane.
bool takesPlane(int32_t filter, int32_t dominantAxis);

void destroyDocument(MapDocument& document);

int32_t appendView(MapDocument& document);
void setViewDrawContext(MapDocument& document, int32_t viewIndex, DrawContext* drawContext);
void setViewEye(MapDocument& document, int32_t viewIndex, int32_t x, int32_t y, int32_t z);
void setViewPerspectiveBase(MapDocument& document, int32_t viewIndex, double perspectiveBase);

int32_t appendSelectionItem(MapDocument& document);
void clearSelection(MapDocument& document);

// The entity's record for writing its pairs, origin or box; never its brushes, which brushForWrite hands out.
Entity& entityForWrite(MapDocument& document, int32_t entityIndex);
KeyValue& keyValueForWrite(MapDocument& document, int32_t entityIndex, int32_t pairIndex);
// A brush for writing any of its fields, its planes and derived tables included.
Brush& brushForWrite(MapDocument& document, int32_t entityIndex, int32_t brushIndex);
Plane& planeForWrite(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex);

// A new last entity, or brush of an entity, copied from the template; returns its index.
int32_t appendEntity(MapDocument& document, const Entity& templateEntity);
int32_t appendBrush(MapDocument& document, int32_t entityIndex, Brush templateBrush);
// Removes an entity with its pairs and brushes; the last entity moves into its slot.
void removeEntity(MapDocument& document, int32_t entityIndex);

int32_t addKeyValue(MapDocument& document, int32_t entityIndex);
void removeKeyValue(MapDocument& document, int32_t entityIndex, int32_t pairIndex);
int32_t findKeyIndex(const MapDocument& document, int32_t entityIndex, const std::string& key);
// The stored value of the first pair with that key, which the caller may change in place (the entity is
// noted for writing); null when none.
std::string* findKeyValue(MapDocument& document, int32_t entityIndex, const std::string& key);
const std::string* findKeyValue(const MapDocument& document, int32_t entityIndex, const std::string& key);

// True when the map's world entity (the first with "classname" "worldspawn") holds "mapversion" "220": the
// map is written in the Valve form, whose faces carry their own texture axes.
bool isValveMap(const MapDocument& document);

void removeBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex);
void removePlane(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex);

// The brush's common texture name over the planes the filter takes: "(no planes)" when it takes none, the
// name when all agree, empty when they differ.
void textureSummary(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t filter,
                    std::string& output);

}  // namespace zd
