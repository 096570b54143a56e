#pragma once

// The path a map compiler writes when the map leaks (NAME.pts: one "x y z" per line, from outside the map
// to the entity that sees it), and stepping a camera along it. The path is not part of the map: nothing here
// touches a document.

#include <cstdint>
#include <string>
#include <vector>

#include "document/file_result.h"
#include "document/vec3.h"

namespace zd {

// Reads the points of a point file's text. Blank lines are skipped; any other line must hold exactly three
// numbers. A malformed line refuses the whole text: false, `points` left empty, and `error` names the line.
bool parsePointText(const std::string& text, std::vector<Vec3>& points, std::string& error);

// The file at `path`; an error names the file and the line or the system's reason. A file without a single
// point is refused too, since there is then no path to show.
FileResult readPointFile(const std::string& path, std::vector<Vec3>& points);

// The view orientation (1..6, as View::orientation) that looks nearest to the direction `d`: the axis of its
// largest component, toward that component's sign. Ties go to x before y before z; a zero direction gives 0.
int32_t orientationNearest(Vec3 d);

// The direction of the path at point `index`: toward the next point that differs from it, or, at the end,
// from the last different point before it. Zero when every point is the same.
Vec3 pathDirectionAt(const std::vector<Vec3>& points, int32_t index);

}  // namespace zd
