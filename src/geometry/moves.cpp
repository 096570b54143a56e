/*
 * Carries out absolute moves of entities, brushes and single planes in the map document, with a
 * matching test for each that writes nothing. A brush or plane move takes the old reference point
 * (the brush's mins or the plane's drag anchor) and shifts the stored points by the offset from it
 * to the target. The tests use the same arithmetic as the moves, so what is checked is what would
 * be stored. Writing starts only once the whole move has passed; derived data follows, and the
 * entity is refreshed last.
 */
#include "geometry/moves.h"

#include <charconv>
#include <string>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "geometry/index_checks.h"

namespace zd {
namespace {

// The offset from the old corner is formed first and the target added to it: another order rounds
// differently, and a brush dragged out and back must land where this order puts it.
Vec3 translated(Vec3 point, Vec3 from, Vec3 to) {
    // With from.x 64 and to.x 100, a point at x 80 has the offset 16 and lands on 116.
    const Vec3 relative = point - from;
    return relative + to;
}

bool isStorable(Vec3 point) {
    return isStorableCoordinate(point.x) && isStorableCoordinate(point.y) && isStorableCoordinate(point.z);
}

void appendInteger(std::string& text, int32_t value) {
    // The longest int32_t, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code needs no test.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

}  // namespace

bool entityOriginFits(const MapDocument& document, int32_t entityIndex, double x, double y, double z) {
    if (!hasEntity(document, entityIndex) || findKeyValue(document, entityIndex, "origin") == nullptr) return true;
    return isStorable(Vec3{x, y, z});
}

bool brushMoveFits(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, double x, double y,
                   double z) {
    if (!hasBrush(document, entityIndex, brushIndex)) return true;
    const Brush& brush = document.entities[entityIndex].brushes[brushIndex];
    const Vec3 to{x, y, z};
    if (!isStorable(to)) return false;
    // A target in range is not enough: points beyond mins land further out, so each is tested
    // where the move would put it.
    for (const Plane& plane : brush.planes)
        for (const Vec3& point : plane.points)
            if (!isStorable(translated(point, brush.mins, to))) return false;
    return true;
}

bool planeMoveFits(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                   double x, double y, double z) {
    if (!hasPlane(document, entityIndex, brushIndex, planeIndex)) return true;
    const Brush& brush = document.entities[entityIndex].brushes[brushIndex];
    const Plane& plane = brush.planes[planeIndex];
    const Vec3 anchor = dragAnchorOf(brush, planeIndex);
    const Vec3 to{x, y, z};
    if (!isStorable(to)) return false;
    for (const Vec3& point : plane.points)
        if (!isStorable(translated(point, anchor, to))) return false;
    return true;
}

void setEntityOrigin(MapDocument& document, int32_t entityIndex, double x, double y, double z) {
    if (!hasEntity(document, entityIndex)) return;
    std::string* value = findKeyValue(document, entityIndex, "origin");
    if (value == nullptr || !isStorable(Vec3{x, y, z})) return;
    // The record takes the unrounded coordinates while the key gets whole numbers; a later
    // refreshEntity reads the origin back from the key.
    entityForWrite(document, entityIndex).origin = Vec3{x, y, z};
    // Formatted without the C locale: the application sets the locale from the environment.
    std::string text;
    appendInteger(text, truncToInt32(x));
    text += ' ';
    appendInteger(text, truncToInt32(y));
    text += ' ';
    appendInteger(text, truncToInt32(z));
    *value = text;
    // refreshEntity would note the change itself, but it is not called here.
    noteEntityChanged(document, entityIndex);
}

void moveBrushTo(MapDocument& document, int32_t entityIndex, int32_t brushIndex, double x, double y, double z) {
    if (!hasBrush(document, entityIndex, brushIndex) || !brushMoveFits(document, entityIndex, brushIndex, x, y, z))
        return;
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    const Vec3 from = brush.mins;
    const Vec3 to{x, y, z};
    for (Plane& plane : brush.planes)
        for (Vec3& point : plane.points) point = translated(point, from, to);
    // The vertex table holds every face's polygon too, and the edges point into it.
    for (Vec3& vertex : brush.vertices) vertex = translated(vertex, from, to);
    brush.mins = to;
    // Face centres are means of polygons in the vertex table, so this has to follow the shift of
    // the vertices.
    computeCenterBounds(brush);
    noteBrushChanged(document, entityIndex, brushIndex);
    // Without an "origin" key the entity's origin comes from its brushes' least corner, so the new
    // mins must be in place by now.
    refreshEntity(document, entityIndex);
}

void movePlaneTo(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex, double x,
                 double y, double z) {
    if (!hasPlane(document, entityIndex, brushIndex, planeIndex) ||
        !planeMoveFits(document, entityIndex, brushIndex, planeIndex, x, y, z))
        return;
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    Plane& plane = brush.planes[static_cast<std::size_t>(planeIndex)];
    const Vec3 to{x, y, z};
    const Vec3 anchor = dragAnchorOf(brush, planeIndex);
    for (Vec3& point : plane.points) point = translated(point, anchor, to);
    setDragAnchor(brush, planeIndex, to);
    // Moving one plane can reshape the neighbouring faces as well, so the whole brush is
    // recomputed, and before the refresh that may read its corner.
    rebuildBrush(document, entityIndex, brushIndex);
    refreshEntity(document, entityIndex);
}

}  // namespace zd
