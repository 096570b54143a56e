#pragma once

// The editor started on a small map seen straight down through the orthographic projection at scale 1, so a
// map point (x, y) lies at client pixel (viewCenterX + x, viewCenterY - y) and a click can be aimed at any handle.
// Also the two checks every editing test ends with: the selection names only records that exist, and the map
// holds no number that is not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/record_ops.h"
#include "geometry/index_checks.h"
#include "resources/menu_resource.h"
#include "shell/shell_fixture.h"

namespace zd::test {

// Two world cubes (mins 0 0 0 and 200 0 0), a door of one cube (mins 0 200 0), a light at -200 -200 0.
inline constexpr const char* kEditingMap =
    "{\n\"classname\" \"worldspawn\"\n"
    "{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) A 0 0 0 1 1\n( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) B 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) C 0 0 0 1 1\n( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) D 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) E 0 0 0 1 1\n( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) F 0 0 0 1 1\n}\n"
    "{\n( 200 0 0 ) ( 200 64 0 ) ( 200 0 64 ) A 0 0 0 1 1\n( 264 0 0 ) ( 264 0 64 ) ( 264 64 0 ) B 0 0 0 1 1\n"
    "( 200 0 0 ) ( 200 0 64 ) ( 264 0 0 ) C 0 0 0 1 1\n( 200 64 0 ) ( 264 64 0 ) ( 200 64 64 ) D 0 0 0 1 1\n"
    "( 200 0 0 ) ( 264 0 0 ) ( 200 64 0 ) E 0 0 0 1 1\n( 200 0 64 ) ( 200 64 64 ) ( 264 0 64 ) F 0 0 0 1 1\n}\n"
    "}\n"
    "{\n\"classname\" \"func_door\"\n"
    "{\n( 0 200 0 ) ( 0 264 0 ) ( 0 200 64 ) A 0 0 0 1 1\n( 64 200 0 ) ( 64 200 64 ) ( 64 264 0 ) B 0 0 0 1 1\n"
    "( 0 200 0 ) ( 0 200 64 ) ( 64 200 0 ) C 0 0 0 1 1\n( 0 264 0 ) ( 64 264 0 ) ( 0 264 64 ) D 0 0 0 1 1\n"
    "( 0 200 0 ) ( 64 200 0 ) ( 0 264 0 ) E 0 0 0 1 1\n( 0 200 64 ) ( 0 264 64 ) ( 64 200 64 ) F 0 0 0 1 1\n}\n"
    "}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"-200 -200 0\"\n}\n";

inline constexpr int32_t kWorld = 0;
inline constexpr int32_t kDoor = 1;
inline constexpr int32_t kLight = 2;

// True when every selection item names a record that exists (KindNone names nothing).
inline bool selectionNamesOnlyRecords(const MapDocument& document, std::string& why) {
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const SelectionItem& s = document.selection[i];
        bool ok = true;
        switch (s.kind) {
            case KindNone: break;
            case KindEntity: ok = hasEntity(document, s.entityIndex); break;
            case KindBrush: ok = hasBrush(document, s.entityIndex, s.brushIndex); break;
            case KindPlane: ok = hasPlane(document, s.entityIndex, s.brushIndex, s.planeIndex); break;
            case KindPoint:
                ok = hasPlane(document, s.entityIndex, s.brushIndex, s.planeIndex) && s.pointIndex >= 0 &&
                     s.pointIndex < 3;
                break;
            default: ok = false; break;
        }
        if (!ok) {
            why = "item " + std::to_string(i) + " kind " + std::to_string(s.kind) + " (" +
                  std::to_string(s.entityIndex) + ", " + std::to_string(s.brushIndex) + ", " +
                  std::to_string(s.planeIndex) + ", " + std::to_string(s.pointIndex) + ")";
            return false;
        }
    }
    return true;
}

inline bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// True when every plane point, brush corner and entity origin, and every "origin" value, is a finite number.
inline bool mapIsFinite(const MapDocument& document, std::string& why) {
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const Entity& entity = document.entities[e];
        if (!finite(entity.origin)) {
            why = "origin of entity " + std::to_string(e);
            return false;
        }
        for (int32_t b = 0; b < entity.brushCount; ++b) {
            const Brush& brush = entity.brushes[b];
            bool cornersFinite = finite(brush.mins);
            for (int32_t v = 0; v < brush.vertexCount; ++v) cornersFinite = cornersFinite && finite(brush.vertices[v]);
            if (!cornersFinite) {
                why = "bounds of brush " + std::to_string(e) + "/" + std::to_string(b);
                return false;
            }
            for (int32_t p = 0; p < brush.planeCount; ++p)
                for (const Vec3& point : brush.planes[p].points)
                    if (!finite(point)) {
                        why = "plane point of " + std::to_string(e) + "/" + std::to_string(b) + "/" + std::to_string(p);
                        return false;
                    }
        }
        // Moves write an entity's place back into its "origin" value as text.
        for (int32_t k = 0; k < entity.keyValueCount; ++k) {
            if (entity.keyValues[k].key != "origin") continue;
            const std::string& value = entity.keyValues[k].value;
            if (value.find_first_of("aAiInN") != std::string::npos) {
                why = "value \"" + value + "\" of entity " + std::to_string(e);
                return false;
            }
        }
    }
    return true;
}

class EditingTest : public ShellTest {
protected:
    void openMap(const std::string& text) {
        const std::string path = writeFile("edit.map", text);
        start();
        platform.openFileAnswers.push_back(path);
        command(IDM_OPEN);
        ASSERT_GT(editor.document.entityCount, 0);
        key('1');  // orthographic, scale 1, looking down
    }

    // Client pixels of the map point (x, y) in the set-up above.
    int32_t clientX(double x) const { return editor.viewCenterX + static_cast<int32_t>(x); }
    int32_t clientY(double y) const { return editor.viewCenterY - static_cast<int32_t>(y); }

    LRESULT mouse(UINT message, int32_t x, int32_t y, WPARAM flags = 0) {
        return platform.sendMouse(editor.mainWindow, message, x, y, flags);
    }
    // A left press and release on the map point, without moving.
    void clickAt(double x, double y, WPARAM flags = 0) {
        mouse(WM_LBUTTONDOWN, clientX(x), clientY(y), flags | MK_LBUTTON);
        mouse(WM_LBUTTONUP, clientX(x), clientY(y), flags);
    }
    void rightClickAt(double x, double y, WPARAM flags = 0) {
        mouse(WM_RBUTTONDOWN, clientX(x), clientY(y), flags | MK_RBUTTON);
    }

    void expectSound() const {
        std::string why;
        EXPECT_TRUE(selectionNamesOnlyRecords(editor.document, why)) << why;
        EXPECT_TRUE(mapIsFinite(editor.document, why)) << why;
    }

    const Brush& brushOf(int32_t e, int32_t b) const { return editor.document.entities[e].brushes[b]; }
    int32_t brushCount(int32_t e) const { return editor.document.entities[e].brushCount; }
    const SelectionItem& selected(int32_t i) const { return editor.document.selection[i]; }
    int32_t selectionCount() const { return editor.document.selectionCount; }
};

}  // namespace zd::test
