#pragma once

// Undo and redo in the main window, and the marks that cut the user's input into the undo history's steps.

#include "platform/platform.h"

namespace zd {

// Sets the undo history's memory limit from the mapper's settings file ("undo_memory_mb"); a file that cannot
// be read leaves the default.
void loadUndoMemoryLimit();

// Alt+Backspace undoes, Shift+Alt+Backspace redoes (Ctrl with a letter already has meanings here).
bool isUndoKey(WPARAM key);
LRESULT undoKeyDown();

// Edit > Undo and Edit > Redo: the last step undone or the next one done again, the view repainted and the
// info bar refreshed; a beep when there is nothing to undo or redo, or while a drag or placement is going on.
void commandUndo();
void commandRedo();

// Runs a window's message handler as one user command of the undo history when the message starts one (a key,
// a menu command, a button press or release; undo and redo themselves excepted). A drag or a placement goes
// on after its handler returns and ends with the left button's release.
LRESULT handleAsCommand(WNDPROC handler, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Called once a command has recorded a step, or an undo or redo has changed the map (the shell keeps the
// window's title in step with it); null calls nothing.
void setMapChangeListener(void (*listener)());

}  // namespace zd
