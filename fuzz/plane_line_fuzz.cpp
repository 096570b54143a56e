// One plane line is read, put into a brush beside the six planes of a cube, rebuilt and formatted; the
// formatted map must read back to the same text, and the face read back must hold the very numbers read the
// first time.
// Read inside a brush of a map's text, the same line must give the same face.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/map_reader.h"
#include "document/map_writer.h"
#include "fuzz_check.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "kept_numbers.h"
#include "loading/map_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    bool readThrough = false;
    const zd::Plane plane =
        zd::parsePlaneLine(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &readThrough);

    // Inside a brush, the line reads as it reads alone, the quicker way the scan takes for most lines included, and
    // is said to be cut exactly when it was. A line end in the input ends the line there, however the lines after
    // it go on: the face is the one the text before the line end gives alone.
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::size_t feed = line.find('\n');
    const std::string head = line.substr(0, feed);
    bool headReadThrough = readThrough;
    const zd::Plane alone = feed == std::string::npos
                                ? plane
                                : zd::parsePlaneLine(head.data(), static_cast<int32_t>(head.size()), &headReadThrough);
    {
        const std::string inBrush = "{\n{\n(" + line + "\n}\n}\n";
        zd::ReadReport report;
        const zd::MapDocument scanned =
            zd::scanMapText(inBrush.c_str(), static_cast<int32_t>(inBrush.size() + 1), &report);
        const bool oneFace = scanned.entityCount == 1 && scanned.entities[0].brushCount == 1 &&
                             scanned.entities[0].brushes[0].planeCount == 1;
        // The lines after a line end may hold more faces, brushes and entities; the first face is the line's.
        const bool aFirstFace = scanned.entityCount >= 1 && scanned.entities[0].brushCount >= 1 &&
                                scanned.entities[0].brushes[0].planeCount >= 1;
        if (feed == std::string::npos ? !oneFace : !aFirstFace)
            zd::fuzz::fail("a plane line inside a brush is not read as its one face", inBrush, "");
        const zd::Plane& face = scanned.entities[0].brushes[0].planes[0];
        if (!zd::fuzz::keptExactly(alone, face) || face.texture != alone.texture ||
            face.textureAxes != alone.textureAxes)
            zd::fuzz::fail("a plane line inside a brush reads otherwise than alone", inBrush, "");
        // The line's '(' stands at offset 4; the line is the brush's first, so its problem is always kept.
        const auto isTheLine = [](const zd::ReadProblem& problem) {
            return problem.kind == zd::ProblemFaceLineCut && problem.offset == 4;
        };
        const bool saidCut = std::any_of(report.problems.begin(), report.problems.end(), isTheLine);
        if (saidCut == headReadThrough || (feed == std::string::npos && report.count != (readThrough ? 0 : 1)))
            zd::fuzz::fail("a plane line inside a brush is said cut otherwise than alone", inBrush,
                           std::to_string(report.count));
    }
    zd::MapDocument document = zd::newDocument();
    zd::Entity& world = document.entities[0];
    const int32_t b = zd::appendElement(world.brushes, world.brushCount, zd::defaultBrush);
    zd::Brush& brush = world.brushes[static_cast<std::size_t>(b)];
    zd::appendElement(brush.planes, brush.planeCount, plane);
    for (const zd::Plane& side : zd::cubePlanes()) zd::appendElement(brush.planes, brush.planeCount, side);
    zd::rebuildBrush(document, 0, b);
    zd::refreshEntity(document, 0);

    const std::string first = zd::formatMapText(document);
    const zd::MapDocument again = zd::loadMapText(first.c_str(), static_cast<int32_t>(first.size() + 1));
    const std::string second = zd::formatMapText(again);
    if (first != second) zd::fuzz::fail("a formatted plane line reads back differently", first, second);
    if (again.entityCount < 1 || again.entities[0].brushCount < 1 || again.entities[0].brushes[0].planeCount < 1)
        zd::fuzz::fail("the formatted plane line is not read back as a face", first, second);
    if (!zd::fuzz::keptExactly(plane, again.entities[0].brushes[0].planes[0]))
        zd::fuzz::fail("a number of the face reads back as another double", first, second);
    return 0;
}
