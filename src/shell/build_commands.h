#pragma once

// The Build menu: compiling the map with the configured steps while the editor goes on working, the "Build"
// log window, running the game, and the leak path a compile leaves behind, drawn over the map and followed
// with the camera. The path is not part of the map: nothing here changes the document.

#include <cstdint>
#include <string>
#include <vector>

#include "compile/step_runner.h"
#include "document/vec3.h"
#include "platform/platform.h"

namespace zd {

inline constexpr uintptr_t kBuildTimerId = 2;
inline constexpr UINT kBuildPollInterval = 50;
inline constexpr const char* kBuildLogTitle = "Build";
// The line the log shows once a leak's path is drawn.
inline constexpr const char* kLeakShownLine = "leak: the point file is shown";

struct BuildState {
    StepRun run;
    HWND logWindow = 0;
    // The map being compiled, and its file's modification time right after the save that began the compile:
    // a point file newer than that was written by this compile.
    std::string mapPath;
    int64_t mapSavedAt = 0;
    // The leak path shown over the map, and the point the camera was last stepped to (-1: none yet).
    std::vector<Vec3> pointPath;
    int32_t pointIndex = -1;
    OPENFILENAME pointFileDialogRecord;
};
extern BuildState build;

// Build > Compile, Run, Cancel, Load Point File..., Clear Point File, Settings...; other identifiers are
// ignored.
void buildCommand(int32_t id);
// F7 compiles; F8 steps the camera to the next point of the leak path, Shift+F8 to the previous one. True
// when the key was one of them.
bool buildKeyDown(WPARAM key);
// The build timer's tick: the running step's output into the log, and the next step when it has ended.
void pollBuild();
// Over a paint of the scene: the leak path, when one is shown.
void drawPointPathOnView();
// New and Open: the path belongs to the map that was open.
void clearPointPath();
// The editor closes: a running step is stopped and waited for, and the log window goes.
void stopBuildOnClose();

// The stepping rule of F8 and Shift+F8, for the camera: the camera moves onto the point and looks along the
// path there (toward the next point that differs from it, or at the last point onward from the one before),
// in the one of the six view directions nearest to it. A path with every point the same keeps the direction.
void stepAlongPointPath(int32_t step);

}  // namespace zd
