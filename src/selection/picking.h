#pragma once

// Hit testing of handle points in the view: a pick projects the handle of every candidate and takes the
// nearest to the mouse (mx, my), screen-plane pixels relative to the view origin with y upward. There is no
// maximum distance; a pick that finds no visible candidate gives kind KindNone.

#include <cstdint>

#include "document/document.h"

namespace zd {

// The nearest brush (by its mins) or entity (by its origin): kind KindNone, KindEntity or KindBrush.
SelectionItem pickEntityOrBrush(const MapDocument& document, const View& view, int32_t mx, int32_t my);
// The same picks by a scan of every candidate, without the document's index: what the picks above must
// always give.
SelectionItem pickEntityOrBrushByScan(const MapDocument& document, const View& view, int32_t mx, int32_t my);
SelectionItem pickPlaneByScan(const MapDocument& document, const View& view, int32_t mx, int32_t my);
// Picks an entity or brush and removes it from the selection when it is there, else appends it.
void toggleEntityOrBrush(MapDocument& document, const View& view, int32_t mx, int32_t my);

// The nearest face (by its center); at equal distance a face of the selected brush wins.
SelectionItem pickPlane(const MapDocument& document, const View& view, int32_t mx, int32_t my);
// Makes the picked face the whole selection; a miss changes nothing.
void selectPlane(MapDocument& document, const View& view, int32_t mx, int32_t my);

// The nearest defining point of the first selected face or point's face: kind KindNone or KindPoint.
SelectionItem pickPlanePoint(const MapDocument& document, const View& view, int32_t mx, int32_t my);
// Makes the picked point the whole selection; picking the selected point again selects its face.
void selectPlanePoint(MapDocument& document, const View& view, int32_t mx, int32_t my);
// Re-lays the focused face through its polygon corner nearest the mouse, keeping its normal; false when that
// would store a point that is not storable, which leaves the face as it was.
bool snapPlaneToVertex(MapDocument& document, const View& view, int32_t mx, int32_t my);

// Step every selected face to the previous or next face of its brush, wrapping around; a lone selected brush
// becomes its face 0.
void previousPlane(MapDocument& document);
void nextPlane(MapDocument& document);

// The kind shared by every selection item; KindNone when the selection is empty or the kinds differ.
int32_t selectionKind(const MapDocument& document);

}  // namespace zd
