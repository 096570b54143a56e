#pragma once

// The map as a depth-cued wireframe: brush edges with a cross at each brush's minimum corner, a square at each
// entity's origin with its configured box, and the selection over everything in signal colours. Every figure
// goes through the view's drawing context; nothing is stored between paints and the document is only read.

#include <cstdint>
#include <vector>

#include "document/document.h"

namespace zd {

enum DrawMode : int32_t {
    DrawNormal = 0,
    DrawHighlight = 1,  // the object is selected
    DrawErase = 2,      // its highlighted figure again in black, the view's background
};

// The pen index of the entity's class, from the first "classname" pair: 3 (dark blue) when there is none or
// the class is not one of the known prefixes.
int32_t entityClassColor(const Entity& entity);

// The threads a whole paint (drawScene) on a device with bands is drawn on, with the same pixels as on one:
// 0, as the editor runs, takes every usable core for a paint with many figures on the surface and one thread
// for the rest; a count above 0 takes that many for every such paint, as the tests that compare the two do.
void setPaintThreads(int32_t threads);

// Invalid entity, brush or view indices draw nothing; so does a view without a drawing context.
void drawScene(const MapDocument& document, int32_t view);
void drawSelection(const MapDocument& document, int32_t mode, int32_t view);
void drawEntity(const MapDocument& document, int32_t entity, int32_t mode, int32_t view);
void drawBrush(const MapDocument& document, int32_t entity, int32_t brush, int32_t mode, int32_t view);
// colour 0 depth-cues each edge.
void drawEdgeList(const MapDocument& document, const Edge* edges, int32_t count, int32_t colour, int32_t view);
void drawPlane(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane, int32_t mode,
               int32_t view);
// A compiler's leak path (map coordinates) in the leak pen, over whatever was drawn before it: one polyline
// through the points, broken only where a point is not visible in the view or lies beyond the device's
// coordinate range, so each stretch of visible points is one polyline.
void drawPointPath(const MapDocument& document, const std::vector<Vec3>& points, int32_t view);
void drawPlanePoint(const MapDocument& document, int32_t entity, int32_t brush, int32_t plane, int32_t point,
                    int32_t mode, int32_t view);

}  // namespace zd
