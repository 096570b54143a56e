// One plane line is read, put into a brush beside the six planes of a cube, rebuilt and formatted; the
// formatted map must read back to the same text, and the face read back must hold the very numbers read the
// first time wherever the writer promises them exactly: every number of a Valve face, and the offsets and
// rotation of a classic one.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/map_reader.h"
#include "document/map_writer.h"
#include "fuzz_check.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"

namespace {

// The same double, bit for bit; a NaN only needs to stay a NaN of the same sign, since its payload is not
// written.
bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool same(const zd::Vec3& a, const zd::Vec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }

bool keptExactly(const zd::Plane& read, const zd::Plane& back) {
    bool kept = read.form == back.form && same(read.xOffset.real(), back.xOffset.real()) &&
                same(read.yOffset.real(), back.yOffset.real()) && same(read.rotation.real(), back.rotation.real());
    if (read.form != zd::FormValve) return kept;
    kept = kept && same(read.uAxis, back.uAxis) && same(read.vAxis, back.vAxis) && same(read.xScale, back.xScale) &&
           same(read.yScale, back.yScale);
    for (int i = 0; i < 3; ++i) kept = kept && same(read.points[i], back.points[i]);
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const zd::Plane plane = zd::parsePlaneLine(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    zd::MapDocument document = zd::newDocument();
    zd::Entity& world = document.entities[0];
    const int32_t b = zd::appendElement(world.brushes, world.brushCount, zd::defaultBrush);
    zd::Brush& brush = world.brushes[static_cast<std::size_t>(b)];
    zd::appendElement(brush.planes, brush.planeCount, plane);
    for (const zd::Plane& side : zd::cubePlanes()) zd::appendElement(brush.planes, brush.planeCount, side);
    zd::rebuildBrush(document, 0, b);
    zd::refreshEntity(document, 0);

    const std::string first = zd::formatMapText(document);
    const zd::MapDocument again = zd::parseMapText(first.c_str(), static_cast<int32_t>(first.size() + 1));
    const std::string second = zd::formatMapText(again);
    if (first != second) zd::fuzz::fail("a formatted plane line reads back differently", first, second);
    if (again.entityCount < 1 || again.entities[0].brushCount < 1 || again.entities[0].brushes[0].planeCount < 1)
        zd::fuzz::fail("the formatted plane line is not read back as a face", first, second);
    if (!keptExactly(plane, again.entities[0].brushes[0].planes[0]))
        zd::fuzz::fail("a number the writer keeps exactly reads back as another double", first, second);
    return 0;
}
