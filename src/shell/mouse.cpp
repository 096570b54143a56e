#include "shell/mouse.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "geometry/entity_refresh.h"
#include "geometry/index_checks.h"
#include "selection/dragging.h"
#include "selection/picking.h"
#include "shell/editing_keys.h"
#include "shell/view_mouse.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "view/scene_render.h"

namespace zd {

namespace {

const View& view0() { return editor.document.views[0]; }

// A client point in view coordinates: x to the right and y upward from the view origin.
int32_t viewU(int32_t x) { return x - editor.viewCenterX; }
int32_t viewV(int32_t y) { return editor.viewCenterY - y; }

bool designatesBrush(const SelectionItem& item) {
    return item.kind == KindBrush || item.kind == KindPlane || item.kind == KindPoint;
}

bool hasFocus() { return GetFocus() == editor.mainWindow; }

// Whether the last step of the running drag was refused: a drag held beyond the storable range beeps once
// when it gets there, not at every mouse move.
bool dragStepRefused = false;

void regroupClick(int32_t u, int32_t v) {
    const SelectionItem hit = pickEntityOrBrush(editor.document, view0(), u, v);
    if (hit.kind != KindEntity) return;
    drawSelectionOnView(DrawErase);
    regroupSelection(hit.entityIndex);
    // The entity hit is selected by its index: a pick again could find another handle, since taking in brushes
    // can move an entity that stands where its brushes are.
    selectOnly(editor.document, KindEntity, hit.entityIndex, 0, 0);
    redrawView();
    refreshInfoBar();
    MessageBeep(0);
}

void selectFaceClick(int32_t x, int32_t y) {
    drawSelectionOnView(DrawErase);
    selectPlane(editor.document, view0(), viewU(x), viewV(y));
    redrawView();
    refreshInfoBar();
    startDrag(x, y);
}

void selectClick(int32_t x, int32_t y) {
    drawSelectionOnView(DrawErase);
    clearSelection(editor.document);
    toggleEntityOrBrush(editor.document, view0(), viewU(x), viewV(y));
    redrawView();
    refreshInfoBar();
    startDrag(x, y);
}

}  // namespace

void startDrag(int32_t x, int32_t y) {
    SetCapture(editor.mainWindow);
    editor.dragActive = 1;
    editor.dragAnchorX = x;
    editor.dragAnchorY = y;
    dragStepRefused = false;
    beginMove(editor.document);
}

void regroupSelection(int32_t targetEntityIndex) {
    MapDocument& document = editor.document;
    if (!hasEntity(document, targetEntityIndex)) return;
    // The brushes to move, each once, in selection order. A brush can be named by several items (itself, its
    // faces, its points), and a removal moves its table's last brush into the freed slot, so the list is kept
    // up to date here rather than read from items whose indices go stale as brushes leave.
    std::vector<std::pair<int32_t, int32_t>> pending;
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const SelectionItem& item = document.selection[i];
        if (!designatesBrush(item) || item.entityIndex == targetEntityIndex) continue;
        if (!hasBrush(document, item.entityIndex, item.brushIndex)) continue;
        const std::pair<int32_t, int32_t> brush{item.entityIndex, item.brushIndex};
        if (std::find(pending.begin(), pending.end(), brush) == pending.end()) pending.push_back(brush);
    }
    std::vector<int32_t> sources;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto [entityIndex, brushIndex] = pending[i];
        const int32_t lastIndex = document.entities[entityIndex].brushCount - 1;
        moveBrushToEntity(document, entityIndex, brushIndex, targetEntityIndex);
        for (std::size_t j = i + 1; j < pending.size(); ++j)
            if (pending[j].first == entityIndex && pending[j].second == lastIndex) pending[j].second = brushIndex;
        if (std::find(sources.begin(), sources.end(), entityIndex) == sources.end()) sources.push_back(entityIndex);
    }
    // Where an entity stands comes from its brushes when it has no "origin": both sides changed brushes.
    for (int32_t entityIndex : sources) refreshEntity(document, entityIndex);
    if (!pending.empty()) refreshEntity(document, targetEntityIndex);
    clearSelection(document);
}

LRESULT mainWindowMouseMove(HWND window, WPARAM wParam, LPARAM lParam) {
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    editor.mouseX = x;
    editor.mouseY = y;
    if (middleDragMove(x, y)) return DefWindowProc(window, WM_MOUSEMOVE, wParam, lParam);
    if (editor.dragActive != 0) {
        editor.dragActive = 2;
        drawSelectionOnView(DrawErase);
        // Always from where the drag started, so the moves of one drag never add up.
        const bool moved = dragSelection(editor.document, view0(), x - editor.dragAnchorX, editor.dragAnchorY - y);
        if (!moved && !dragStepRefused) MessageBeep(0);
        dragStepRefused = !moved;
        redrawView();
        refreshInfoBar();
    }
    return DefWindowProc(window, WM_MOUSEMOVE, wParam, lParam);
}

LRESULT mainWindowLeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam) {
    // A press during a drag or a placement starts nothing; its release ends it. Nor does one while the middle
    // button moves the camera.
    if (editor.dragActive != 0 || middleDragRunning()) return 0;
    if (!hasFocus()) {
        SetFocus(editor.mainWindow);
        return DefWindowProc(window, WM_LBUTTONDOWN, wParam, lParam);
    }
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    const bool control = (wParam & MK_CONTROL) != 0;
    const bool shift = (wParam & MK_SHIFT) != 0;
    if (control && shift)
        regroupClick(viewU(x), viewV(y));
    else if (control)
        startDrag(x, y);
    else if (shift)
        selectFaceClick(x, y);
    else
        selectClick(x, y);
    return DefWindowProc(window, WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT mainWindowLeftButtonUp(HWND window, WPARAM wParam, LPARAM lParam) {
    ReleaseCapture();
    editor.dragActive = 0;
    endPlacement();
    return DefWindowProc(window, WM_LBUTTONUP, wParam, lParam);
}

LRESULT mainWindowRightButtonDown(HWND window, WPARAM wParam, LPARAM lParam) {
    if (!hasFocus()) {
        SetFocus(editor.mainWindow);
    } else if (editor.dragActive == 0) {
        const int32_t u = viewU(GET_X_LPARAM(lParam));
        const int32_t v = viewV(GET_Y_LPARAM(lParam));
        const int32_t kind = selectionKind(editor.document);
        if (kind == KindPlane || kind == KindPoint) {
            drawSelectionOnView(DrawErase);
            if ((wParam & MK_SHIFT) != 0) {
                if (!snapPlaneToVertex(editor.document, view0(), u, v)) MessageBeep(0);
            } else
                selectPlanePoint(editor.document, view0(), u, v);
            redrawView();
            refreshInfoBar();
        } else {
            toggleEntityOrBrush(editor.document, view0(), u, v);
            repaintView();
            UpdateWindow(editor.mainWindow);
            refreshInfoBar();
        }
    }
    return DefWindowProc(window, WM_RBUTTONDOWN, wParam, lParam);
}

}  // namespace zd
