#pragma once

// The keys of the main window that act on the map: grid steps of the selection, new objects that follow the
// mouse, deletion, texture commands, stepping through a brush's faces, and the prompts and dialogs.

#include <cstdint>

#include "document/vec3.h"
#include "editing/placement.h"
#include "platform/platform.h"

namespace zd {

// Ctrl with Page Up, Page Down or an arrow key: one grid step of the selection along a view axis.
LRESULT selectionStepKey(uint32_t key);

// The editing rows of the main key table. False when the key is none of them, so the caller goes on to the
// view keys; otherwise `result` is the handler's result.
bool editingKey(HWND window, WPARAM wParam, LPARAM lParam, bool control, bool shift, LRESULT& result);

// Moves the selection by whole grid steps (a, b, c) in view axes and re-anchors a drag in progress at the
// mouse, so the drag goes on from where the mouse is.
void stepSelection(Vec3 steps);

// Attaches the objects a command has just added (the whole selection) to the mouse until the left button is
// released; `mark` is the document as it was before they were added, for Escape to go back to.
void startPlacement(PlacementMark mark);
// Whether objects added by a command follow the mouse now.
bool placementRunning();
// The left button's release placed them: Escape no longer takes them back.
void endPlacement();
// Escape: during a placement the objects it added go again (so the placement makes no undo step); otherwise
// the selection is emptied.
void escapeCommand();
// Edit > Copy (Ctrl+Insert): the selected entities and brushes go to the desktop's clipboard as map text; a
// beep when the selection names none (faces and points are never copied).
void copyCommand();
// Edit > Cut (Ctrl+Shift+Insert): a copy, then the copied objects are removed; nothing during a drag.
void cutCommand();
// Edit > Paste (Shift+Insert): the clipboard's brushes and entities are added and follow the mouse until the
// click, one undo step; text without any beeps and adds nothing, and so does a paste during a drag.
bool pasteCommand();
// Edit > Select All (Ctrl+A): every brush and point entity; nothing during a drag or a placement.
void selectAllCommand();

// The commands behind the keys, one each. The new-object commands answer whether they ran to the camera
// update (they do nothing during a drag or, B and E, on a document without entities).
void deleteSelectionCommand();
bool newBrushCommand();
bool newEntityCommand();
bool newFaceCommand();
// I: asks "Brush Size" and places a box of that size in the world, its lower corner following the mouse as B's
// cube does; nothing during a drag, on a document without entities, or when the prompt is cancelled.
bool sizedBrushCommand();
void cameraPositionCommand();
void gridStepCommand();
void keyValueCommand();
void surfaceNormalCommand();

}  // namespace zd
