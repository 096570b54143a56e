#pragma once

// The editor's process-wide state: the one document being edited and its undo history, the drawing contexts of
// the two windows,
// the camera and the view settings copied into view 0, the drag state and the layout of the client area. Only
// the thread that runs the message loop reads or writes it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/disk_stamp.h"
#include "document/document.h"
#include "editing/undo_history.h"
#include "platform/platform.h"
#include "view/pens.h"

namespace zd {

inline constexpr const char* kMainWindowClass = "ZDWINAPP";
inline constexpr const char* kInfoBarClass = "ZDTOOLB";
inline constexpr const char* kMainWindowTitle = "Zandrel Beta 0.85";
inline constexpr const char* kConfigFileName = "zd.cfg";

inline constexpr int32_t kInfoBarHeight = 96;
// The view origin sits this far below the client centre while the info bar is shown.
inline constexpr int32_t kInfoBarCenterShift = 24;
inline constexpr int32_t kStartCameraZ = 384;
inline constexpr double kStartPerspectiveBase = 1.001;
inline constexpr double kStartViewScale = 1.0;

inline constexpr ColorRef kMainBackgroundColor = 0x000000;
inline constexpr ColorRef kInfoBarBackgroundColor = 0xC0C0C0;

// The history's marks of the document: as it was last read, saved or autosaved (moved on from it: unfiled
// changes), as its own file holds it (last read, saved, or new; moved on from it: changes the mapper has
// not saved, even when an autosave copy holds them), and as the autosave copy being written holds it.
inline constexpr int32_t kFiledMark = 0;
inline constexpr int32_t kSavedMark = 1;
inline constexpr int32_t kAutosavingMark = 2;

struct EditorState {
    HINSTANCE appInstance = 0;
    HWND mainWindow = 0;
    HWND infoBarWindow = 0;
    MapDocument document;
    // The document's undo history; New and Open start it empty.
    UndoHistory history;
    DrawContext* viewDrawContext = nullptr;
    DrawContext* infoBarDrawContext = nullptr;
    HBRUSH infoBarBrush = 0;
    int32_t infoBarVisible = 1;
    int32_t viewCenterX = 0;
    int32_t viewCenterY = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t dragAnchorX = 0;
    int32_t dragAnchorY = 0;
    int32_t dragActive = 0;
    int32_t cameraX = 0;
    int32_t cameraY = 0;
    int32_t cameraZ = 0;
    double viewPerspectiveBase = kStartPerspectiveBase;
    double viewScale = kStartViewScale;
    // The whole path of the current map (never cut); empty after New.
    std::string currentFileName;
    // The map's file as this editor last read or saved it, so that Save notices another program's write.
    DiskStamp mapFileStamp;
    // The name the autosave copies of the current map take while it has no file; each new map gets its own.
    std::string untitledName;
    // Whether the current spell of autosave failures was reported, and whether a copy that no place took was.
    bool autosaveFailureReported = false;
    bool autosaveNoCopyReported = false;
    // The numbers N of the copies this editor wrote, by folder and NAME, oldest first: the only ones its
    // rotation removes.
    std::map<std::string, std::vector<uint64_t>> autosaveCopiesWritten;
    // The last size the "Brush Size" prompt took; the next one starts from it.
    Vec3 brushSize{64.0, 64.0, 64.0};
    OPENFILENAME fileDialogRecord = defaultFileDialogRecord();

    static OPENFILENAME defaultFileDialogRecord();
};

extern EditorState editor;

// Back to the values before start-up, for tests that run the editor more than once in one process. Releases
// nothing: the windows' close handler does that.
void resetEditorState();

}  // namespace zd
