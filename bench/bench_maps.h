#pragma once

// The maps and views the benchmarks share: the largest real map, copies of it laid side by side on a grid
// (made at run time, never kept as files), and views that frame the whole map or match the editor's start.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "document/document.h"
#include "document/map_writer.h"
#include "document/table.h"
#include "geometry/moves.h"
#include "loading/map_loader.h"

namespace zd::bench {

inline const char* const kLargestMap = ZD_MAPS_DIR "/e3m4.map";

// The file's text, or empty when the maps folder is missing.
// A benchmark's own scratch folder, /tmp/zandrel-NAME-PID, made on first use and removed with everything in it
// when the process ends: the maps of many copies written there are 50 to 200 MB each.
inline const std::filesystem::path& scratchFolder(const char* name) {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder = [name] {
        Folder made{std::filesystem::temp_directory_path() /
                    ("zandrel-" + std::string(name) + "-" + std::to_string(::getpid()))};
        std::filesystem::create_directories(made.path);
        return made;
    }();
    return folder.path;
}

inline const std::string& largestMapText() {
    static const std::string text = [] {
        std::ifstream in(kLargestMap, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }();
    return text;
}

inline MapDocument parseText(const std::string& text) {
    return loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
}

struct Bounds {
    Vec3 low{1e300, 1e300, 1e300};
    Vec3 high{-1e300, -1e300, -1e300};
    Vec3 centre() const { return {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2}; }
};

// The box around every brush vertex and entity origin.
inline Bounds boundsOf(const MapDocument& document) {
    Bounds bounds;
    auto add = [&](const Vec3& p) {
        bounds.low = Vec3{std::min(bounds.low.x, p.x), std::min(bounds.low.y, p.y), std::min(bounds.low.z, p.z)};
        bounds.high = Vec3{std::max(bounds.high.x, p.x), std::max(bounds.high.y, p.y), std::max(bounds.high.z, p.z)};
    };
    for (const Entity& entity : document.entities) {
        add(entity.origin);
        for (const Brush& brush : entity.brushes)
            for (const Vec3& vertex : brush.vertices) add(vertex);
    }
    return bounds;
}

// side x side copies of the map on the xy grid, a whole multiple of 64 units apart with a gap between them,
// laid toward +x and +y (direction 1) or toward -x and -y (direction -1); the copy at (0, 0) stays where the
// map is, so the start view sees what it sees on the map itself. World brushes join the one world entity;
// every other entity is copied.
inline MapDocument gridOfCopies(const std::string& text, int32_t side, int32_t direction = 1) {
    MapDocument grid = parseText(text);
    const Bounds bounds = boundsOf(grid);
    const double stepX = std::ceil((bounds.high.x - bounds.low.x + 256) / 64) * 64;
    const double stepY = std::ceil((bounds.high.y - bounds.low.y + 256) / 64) * 64;
    for (int32_t row = 0; row < side; ++row)
        for (int32_t column = 0; column < side; ++column) {
            if (row == 0 && column == 0) continue;
            MapDocument copy = parseText(text);
            const Vec3 offset{direction * column * stepX, direction * row * stepY, 0};
            for (int32_t e = 0; e < copy.entityCount; ++e) {
                Entity& entity = copy.entities[e];
                if (entity.brushCount == 0)
                    setEntityOrigin(copy, e, entity.origin.x + offset.x, entity.origin.y + offset.y,
                                    entity.origin.z + offset.z);
                for (int32_t b = 0; b < entity.brushCount; ++b) {
                    const Vec3 mins = entity.brushes[b].mins;
                    moveBrushTo(copy, e, b, mins.x + offset.x, mins.y + offset.y, mins.z + offset.z);
                }
            }
            Entity& world = grid.entities[0];
            for (const Brush& brush : copy.entities[0].brushes) appendElement(world.brushes, world.brushCount, brush);
            for (int32_t e = 1; e < copy.entityCount; ++e)
                appendElement(grid.entities, grid.entityCount, copy.entities[e]);
        }
    return grid;
}

// The grid of side x side copies written out as a map text, as a saved map of that size would be.
inline std::string textOfGrid(int32_t side) { return formatMapText(gridOfCopies(largestMapText(), side)); }

// The editor's start: eye (0, 0, 384) looking down in perspective at zoom 1, depth fall-off 1.001.
inline void setStartView(View& view) {
    view.eye = Vec3{0, 0, 384};
    view.projection = 3;
    view.orientation = 3;
    view.scale = 1.0;
    view.perspectiveBase = 1.001;
}

// Looking down at the whole map in the given projection, so that it fills most of a width x height window
// whose view origin is its centre.
inline void frameWholeMap(View& view, const Bounds& bounds, int32_t projection, int32_t width, int32_t height) {
    const Vec3 c = bounds.centre();
    const double halfX = (bounds.high.x - bounds.low.x) / 2;
    const double halfY = (bounds.high.y - bounds.low.y) / 2;
    const double roomX = 0.45 * width;
    const double roomY = 0.45 * height;
    view.projection = projection;
    view.orientation = 3;
    view.perspectiveBase = 1.001;
    view.scale = 1.0;
    switch (projection) {
        case 1:
            view.scale = std::min(roomX / halfX, roomY / halfY);
            view.eye = Vec3{c.x, c.y, bounds.high.z + 64};
            break;
        case 2: {
            // The oblique shift spreads the map by a fifth of its depth; the eye is placed so its centre lands
            // in the window's.
            const double spread = 0.2 * (bounds.high.z - bounds.low.z) / 2;
            view.scale = std::min(roomX / (halfX + spread), roomY / (halfY + spread));
            const double eyeW = bounds.high.z + 64;
            view.eye = Vec3{view.obliqueX * c.z - eyeW + c.x, view.obliqueY * c.z - eyeW + c.y, eyeW};
            break;
        }
        case 3: {
            const double nearest = std::max(halfX * 256 / roomX, halfY * 256 / roomY);
            view.eye = Vec3{c.x, c.y, bounds.high.z + std::max(nearest, 64.0)};
            break;
        }
        default: {
            const double shrink = std::max({halfX / roomX, halfY / roomY, 1.0});
            view.eye = Vec3{c.x, c.y, bounds.high.z + std::log(shrink) / std::log(view.perspectiveBase) + 64};
            break;
        }
    }
}

}  // namespace zd::bench
