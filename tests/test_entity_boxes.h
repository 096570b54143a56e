#pragma once

// A configuration whose lights and player starts have boxes, 32 units a side around their origin, so that a
// paint draws entity boxes too.

#include <cstdint>

#include "config/configuration.h"
#include "document/record_ops.h"

namespace zd::test {

inline void configureTestEntityBoxes() {
    resetConfiguration();
    for (const char* name : {"light", "info_player_start"}) {
        EntityBox box;
        box.className = name;
        const double h = 16;
        const Vec3 corners[] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}};
        for (int i = 0; i < 4; ++i) {
            const Vec3 a = corners[i];
            const Vec3 b = corners[(i + 1) % 4];
            box.edges.push_back(Edge{a, b});
            box.edges.push_back(Edge{a + Vec3{0, 0, 2 * h}, b + Vec3{0, 0, 2 * h}});
            box.edges.push_back(Edge{a, a + Vec3{0, 0, 2 * h}});
        }
        box.edgeCount = static_cast<int32_t>(box.edges.size());
        appendElement(configuration.entityBoxes, configuration.entityBoxCount, box);
    }
}

}  // namespace zd::test
