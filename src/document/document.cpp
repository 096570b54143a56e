#include "document/document.h"

namespace zd {

const std::array<Plane, 6>& cubePlanes() {
    static const std::array<Plane, 6> planes = [] {
        const Vec3 corners[6][3] = {
            {{0, 0, 0}, {0, 64, 0}, {0, 0, 64}},     // x = 0
            {{64, 0, 0}, {64, 0, 64}, {64, 64, 0}},  // x = 64
            {{0, 0, 0}, {0, 0, 64}, {64, 0, 0}},     // y = 0
            {{0, 64, 0}, {64, 64, 0}, {0, 64, 64}},  // y = 64
            {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}},     // z = 0
            {{0, 0, 64}, {0, 64, 64}, {64, 0, 64}},  // z = 64
        };
        std::array<Plane, 6> result;
        for (int i = 0; i < 6; ++i) {
            result[i] = defaultPlane;
            result[i].points = {corners[i][0], corners[i][1], corners[i][2]};
            result[i].texture = "NOTEX";
        }
        return result;
    }();
    return planes;
}

MapDocument newDocument() {
    MapDocument document;
    const int32_t world = appendElement(document.entities, document.entityCount, defaultEntity);
    Entity& entity = document.entities[world];
    const int32_t pair = appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
    entity.keyValues[pair].key = "classname";
    entity.keyValues[pair].value = "worldspawn";
    entity.origin = Vec3{0, 0, 0};
    return document;
}

}  // namespace zd
