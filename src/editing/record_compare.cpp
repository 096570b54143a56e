#include "editing/record_compare.h"

#include <cstdint>
#include <cstring>

namespace zd {
namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(double), "Vec3 must have no padding for a bitwise compare");
static_assert(sizeof(BrushEdge) == 2 * sizeof(int32_t), "BrushEdge must have no padding for a bitwise compare");

// Word by word rather than through memcmp: most tables here are a few dozen bytes, where a library call per
// table costs more than the compare.
bool sameWords(const void* a, const void* b, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    uint64_t difference = 0;
    for (std::size_t i = 0; i < bytes; i += sizeof(uint64_t)) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, q + i, sizeof y);
        difference |= x ^ y;
    }
    return difference == 0;
}

bool sameBits(double a, double b) { return sameWords(&a, &b, sizeof a); }
bool sameBits(const Vec3& a, const Vec3& b) { return sameWords(&a, &b, sizeof a); }

template <typename Record>
bool sameTable(const std::vector<Record>& a, const std::vector<Record>& b) {
    static_assert(sizeof(Record) % sizeof(uint64_t) == 0);
    return a.size() == b.size() && sameWords(a.data(), b.data(), a.size() * sizeof(Record));
}

// Everything of a plane (its drag anchor is kept by its brush); the tail of its line too, which a save writes.
// Offsets and rotation are compared as the exact values a save writes, not as their whole numbers: clearing an
// offset of 0.25 changes the file.
bool samePlane(const Plane& a, const Plane& b) {
    return sameWords(a.points.data(), b.points.data(), sizeof a.points) && a.texture == b.texture &&
           sameBits(a.xOffset.real(), b.xOffset.real()) && sameBits(a.yOffset.real(), b.yOffset.real()) &&
           sameBits(a.rotation.real(), b.rotation.real()) && a.form == b.form &&
           a.textureAxes == b.textureAxes && a.tail == b.tail &&
           sameBits(a.xScale, b.xScale) && sameBits(a.yScale, b.yScale) && sameBits(a.normal, b.normal) &&
           sameBits(a.distance, b.distance) && a.polygonStart == b.polygonStart && a.polygonCount == b.polygonCount &&
           a.invalid == b.invalid && a.keepsBuiltCenter == b.keepsBuiltCenter && a.dominantAxis == b.dominantAxis;
}

}  // namespace

BrushDifference compareBrushes(const Brush& a, const Brush& b) {
    if (!sameBits(a.mins, b.mins) || !sameBits(a.centerMins, b.centerMins) || !sameBits(a.centerMaxs, b.centerMaxs) ||
        a.planeCount != b.planeCount || a.planes.size() != b.planes.size() || a.vertexCount != b.vertexCount ||
        a.edgeCount != b.edgeCount || a.broken != b.broken)
        return BrushDifference::Contents;
    bool anchors = false;
    for (std::size_t p = 0; p < a.planes.size(); ++p) {
        if (!samePlane(a.planes[p], b.planes[p])) return BrushDifference::Contents;
        // An anchor table that ends early stands for anchors of (0, 0, 0), as one that was never begun.
        const auto at = static_cast<int32_t>(p);
        if (!sameBits(dragAnchorOf(a, at), dragAnchorOf(b, at))) anchors = true;
    }
    if (!sameTable(a.vertices, b.vertices) || !sameTable(a.edges, b.edges)) return BrushDifference::Contents;
    return anchors ? BrushDifference::AnchorsOnly : BrushDifference::None;
}

bool sameEntityRecord(const Entity& a, const Entity& b) {
    if (a.keyValueCount != b.keyValueCount || a.brushCount != b.brushCount || a.entityBoxIndex != b.entityBoxIndex ||
        !sameBits(a.origin, b.origin) || a.keyValues.size() != b.keyValues.size())
        return false;
    for (std::size_t i = 0; i < a.keyValues.size(); ++i)
        if (a.keyValues[i].key != b.keyValues[i].key || a.keyValues[i].value != b.keyValues[i].value) return false;
    return true;
}

}  // namespace zd
