#include "geometry/plane_from_normal.h"

#include <cmath>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "geometry/index_checks.h"
#include "geometry/plane_equation.h"

namespace zd {
namespace {

constexpr double kPointSpacing = 64.0;

double component(Vec3 v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

bool setPlaneFromNormal(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                        double nx, double ny, double nz, int32_t pointIndex) {
    if (!hasPlane(document, entityIndex, brushIndex, planeIndex)) return true;
    Plane& plane = planeForWrite(document, entityIndex, brushIndex, planeIndex);
    const Brush& brush = document.entities[entityIndex].brushes[brushIndex];

    const bool usePolygon = plane.invalid == 0 && plane.polygonCount >= 1;
    const std::span<const Vec3> polygon = polygonOf(brush, plane);
    // A polygon index past the corners names no point: nothing is re-laid.
    if (usePolygon && (pointIndex < 0 || static_cast<std::size_t>(pointIndex) >= polygon.size())) return true;
    const Vec3 base = usePolygon ? polygon[static_cast<std::size_t>(pointIndex)] : plane.points[0];

    const Vec3 typed{nx, ny, nz};
    // A typed "nan" or "inf" gives no direction either: dividing by it would leave the face with points that
    // no map file can hold.
    const bool finite = std::isfinite(nx) && std::isfinite(ny) && std::isfinite(nz);
    const int32_t axis = finite ? dominantAxisOf(typed) : -1;
    if (axis == -1) {
        // The points stay, so the next rebuild brings the face back as it was.
        plane.dominantAxis = axis;
        if (plane.invalid == 0) plane.keepsBuiltCenter = 1;
        plane.invalid = 1;
        return true;
    }
    const double magnitude = std::fabs(component(typed, axis));
    const Vec3 normal{nx / magnitude, ny / magnitude, nz / magnitude};
    const Vec3 up = axis == 2 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    // Neither direction is normalised: (v x r) is |r|^2 times the normal, and only the direction counts.
    const Vec3 r = cross(up, normal);
    const Vec3 v = cross(r, normal);

    const Vec3 points[3] = {base, base + r * kPointSpacing, base + v * kPointSpacing};
    for (const Vec3& point : points)
        if (!isStorableCoordinate(point.x) || !isStorableCoordinate(point.y) || !isStorableCoordinate(point.z))
            return false;
    plane.dominantAxis = axis;
    for (int32_t k = 0; k < 3; ++k) plane.points[k] = points[k];
    rebuildBrush(document, entityIndex, brushIndex);
    refreshEntity(document, entityIndex);
    return true;
}

}  // namespace zd
