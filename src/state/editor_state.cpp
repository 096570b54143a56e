/*
 * Holds the one global editor state, the file dialog settings it starts with, and the reset that
 * replaces it by a freshly built one.
 */
#include "state/editor_state.h"

namespace zd {

EditorState editor;

OPENFILENAME EditorState::defaultFileDialogRecord() {
    OPENFILENAME record;
    record.lStructSize = 72;
    record.filters = {{"MAP Files (*.map)", "*.map"}, {"All Files (*.*)", "*.*"}};
    record.nFilterIndex = 0;
    record.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    record.lpstrDefExt = "map";
    return record;
}

void resetEditorState() { editor = EditorState{}; }

}  // namespace zd
