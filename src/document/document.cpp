/*
 * Manages the heap block behind a brush's drag anchors and builds the starting data for new
 * brushes and maps. An anchor table grows only through resize, which moves the anchors to a new
 * block, so references into it do not survive growth.
 */
#include "document/document.h"

#include <algorithm>
#include <memory>
#include <new>

namespace zd {

AnchorTable::AnchorTable(const AnchorTable& other) {
    if (other.empty()) return;
    resize(other.size());
    std::copy_n(other.anchors(), other.size(), anchors());
}

AnchorTable& AnchorTable::operator=(const AnchorTable& other) {
    if (this != &other) {
        // Copying first leaves this table unchanged if the allocation throws; the old block is
        // freed with the local.
        AnchorTable copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

void AnchorTable::resize(std::size_t count) {
    const std::size_t kept = std::min(count, size());
    std::size_t* block = nullptr;
    if (count > 0) {
        // The anchors follow the count, which is as wide as a double, so they stay aligned.
        static_assert(alignof(Vec3) <= alignof(std::size_t));
        block = static_cast<std::size_t*>(::operator new(sizeof(std::size_t) + count * sizeof(Vec3)));
        *block = count;
        Vec3* const to = reinterpret_cast<Vec3*>(block + 1);
        std::copy_n(anchors(), kept, to);
        std::uninitialized_fill_n(to + kept, count - kept, Vec3{});
    }
    // Freed only now, because the anchors kept were copied from it: growing from 2 to 5 copies two
    // and zeroes three.
    clear();
    block_ = block;
}

// The anchor comes by value, so one taken from this table outlives the old block.
void AnchorTable::push_back(Vec3 anchor) {
    resize(size() + 1);
    (*this)[size() - 1] = anchor;
}

void AnchorTable::clear() noexcept {
    ::operator delete(block_);
    block_ = nullptr;
}

const std::array<Plane, 6>& cubePlanes() {
    static const std::array<Plane, 6> planes = [] {
        // The point order sets the facing: (p1 - p0) x (p2 - p0) points into the cube, for x = 0
        // (0, 64, 0) x (0, 0, 64) = (4096, 0, 0).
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
    // This reference holds only while no entity is appended.
    Entity& entity = document.entities[world];
    const int32_t pair = appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
    entity.keyValues[pair].key = "classname";
    entity.keyValues[pair].value = "worldspawn";
    entity.origin = Vec3{0, 0, 0};
    return document;
}

}  // namespace zd
