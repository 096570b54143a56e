#include "shell/map_file_guard.h"

#include "document/disk_stamp.h"
#include "platform/platform.h"
#include "state/editor_state.h"

namespace zd {

bool mayReplaceMapFile() {
    const DiskStamp known = editor.mapFileStamp;
    // A map this editor never read or wrote has nothing to compare: Save As asks about an existing file.
    if (!known.exists) return true;
    const DiskStamp now = diskStampOf(editor.currentFileName);
    // A file deleted meanwhile holds nothing to lose.
    if (!now.exists || now == known) return true;
    return MessageBox(editor.mainWindow,
                      editor.currentFileName + " was changed by another program since it was opened. Overwrite it?",
                      "Zandrel", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void noteMapFileWritten(const std::string& path) { editor.mapFileStamp = diskStampOf(path); }

}  // namespace zd
