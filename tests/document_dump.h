#pragma once

// The whole state of a document as text, for tests that must see a document come back exactly: the formatted
// map, every table count, every derived field with its bits (hexadecimal floats, so -0 and NaN show) and the
// selection. Views are left out.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/map_writer.h"
#include "geometry/plane_equation.h"

namespace zd::test {

inline void dumpNumber(std::string& out, double value) {
    char text[40] = {' '};
    out.append(text, std::to_chars(text + 1, text + sizeof text, value, std::chars_format::hex).ptr);
}

inline void dumpInt(std::string& out, int64_t value) {
    char text[24] = {' '};
    out.append(text, std::to_chars(text + 1, text + sizeof text, value).ptr);
}

inline void dumpVec(std::string& out, const Vec3& v) {
    dumpNumber(out, v.x);
    dumpNumber(out, v.y);
    dumpNumber(out, v.z);
}

inline std::string selectionDump(const MapDocument& document) {
    std::string out = "selection";
    dumpInt(out, document.selectionCount);
    dumpInt(out, static_cast<int64_t>(document.selection.size()));
    for (const SelectionItem& item : document.selection) {
        out += "\n item";
        for (int32_t value : {item.kind, item.entityIndex, item.brushIndex, item.planeIndex, item.pointIndex})
            dumpInt(out, value);
        dumpVec(out, item.dragReference);
    }
    return out + "\n";
}

// Whether a dump shows each face's drag anchor: the drag state a move sets afresh when it begins, which a
// step of the undo history does not keep.
enum class DragAnchors { Shown, Left };

// Everything of the document's entities that the .map text does not show.
inline std::string derivedDump(const MapDocument& document, DragAnchors anchors = DragAnchors::Shown) {
    std::string out = "entities";
    dumpInt(out, document.entityCount);
    dumpInt(out, static_cast<int64_t>(document.entities.size()));
    for (const Entity& entity : document.entities) {
        out += "\nentity";
        dumpInt(out, entity.keyValueCount);
        dumpInt(out, static_cast<int64_t>(entity.keyValues.size()));
        dumpInt(out, entity.brushCount);
        dumpInt(out, static_cast<int64_t>(entity.brushes.size()));
        dumpVec(out, entity.origin);
        dumpInt(out, entity.entityBoxIndex);
        for (const Brush& brush : entity.brushes) {
            out += "\n brush";
            for (int64_t value : {int64_t{brush.planeCount}, static_cast<int64_t>(brush.planes.size()),
                                  int64_t{brush.vertexCount}, static_cast<int64_t>(brush.vertices.size()),
                                  int64_t{brush.edgeCount}, static_cast<int64_t>(brush.edges.size()),
                                  int64_t{brush.broken}})
                dumpInt(out, value);
            dumpVec(out, brush.mins);
            dumpVec(out, brush.centerMins);
            dumpVec(out, brush.centerMaxs);
            for (const Vec3& vertex : brush.vertices) dumpVec(out, vertex);
            // The points an edge stands for, which the paint draws; an edge pointing outside the vertex table
            // by its places.
            for (const BrushEdge& edge : brush.edges) {
                Vec3 start, end;
                if (edgePoints(brush, edge, start, end)) {
                    dumpVec(out, start);
                    dumpVec(out, end);
                } else {
                    out += " outside";
                    dumpInt(out, edge.start);
                    dumpInt(out, edge.end);
                }
            }
            for (const Plane& plane : brush.planes) {
                out += "\n  plane";
                for (const Vec3& point : plane.points) dumpVec(out, point);
                dumpNumber(out, plane.xScale);
                dumpNumber(out, plane.yScale);
                dumpVec(out, plane.normal);
                dumpNumber(out, plane.distance);
                dumpInt(out, plane.polygonStart);
                dumpInt(out, plane.polygonCount);
                const std::span<const Vec3> polygon = polygonOf(brush, plane);
                dumpInt(out, static_cast<int64_t>(polygon.size()));
                for (const Vec3& corner : polygon) dumpVec(out, corner);
                dumpInt(out, plane.invalid);
                dumpVec(out, faceCenter(brush, plane));
                if (anchors == DragAnchors::Shown)
                    dumpVec(out, dragAnchorOf(brush, static_cast<int32_t>(&plane - brush.planes.data())));
                dumpInt(out, plane.dominantAxis);
            }
        }
    }
    return out + "\n";
}

// The map and its derived data, without the selection.
inline std::string recordsDump(const MapDocument& document, DragAnchors anchors = DragAnchors::Shown) {
    return formatMapText(document) + derivedDump(document, anchors);
}

inline std::string documentDump(const MapDocument& document) { return recordsDump(document) + selectionDump(document); }

// Empty when the dumps are equal, else the first line where they part, so a failure shows the difference and
// not two whole maps.
inline std::string dumpDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return {};
    std::size_t line = 1;
    std::size_t start = 0;
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common && actual[i] == expected[i]; ++i)
        if (actual[i] == '\n') {
            ++line;
            start = i + 1;
        }
    const auto lineAt = [start](const std::string& text) {
        const std::size_t end = text.find('\n', start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    return "line " + std::to_string(line) + ": got \"" + lineAt(actual) + "\", expected \"" + lineAt(expected) + "\"";
}

}  // namespace zd::test
