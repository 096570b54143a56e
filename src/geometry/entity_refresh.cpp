#include "geometry/entity_refresh.h"

#include <string_view>

#include "config/configuration.h"
#include "document/number_scan.h"
#include "document/record_ops.h"

namespace zd {
namespace {

constexpr double kOriginStart = 200000.0;

// "%lg %lg %lg": the first component that does not convert ends the reading, the rest keep their values.
void readOrigin(std::string_view text, Vec3& origin) {
    std::size_t pos = 0;
    double* const components[3] = {&origin.x, &origin.y, &origin.z};
    for (double* component : components)
        if (!scanDouble(text, pos, *component)) return;
}

}  // namespace

void refreshEntity(MapDocument& document, int32_t entityIndex) {
    Entity& entity = entityForWrite(document, entityIndex);
    entity.entityBoxIndex = -1;
    const std::string* const className = findKeyValue(document, entityIndex, "classname");
    const std::string* const spawnflags = findKeyValue(document, entityIndex, "spawnflags");
    const int32_t flags = spawnflags != nullptr ? leadingInt32(*spawnflags) : 0;
    if (className != nullptr) {
        const std::vector<EntityBox>& boxes = configuration.entityBoxes;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // Any non-zero spawnflags take the class's first box, whatever flags that box was written for.
            if (boxes[i].className == *className && (boxes[i].spawnflags == flags || flags != 0)) {
                entity.entityBoxIndex = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (const std::string* const origin = findKeyValue(document, entityIndex, "origin")) {
        readOrigin(*origin, entity.origin);
    } else if (entity.brushCount > 0) {
        // The least corner of its brushes, kept in a tree beside the records once the map is shown, so that
        // the refresh after one brush's move costs the depth of that tree, not the entity's brushes.
        entity.origin = brushCornerMinimum(document, entityIndex, kOriginStart);
    } else {
        entity.origin = Vec3{0, 0, 0};
    }
    noteEntityChanged(document, entityIndex);
}

}  // namespace zd
