#include "geometry/brush_rebuild.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/numeric.h"
#include "geometry/plane_equation.h"

namespace zd {
namespace {

constexpr double kStartSquareHalfSize = 16384.0;
constexpr double kMinsStart = 200000.0;

// The rebuild runs on every mouse move of a face drag, so each clip writes into this buffer and swaps it with
// the face's polygon: once both have grown to the largest polygon seen, clipping allocates nothing.
thread_local std::vector<Vec3> clipScratch;

bool sameEdge(const Edge& edge, Vec3 start, Vec3 end) {
    return (edge.start == start && edge.end == end) || (edge.start == end && edge.end == start);
}

void setPolygonCount(Plane& plane) { plane.polygonCount = static_cast<int32_t>(plane.polygon.size()); }

// Keeps the part of the face's polygon on the inner side of `clipper`; an empty result leaves the polygon
// as it was and reports false.
bool clipPolygon(Plane& face, const Plane& clipper) {
    const std::vector<Vec3>& v = face.polygon;
    const std::size_t n = v.size();
    std::vector<Vec3>& output = clipScratch;
    output.clear();
    if (n == 0) return false;
    double previous = dot(clipper.normal, v[0]);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t next = (k + 1) % n;
        const double following = dot(clipper.normal, v[next]);
        const bool inside = previous <= clipper.distance;
        const bool nextInside = following <= clipper.distance;
        if (inside) output.push_back(v[k]);
        if (inside != nextInside) {
            const double t = (clipper.distance - previous) / (following - previous);
            output.push_back(v[k] + (v[next] - v[k]) * t);
        }
        previous = following;
    }
    if (output.empty()) return false;
    std::swap(face.polygon, output);
    setPolygonCount(face);
    return true;
}

}  // namespace

void computeFacePolygon(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    Entity& entity = document.entities[static_cast<std::size_t>(entityIndex)];
    Brush& brush = entity.brushes[static_cast<std::size_t>(brushIndex)];
    Plane& face = brush.planes[static_cast<std::size_t>(planeIndex)];
    if (face.invalid != 0) {
        face.center = face.points[0];
        return;
    }
    face.dominantAxis = dominantAxisOf(face.normal);
    if (face.dominantAxis == -1) {
        face.invalid = 1;
        return;
    }
    const Vec3 up = face.dominantAxis == 2 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    const Vec3 r = cross(up, face.normal);
    const Vec3 u = cross(r, face.normal);
    const Vec3 bigR = r * kStartSquareHalfSize;
    const Vec3 bigU = u * kStartSquareHalfSize;
    const Vec3 o = face.points[0];
    face.polygon.resize(4);
    face.polygon[0] = o - bigR + bigU;
    face.polygon[1] = o + bigR + bigU;
    face.polygon[2] = o + bigR - bigU;
    face.polygon[3] = o - bigR - bigU;
    setPolygonCount(face);
    for (std::size_t q = 0; q < brush.planes.size(); ++q) {
        if (q == static_cast<std::size_t>(planeIndex)) continue;
        const Plane& clipper = brush.planes[q];
        if (clipper.invalid != 0) continue;
        if (!clipPolygon(face, clipper)) brush.broken = 1;
    }
    computeAxisNormal(face);
    computeCenter(face);
}

void rebuildBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    Entity& entity = document.entities[static_cast<std::size_t>(entityIndex)];
    Brush& brush = entity.brushes[static_cast<std::size_t>(brushIndex)];
    brush.broken = 0;
    // clear() keeps the capacity, so a rebuild during a drag does not reallocate these tables.
    brush.vertices.clear();
    brush.vertexCount = 0;
    brush.edges.clear();
    brush.edgeCount = 0;
    for (Plane& plane : brush.planes) computePlaneEquation(plane);
    const int32_t planeCount = static_cast<int32_t>(brush.planes.size());
    for (int32_t i = 0; i < planeCount; ++i) {
        computeFacePolygon(document, entityIndex, brushIndex, i);
        const Plane& plane = brush.planes[static_cast<std::size_t>(i)];
        const std::size_t count = static_cast<std::size_t>(std::max(plane.polygonCount, 0));
        const std::size_t n = std::min(count, plane.polygon.size());
        for (std::size_t j = 0; j < n; ++j) {
            const Vec3 start = plane.polygon[j];
            const Vec3 end = plane.polygon[(j + 1) % n];
            appendElement(brush.vertices, brush.vertexCount, start);
            const bool known = std::any_of(brush.edges.begin(), brush.edges.end(),
                                           [&](const Edge& edge) { return sameEdge(edge, start, end); });
            if (!known) appendElement(brush.edges, brush.edgeCount, Edge{start, end});
        }
    }
    if (!brush.vertices.empty()) {
        brush.mins = Vec3{kMinsStart, kMinsStart, kMinsStart};
        for (const Vec3& vertex : brush.vertices) {
            if (vertex.x < brush.mins.x) brush.mins.x = vertex.x;
            if (vertex.y < brush.mins.y) brush.mins.y = vertex.y;
            if (vertex.z < brush.mins.z) brush.mins.z = vertex.z;
        }
    }
    brush.mins = Vec3{static_cast<double>(truncToInt32(brush.mins.x)),
                      static_cast<double>(truncToInt32(brush.mins.y)),
                      static_cast<double>(truncToInt32(brush.mins.z))};
}

}  // namespace zd
