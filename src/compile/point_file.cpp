/*
 * Reads a leak path from text into points, and turns a place on that path into a direction and a
 * view orientation. Reading is all or nothing, so a caller gets either the full path or an empty
 * vector. The direction may be zero, which gives orientation 0.
 */
#include "compile/point_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "document/number_scan.h"

namespace zd {

bool parsePointText(const std::string& text, std::vector<Vec3>& points, std::string& error) {
    points.clear();
    int32_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end still counts; after "1 2 3\n" start equals the size, so
        // no extra blank line is read.
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        size_t pos = 0;
        skipScanSpace(line, pos);
        if (pos == line.size()) continue;
        double values[3] = {};
        for (double& value : values) {
            // Infinity and NaN are refused like a missing number, since no direction could be
            // computed from them.
            if (!scanDouble(line, pos, value) || !std::isfinite(value)) {
                error = "line " + std::to_string(lineNumber) + ": expected three numbers \"x y z\"";
                points.clear();
                return false;
            }
        }
        skipScanSpace(line, pos);
        if (pos != line.size()) {
            error = "line " + std::to_string(lineNumber) + ": more than three numbers, or text after them";
            points.clear();
            return false;
        }
        points.push_back({values[0], values[1], values[2]});
    }
    return true;
}

FileResult readPointFile(const std::string& path, std::vector<Vec3>& points) {
    points.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileResult{false, "Cannot read \"" + path + "\": " + std::strerror(errno)};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return FileResult{false, "Cannot read \"" + path + "\": " + std::strerror(errno)};
    std::string error;
    if (!parsePointText(text.str(), points, error))
        return FileResult{false, "\"" + path + "\" is not a point file: " + error};
    // An empty or all-blank text parses without error, so it is caught here.
    if (points.empty()) return FileResult{false, "\"" + path + "\" holds no points"};
    return {};
}

int32_t orientationNearest(Vec3 d) {
    const double ax = std::fabs(d.x);
    const double ay = std::fabs(d.y);
    const double az = std::fabs(d.z);
    if (ax == 0.0 && ay == 0.0 && az == 0.0) return 0;
    // Orientations 1, 2, 3 look toward -x, -y, -z; 4, 5, 6 toward +x, +y, +z.
    if (ax >= ay && ax >= az) return d.x < 0 ? 1 : 4;
    // x is ruled out by now, so y is compared with z alone: (1, -5, 5) gives 2.
    if (ay >= az) return d.y < 0 ? 2 : 5;
    return d.z < 0 ? 3 : 6;
}

Vec3 pathDirectionAt(const std::vector<Vec3>& points, int32_t index) {
    const auto count = static_cast<int32_t>(points.size());
    if (index < 0 || index >= count) return {};
    const Vec3 here = points[static_cast<size_t>(index)];
    auto differs = [&](int32_t i) {
        const Vec3 p = points[static_cast<size_t>(i)];
        return p.x != here.x || p.y != here.y || p.z != here.z;
    };
    // Repeated points are skipped, compared exactly: for (0,0,0), (0,0,0), (8,0,0), index 0 gives
    // (8,0,0).
    for (int32_t i = index + 1; i < count; ++i)
        if (differs(i)) return points[static_cast<size_t>(i)] - here;
    // Subtracted the other way round, so the direction still runs forward along the path: index 2
    // of those points gives (8,0,0) as well.
    for (int32_t i = index - 1; i >= 0; --i)
        if (differs(i)) return here - points[static_cast<size_t>(i)];
    return {};
}

}  // namespace zd
