#pragma once

// The small operations on a document's tables that the rest of the editor calls by name. None of them
// rebuilds a brush or refreshes an entity; callers do that where a change needs it.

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

int32_t addKeyValue(MapDocument& document, int32_t entityIndex);
void removeKeyValue(MapDocument& document, int32_t entityIndex, int32_t pairIndex);
int32_t findKeyIndex(const MapDocument& document, int32_t entityIndex, const std::string& key);
// The stored value of the first pair with that key, which the caller may change in place; null when none.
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
