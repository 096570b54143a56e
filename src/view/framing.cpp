#include "view/framing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "view/projection.h"

namespace zd {

namespace {

// Pixels kept free at each edge, so a framed box never touches the border of the window.
constexpr double kEdgeMargin = 16.0;
// How far in front of the nearest corner the camera stands at least, in map units.
constexpr double kFrontGap = 32.0;
// Eye coordinates stay well inside 32 bits, as the camera keeps whole numbers in int32.
constexpr double kEyeLimit = 1.0e9;

void include(MapBounds& bounds, Vec3 point) {
    if (bounds.empty) {
        bounds = MapBounds{false, point, point};
        return;
    }
    bounds.mins = {std::min(bounds.mins.x, point.x), std::min(bounds.mins.y, point.y), std::min(bounds.mins.z, point.z)};
    bounds.maxs = {std::max(bounds.maxs.x, point.x), std::max(bounds.maxs.y, point.y), std::max(bounds.maxs.z, point.z)};
}

void includeBrush(MapBounds& bounds, const Brush& brush) {
    for (const Vec3& vertex : brush.vertices) include(bounds, vertex);
}

void includeEntity(MapBounds& bounds, const Entity& entity) {
    // A point entity is where its origin is; a brush entity is where its brushes are.
    if (entity.brushes.empty()) {
        include(bounds, entity.origin);
        return;
    }
    for (const Brush& brush : entity.brushes) includeBrush(bounds, brush);
}

void includeItem(MapBounds& bounds, const MapDocument& document, const SelectionItem& item) {
    if (item.entityIndex < 0 || item.entityIndex >= static_cast<int32_t>(document.entities.size())) return;
    const Entity& entity = document.entities[static_cast<size_t>(item.entityIndex)];
    if (item.kind == KindEntity) {
        includeEntity(bounds, entity);
        return;
    }
    if (item.brushIndex < 0 || item.brushIndex >= static_cast<int32_t>(entity.brushes.size())) return;
    const Brush& brush = entity.brushes[static_cast<size_t>(item.brushIndex)];
    if (item.kind == KindBrush) {
        includeBrush(bounds, brush);
        return;
    }
    // A face or a point frames its whole brush: framed alone, a face seen from inside its brush would put the
    // camera inside that brush, in front of the face but behind the rest.
    if (item.planeIndex < 0 || item.planeIndex >= static_cast<int32_t>(brush.planes.size())) return;
    if (item.kind == KindPlane || (item.kind == KindPoint && item.pointIndex >= 0 && item.pointIndex < 3))
        includeBrush(bounds, brush);
}

double clampEye(double value) { return std::clamp(value, -kEyeLimit, kEyeLimit); }

// The depth (eye w minus point w) at which an offset of `offset` map units across the screen lands inside
// [low, high] pixels for projection 3 or 4; 0 when any depth in front of the point does.
double depthForOffset(const View& view, double offset, double low, double high) {
    const double limit = offset > 0.0 ? high : low;
    const double ratio = offset / limit;  // always positive: offset and limit share their sign
    if (!(ratio > 0.0)) return 0.0;
    if (view.projection == 3) return ratio * 256.0 * view.scale;
    // Exponential: the divisor grows by the base per unit of depth.
    const double needed = ratio * view.scale;
    if (needed <= 1.0) return 0.0;
    return std::log(needed) / std::log(view.perspectiveBase);
}

}  // namespace

MapBounds framingBounds(const MapDocument& document) {
    MapBounds bounds;
    for (const SelectionItem& item : document.selection) includeItem(bounds, document, item);
    if (document.selection.empty())
        for (const Entity& entity : document.entities) includeEntity(bounds, entity);
    return bounds;
}

bool frameEye(const View& view, const MapBounds& bounds, const ScreenRect& rect, Vec3& eye) {
    if (bounds.empty) return false;
    if (!(rect.left < 0.0 && rect.right > 0.0 && rect.bottom < 0.0 && rect.top > 0.0)) return false;
    if (!(view.scale > 0.0)) return false;

    // The margin is given up on a window too small to keep it.
    const auto shrink = [](double edge) { return edge > 0.0 ? std::max(edge - kEdgeMargin, edge / 2) : std::min(edge + kEdgeMargin, edge / 2); };
    const ScreenRect inner{shrink(rect.left), shrink(rect.right), shrink(rect.bottom), shrink(rect.top)};
    const double centerX = (inner.left + inner.right) / 2.0;
    const double centerY = (inner.bottom + inner.top) / 2.0;

    std::array<Vec3, 8> corners;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec3 corner{(i & 1) != 0 ? bounds.maxs.x : bounds.mins.x, (i & 2) != 0 ? bounds.maxs.y : bounds.mins.y,
                          (i & 4) != 0 ? bounds.maxs.z : bounds.mins.z};
        corners[i] = toView(corner, view);
    }
    double nearest = corners[0].z;
    for (const Vec3& c : corners) nearest = std::max(nearest, c.z);
    const double front = clampEye(std::ceil(nearest + kFrontGap));

    // The middle of the corners' extent along one screen direction.
    const auto middle = [&corners](auto along) {
        double low = along(corners[0]);
        double high = low;
        for (const Vec3& c : corners) {
            low = std::min(low, along(c));
            high = std::max(high, along(c));
        }
        return (low + high) / 2.0;
    };

    Vec3 viewEye;
    const bool flat = view.projection == 1 || view.projection == 2 ||
                      (view.projection == 4 && !(view.perspectiveBase > 1.0));
    if (flat) {
        // Size on screen depends on the scale only: put the box's middle at the middle of the view.
        const double ox = view.projection == 2 ? view.obliqueX : 0.0;
        const double oy = view.projection == 2 ? view.obliqueY : 0.0;
        const double shiftW = view.projection == 2 ? front : 0.0;
        const double midU = middle([ox](const Vec3& c) { return c.x + ox * c.z; });
        const double midV = middle([oy](const Vec3& c) { return c.y + oy * c.z; });
        viewEye = {clampEye(std::round(midU - shiftW - centerX / view.scale)),
                   clampEye(std::round(midV - shiftW - centerY / view.scale)), front};
    } else if (view.projection == 3 || view.projection == 4) {
        // The eye looks at the box's middle; each corner then asks for a depth that brings it inside.
        viewEye.x = clampEye(std::round(middle([](const Vec3& c) { return c.x; })));
        viewEye.y = clampEye(std::round(middle([](const Vec3& c) { return c.y; })));
        double eyeW = front;
        for (const Vec3& c : corners) {
            const double depth = std::max(depthForOffset(view, c.x - viewEye.x, inner.left, inner.right),
                                          depthForOffset(view, c.y - viewEye.y, inner.bottom, inner.top));
            eyeW = std::max(eyeW, c.z + depth);
        }
        viewEye.z = clampEye(std::ceil(eyeW));
    } else {
        return false;
    }
    eye = toMap(viewEye, view);
    return true;
}

}  // namespace zd
