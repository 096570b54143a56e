/*
 * Carries out the editing keys: editingKey picks a command, and the command changes the document,
 * redraws and updates the info bar or the camera. Commands that add objects share one course: take
 * a mark of the document, add the objects, then hand the mark to startPlacement, which ties them
 * to the mouse as a drag. The mark and the drag flag together tell a placement from an ordinary
 * drag, and Escape uses the mark to go back. Most commands that would disturb a running drag
 * refuse to start during one.
 */
#include "shell/editing_keys.h"

#include <optional>
#include <string>
#include <utility>

#include "dialogs/dialogs.h"
#include "document/numeric.h"
#include "document/record_ops.h"
#include "editing/clipboard_edits.h"
#include "editing/structural_edits.h"
#include "geometry/texture_alignment.h"
#include "selection/dragging.h"
#include "selection/picking.h"
#include "shell/view_keys.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "view/scene_render.h"

namespace zd {

namespace {

constexpr const char* kDeleteQuestion = "Delete selected objects(s)?";
constexpr const char* kDeleteCaption = "Zandrel";

const View& view0() { return editor.document.views[0]; }

double gridStep() { return static_cast<double>(view0().gridSnap); }

// The first selection item of this kind, in list order; -1 when there is none.
int32_t firstSelected(int32_t kind) {
    for (int32_t i = 0; i < editor.document.selectionCount; ++i)
        if (editor.document.selection[i].kind == kind) return i;
    return -1;
}

// The world entity: entity 0, and any other entity of the world's class that a map brought along. A copy of
// it would be a second world, which no compiler or game expects.
bool isWorldEntity(int32_t entityIndex) {
    // Entity 0 counts as the world whatever its classname says, or if it has none.
    if (entityIndex == 0) return true;
    const std::string* className = findKeyValue(std::as_const(editor.document), entityIndex, "classname");
    return className != nullptr && *className == "worldspawn";
}

}  // namespace

void stepSelection(Vec3 steps) {
    beginMove(editor.document);
    // Erased at the old position, moved, then drawn at the new one; erasing after the move would
    // miss the old lines. A refused move beeps and the selection is drawn again where it was.
    drawSelectionOnView(DrawErase);
    if (!moveSelection(editor.document, view0(), steps.x, steps.y, steps.z)) MessageBeep(0);
    drawSelectionOnView(DrawHighlight);
    redrawView();
    editor.dragAnchorX = editor.mouseX;
    editor.dragAnchorY = editor.mouseY;
    refreshInfoBar();
}

namespace {
// The document before the running placement added its objects; empty when none runs.
std::optional<PlacementMark> placementMark;
}  // namespace

// An ordinary drag of the selection has no mark, so Escape during one does not take objects back.
bool placementRunning() { return placementMark.has_value() && editor.dragActive != 0; }

void endPlacement() { placementMark.reset(); }

// The mark must be taken before the objects are added, and the objects must be in the document
// before this call, because beginMove and the drag work on them.
void startPlacement(PlacementMark mark) {
    placementMark = std::move(mark);
    // With the capture, the button's release reaches the main window even when the mouse is
    // outside it.
    SetCapture(editor.mainWindow);
    editor.dragActive = 1;
    editor.dragAnchorX = editor.mouseX;
    editor.dragAnchorY = editor.mouseY;
    beginMove(editor.document);
    repaintView();
    refreshInfoBar();
    applyCamera({});
}

void deleteSelectionCommand() {
    if (MessageBox(editor.mainWindow, kDeleteQuestion, kDeleteCaption, MB_YESNO) == IDYES) {
        // The erase needs the objects still in place. The selection is cleared after the deletion,
        // as its items are indexes that no longer fit the document.
        drawSelectionOnView(DrawErase);
        deleteSelected(editor.document);
        clearSelection(editor.document);
        repaintView();
        refreshInfoBar();
    }
    applyCamera({});
}

// Only the first selected brush is copied, and the copy goes into entity 0 even when its source
// belongs to another entity; without one a cube is added. False means refused, and editingKey then
// does not pass the key on.
bool newBrushCommand() {
    if (editor.dragActive != 0 || editor.document.entityCount == 0) return false;
    PlacementMark mark = markPlacement(editor.document);
    const int32_t source = firstSelected(KindBrush);
    if (source >= 0) {
        // Held by value, because the new brush becomes the whole selection.
        const SelectionItem item = editor.document.selection[source];
        copyBrushToEntity(editor.document, 0, item.entityIndex, item.brushIndex);
    } else {
        addCubeBrush(editor.document, 0);
    }
    startPlacement(std::move(mark));
    return true;
}

bool newEntityCommand() {
    if (editor.dragActive != 0 || editor.document.entityCount == 0) return false;
    PlacementMark mark = markPlacement(editor.document);
    const int32_t source = firstSelected(KindEntity);
    // The world, like nothing at all, gives the plain point entity: E never makes a second world.
    if (source >= 0 && !isWorldEntity(editor.document.selection[source].entityIndex))
        duplicateEntity(editor.document, editor.document.selection[source].entityIndex);
    else
        addPointEntity(editor.document);
    startPlacement(std::move(mark));
    return true;
}

// Needs no test for an empty document, since without a selected face nothing is added. That case
// still answers true, so the key is passed on as after a placement.
bool newFaceCommand() {
    if (editor.dragActive != 0) return false;
    const int32_t source = firstSelected(KindPlane);
    if (source < 0) {
        applyCamera({});
        return true;
    }
    const SelectionItem item = editor.document.selection[source];
    PlacementMark mark = markFacePlacement(editor.document, item.entityIndex, item.brushIndex);
    duplicatePlane(editor.document, item.entityIndex, item.brushIndex, item.planeIndex);
    startPlacement(std::move(mark));
    return true;
}

bool sizedBrushCommand() {
    if (editor.dragActive != 0 || editor.document.entityCount == 0) return false;
    // The prompt works on a copy, so cancelling keeps the last accepted size for the next time.
    // The mark is taken only after the prompt, when a brush is sure to follow.
    Vec3 size = editor.brushSize;
    if (promptBrushSize(size) == 0) {
        applyCamera({});
        return true;
    }
    editor.brushSize = size;
    PlacementMark mark = markPlacement(editor.document);
    addBoxBrush(editor.document, 0, size);
    startPlacement(std::move(mark));
    return true;
}

void escapeCommand() {
    if (placementRunning()) {
        // The mark is used before endPlacement destroys it. Capture and drag flag are then
        // released here, as no button release has ended this drag.
        takeBackPlacement(editor.document, *placementMark);
        endPlacement();
        ReleaseCapture();
        editor.dragActive = 0;
    } else {
        clearSelection(editor.document);
    }
    repaintView();
    UpdateWindow(editor.mainWindow);
    refreshInfoBar();
}

void copyCommand() {
    const std::string text = copiedText(editor.document);
    // An empty text is never sent, so a copy with nothing to copy leaves the clipboard's content
    // alone.
    if (text.empty() || SetClipboardText(editor.mainWindow, text) == FALSE) MessageBeep(0);
}

void cutCommand() {
    const std::string text = copiedText(editor.document);
    // The tests run in this order: a drag or an empty text stops the cut before the clipboard is
    // touched, and the objects are removed only once their text is on it.
    if (editor.dragActive != 0 || text.empty() || SetClipboardText(editor.mainWindow, text) == FALSE) {
        MessageBeep(0);
        return;
    }
    drawSelectionOnView(DrawErase);
    cutChosenObjects(editor.document);
    repaintView();
    UpdateWindow(editor.mainWindow);
    refreshInfoBar();
}

bool pasteCommand() {
    std::string text;
    if (editor.dragActive != 0 || editor.document.entityCount == 0 ||
        GetClipboardText(editor.mainWindow, text) == FALSE) {
        MessageBeep(0);
        return false;
    }
    PlacementMark mark = markPlacement(editor.document);
    // A text that cannot be pasted drops the mark without starting a placement, so no drag begins.
    if (!pasteObjects(editor.document, text)) {
        MessageBeep(0);
        return false;
    }
    startPlacement(std::move(mark));
    return true;
}

void selectAllCommand() {
    if (editor.dragActive != 0) {
        MessageBeep(0);
        return;
    }
    selectAllObjects(editor.document);
    repaintView();
    UpdateWindow(editor.mainWindow);
    refreshInfoBar();
}

void cameraPositionCommand() {
    Vec3 position{static_cast<double>(editor.cameraX), static_cast<double>(editor.cameraY),
                  static_cast<double>(editor.cameraZ)};
    // The numbers are map coordinates whatever the view's orientation, so they go to the camera unconverted.
    if (promptVector("Camera Position", position) != 0) {
        editor.cameraX = truncToInt32(position.x);
        editor.cameraY = truncToInt32(position.y);
        editor.cameraZ = truncToInt32(position.z);
    }
    applyCamera({});
}

void gridStepCommand() {
    // The prompt edits the first view's grid directly, and gridStep reads the same field, so the
    // next key step uses the new size.
    promptGridStep(editor.document.views[0].gridSnap);
    applyCamera({});
}

void keyValueCommand() {
    keyEditDialog(editor.document, std::string());
    refreshInfoBar();
    applyCamera({});
}

void surfaceNormalCommand() {
    promptSurfaceNormal(editor.document);
    refreshInfoBar();
    applyCamera({});
}

// With a grid of 16, Left moves the selection by -16 along the first view axis, Up by +16 along
// the second and Page Up by -16 along the third. Other keys do nothing, and the result is 0 either
// way.
LRESULT selectionStepKey(uint32_t key) {
    const double g = gridStep();
    switch (key) {
        case VK_PRIOR: stepSelection({0, 0, -g}); break;
        case VK_NEXT: stepSelection({0, 0, +g}); break;
        case VK_LEFT: stepSelection({-g, 0, 0}); break;
        case VK_UP: stepSelection({0, +g, 0}); break;
        case VK_RIGHT: stepSelection({+g, 0, 0}); break;
        case VK_DOWN: stepSelection({0, -g, 0}); break;
        default: break;
    }
    return 0;
}

// True means the key is used up, even when its command refused to run; only the result differs. It
// stays 0 unless the key is also passed to DefWindowProc, whose answer is then returned. Control
// and Shift matter only for Insert, A, O and P.
bool editingKey(HWND window, WPARAM wParam, LPARAM lParam, bool control, bool shift, LRESULT& result) {
    const auto passedOn = [&] { return DefWindowProc(window, WM_KEYDOWN, wParam, lParam); };
    result = 0;
    switch (static_cast<uint32_t>(wParam)) {
        // Home and End step along the third view axis without Ctrl, as Page Up and Page Down do in
        // selectionStepKey.
        case VK_HOME: stepSelection({0, 0, -gridStep()}); return true;
        case VK_END: stepSelection({0, 0, +gridStep()}); return true;
        case VK_DELETE:
            deleteSelectionCommand();
            result = passedOn();
            return true;
        case VK_ESCAPE: escapeCommand(); return true;
        case VK_INSERT:
            // Insert alone stays free.
            if (control && shift)
                cutCommand();
            else if (control)
                copyCommand();
            else if (shift)
                pasteCommand();
            else
                return false;
            return true;
        case 'A':
            // A alone stays free.
            if (!control) return false;
            selectAllCommand();
            return true;
        case 'B':
            if (newBrushCommand()) result = passedOn();
            return true;
        case 'C':
            cameraPositionCommand();
            result = passedOn();
            return true;
        case 'E':
            if (newEntityCommand()) result = passedOn();
            return true;
        case 'G':
            gridStepCommand();
            result = passedOn();
            return true;
        case 'I':
            if (sizedBrushCommand()) result = passedOn();
            return true;
        case 'K':
            keyValueCommand();
            result = passedOn();
            return true;
        case 'N':
            surfaceNormalCommand();
            result = passedOn();
            return true;
        case 'O':
            // O without Ctrl is claimed too but does nothing, so it does not go on to the view
            // keys.
            if (control) {
                clearTextureOffsets(editor.document);
                MessageBeep(0);
                refreshInfoBar();
            }
            return true;
        case 'P':
            // Ctrl+P aligns the textures one by one and Ctrl+Shift+P in common; P without Ctrl
            // places a copy of the selected face.
            if (control) {
                if (shift)
                    alignTexturesCommon(editor.document);
                else
                    alignTexturesEach(editor.document);
                MessageBeep(0);
                refreshInfoBar();
            } else if (newFaceCommand()) {
                result = passedOn();
            }
            return true;
        case VK_OEM_4:
            previousPlane(editor.document);
            refreshInfoBar();
            applyCamera({});
            result = passedOn();
            return true;
        case VK_OEM_6:
            nextPlane(editor.document);
            refreshInfoBar();
            applyCamera({});
            result = passedOn();
            return true;
        default: return false;
    }
}

}  // namespace zd
