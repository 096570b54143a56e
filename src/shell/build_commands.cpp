/*
 * Turns menu commands, keys and timer ticks into work on one shared build record. A compile saves
 * the map, turns each configured line into arguments and starts the steps; from then on timer
 * ticks move the output to the log until the run ends, and the ending stops the timer and looks
 * for a fresh point file. Loading a point file by hand joins the same path at the point where it
 * is shown, and the stepping code then walks the stored points. Settings are read again for each
 * compile and each start of the game.
 */
#include "shell/build_commands.h"

#include <sys/stat.h>

#include <cstdlib>

#include "compile/build_settings.h"
#include "compile/game_launch.h"
#include "compile/point_file.h"
#include "compile/step_words.h"
#include "config/settings.h"
#include "dialogs/build_settings_dialog.h"
#include "document/map_writer.h"
#include "document/numeric.h"
#include "resources/menu_resource.h"
#include "shell/autosave.h"
#include "shell/main_window.h"
#include "shell/map_file_guard.h"
#include "shell/view_keys.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "view/pens.h"
#include "view/scene_render.h"

namespace zd {

BuildState build;

namespace {

constexpr const char* kCaption = "Zandrel";

// GetKeyState keeps the toggle state in the lowest bit, so that bit is masked off and only the
// bits that tell whether the key is down count.
bool keyHeld(int32_t virtualKey) { return (static_cast<uint16_t>(GetKeyState(virtualKey)) & 0xFFFE) != 0; }

// Nanoseconds of the file's last change; 0 when it does not exist.
int64_t modificationTime(const std::string& path) {
    struct stat info {};
    // Any failure of stat gives 0, not just an absent file, so callers can use 0 as "nothing to
    // use here".
    if (::stat(path.c_str(), &info) != 0) return 0;
    // Widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005, so two writes
    // within the same second still compare as older and newer.
    return int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

void logLine(const std::string& text) {
    // The log window is created on first need, so callers may log before showLog has run.
    if (build.logWindow == 0) build.logWindow = CreateLogWindow(kBuildLogTitle);
    AppendLogLine(build.logWindow, text);
}

void showLog() {
    if (build.logWindow == 0) build.logWindow = CreateLogWindow(kBuildLogTitle);
    // Without activation: the keyboard stays with the map.
    ShowWindow(build.logWindow, SW_SHOWNA);
}

void logLines(const std::vector<BuildLine>& lines) {
    for (const BuildLine& line : lines) logLine(line.kind == BuildLine::Command ? "> " + line.text : line.text);
}

// Reading at each call lets a change made in the settings dialog count for the next compile or
// run. A read error goes to the log, so call this after ClearLog, or the message is wiped.
BuildSettings currentBuildSettings() {
    Settings settings;
    const std::string path = settingsPath();
    // A settings file that cannot be read leaves the defaults; the log says why.
    if (!path.empty()) {
        const FileResult result = readSettings(path, settings);
        if (!result.ok) logLine(result.error);
    }
    return buildSettingsOf(settings);
}

std::string searchPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

// File > Save as the compile needs it: true once the map is in its file. It asks for a name as Save As
// does, through the same file dialog record, so the mapper sees the same dialog.
bool saveForCompile() {
    if (editor.currentFileName.empty()) {
        OPENFILENAME& record = editor.fileDialogRecord;
        // The record is shared with Save As, so a name left from its last use is dropped before
        // the dialog opens.
        record.file.clear();
        if (GetSaveFileName(record) == FALSE) return false;
        editor.currentFileName = record.file;
    } else if (!mayReplaceMapFile()) {
        return false;
    }
    const FileResult result = writeMapFile(editor.document, editor.currentFileName);
    if (!result.ok) {
        MessageBox(editor.mainWindow, result.error, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Both notes come only after a successful write; a failed one has already returned above.
    noteMapFiled();
    noteMapFileWritten(editor.currentFileName);
    return true;
}

void showPointPath(std::vector<Vec3> points) {
    build.pointPath = std::move(points);
    // No point is visited yet: the next F8 goes to the first point of the new path, Shift+F8 to
    // its last.
    build.pointIndex = -1;
    logLine(kLeakShownLine);
    showLog();
    repaintView();
}

// After the last step: a point file this compile wrote is read and shown.
void compileEnded() {
    KillTimer(editor.mainWindow, kBuildTimerId);
    // A cancelled run still needs its timer killed, which is why this test comes second, but
    // whatever it left on disk is not shown.
    if (build.run.state == StepsState::Cancelled) return;
    const std::string pts = buildNamesOf(build.mapPath).pts;
    const int64_t written = modificationTime(pts);
    // With the map saved at 10 s, a point file from 8 s is left over from an earlier compile and
    // is skipped, while one from 12 s is read. The 0 of a missing file ends here too.
    if (written == 0 || written <= build.mapSavedAt) return;
    std::vector<Vec3> points;
    const FileResult result = readPointFile(pts, points);
    if (!result.ok) {
        logLine(result.error);
        return;
    }
    showPointPath(std::move(points));
}

void commandCompile() {
    if (stepsRunning(build.run)) {
        if (MessageBox(editor.mainWindow, "A compile is running. Stop it and compile again?", kCaption,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The old run is stopped before the save is tried, so it is gone even when the mapper then
        // cancels the file dialog. Its timer goes with it; answering No above leaves both running.
        std::vector<BuildLine> lines;
        stopStepsNow(build.run, lines);
        logLines(lines);
        KillTimer(editor.mainWindow, kBuildTimerId);
    }
    if (!saveForCompile()) return;
    build.mapPath = editor.currentFileName;
    build.mapSavedAt = modificationTime(build.mapPath);
    showLog();
    // Cleared before the settings are read and the lines parsed, so their messages stay visible.
    ClearLog(build.logWindow);
    const BuildSettings settings = currentBuildSettings();
    const BuildNames names = buildNamesOf(build.mapPath);
    // Built aside and moved into build.run only when every line has parsed: one bad line starts no
    // step at all and leaves the previous run record as it was.
    StepRun run;
    for (const std::string& line : settings.steps) {
        std::vector<std::string> arguments;
        std::string error;
        if (!commandArguments(line, names, arguments, error)) {
            logLine("cannot compile: " + error + " (Build > Settings)");
            return;
        }
        run.steps.push_back(std::move(arguments));
    }
    run.workingFolder = names.folder;
    run.toolsFolder = settings.toolsFolder;
    run.searchPath = searchPath();
    build.run = std::move(run);
    logLine("compiling " + build.mapPath);
    std::vector<BuildLine> lines;
    startSteps(build.run, lines);
    logLines(lines);
    // The steps can be over as soon as startSteps returns. No tick would then come to notice the
    // end, so compileEnded is called directly.
    if (stepsRunning(build.run))
        SetTimer(editor.mainWindow, kBuildTimerId, kBuildPollInterval);
    else
        compileEnded();
}

void commandCancel() {
    if (!stepsRunning(build.run)) {
        MessageBeep(MB_OK);
        return;
    }
    std::vector<BuildLine> lines;
    // The timer is left on here: the tick that finds the run over goes through compileEnded, which
    // kills it.
    cancelSteps(build.run, lines);
    logLines(lines);
}

void commandRun() {
    showLog();
    if (stepsRunning(build.run)) {
        logLine("run: wait for the compile to end, or cancel it");
        MessageBeep(MB_OK);
        return;
    }
    if (editor.currentFileName.empty()) {
        logLine("run: the map has no file yet; compile it first");
        return;
    }
    const BuildSettings settings = currentBuildSettings();
    const BuildNames names = buildNamesOf(editor.currentFileName);
    if (modificationTime(names.bsp) == 0) {
        logLine("run: " + names.bsp + " does not exist; compile the map first");
        return;
    }
    std::string error;
    // A missing maps folder is only reported and the game still starts, whereas a failed copy
    // stops the command.
    if (settings.gameMapsFolder.empty()) {
        logLine("run: no game maps folder is set (Build > Settings), so " + names.bsp + " is not copied");
    } else if (!copyIntoMapsFolder(names.bsp, settings.gameMapsFolder, error)) {
        logLine("run: " + error);
        return;
    } else {
        logLine("copied " + names.bsp + " to " + settings.gameMapsFolder);
    }
    std::vector<std::string> arguments;
    if (!commandArguments(settings.gameCommand, names, arguments, error)) {
        logLine("run: the game command: " + error + " (Build > Settings)");
        return;
    }
    logLine("> " + displayCommand(arguments));
    // The game starts in the folder that holds the map it is to load: the maps folder after a
    // copy, otherwise the folder of the compiled file.
    const std::string folder = settings.gameMapsFolder.empty() ? names.folder : settings.gameMapsFolder;
    if (!startDetached(arguments, folder, settings.toolsFolder, searchPath(), error)) {
        logLine("run: " + error);
        return;
    }
    logLine("the game is started");
}

void commandLoadPointFile() {
    // A record of its own, apart from the map's file dialog, so the filter and extension set here
    // do not show up in Save As.
    OPENFILENAME& record = build.pointFileDialogRecord;
    record.hwndOwner = editor.mainWindow;
    record.filters = {{"Point files (*.pts)", "*.pts"}, {"All files", "*"}};
    record.lpstrDefExt = "pts";
    record.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // Proposes the point file that belongs to the open map; a map without a file proposes nothing.
    record.file = editor.currentFileName.empty() ? std::string() : buildNamesOf(editor.currentFileName).pts;
    if (GetOpenFileName(record) == FALSE) return;
    std::vector<Vec3> points;
    const FileResult result = readPointFile(record.file, points);
    if (!result.ok) {
        MessageBox(editor.mainWindow, result.error, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    showPointPath(std::move(points));
}

void commandBuildSettings() {
    const std::string path = settingsPath();
    if (path.empty()) {
        MessageBox(editor.mainWindow, "Neither XDG_CONFIG_HOME nor HOME is set: there is no settings file.",
                   "Build Settings", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    buildSettingsDialog(editor.appInstance, editor.mainWindow, path);
}

}  // namespace

void buildCommand(int32_t id) {
    switch (id) {
        case IDM_COMPILE: commandCompile(); break;
        case IDM_RUN: commandRun(); break;
        case IDM_CANCEL_BUILD: commandCancel(); break;
        case IDM_LOAD_POINT_FILE: commandLoadPointFile(); break;
        case IDM_CLEAR_POINT_FILE:
            // clearPointPath only resets the stored path, so the repaint that removes it from the
            // picture is asked for here.
            clearPointPath();
            repaintView();
            break;
        case IDM_BUILD_SETTINGS: commandBuildSettings(); break;
        default: break;
    }
}

bool buildKeyDown(WPARAM key) {
    constexpr WPARAM kCompileKey = VK_F1 + 6;  // F7
    constexpr WPARAM kStepKey = VK_F1 + 7;     // F8
    if (key == kCompileKey) {
        commandCompile();
        return true;
    }
    if (key == kStepKey) {
        // The key counts as handled even when there is no point to go to and the step only beeps.
        stepAlongPointPath(keyHeld(VK_SHIFT) ? -1 : +1);
        return true;
    }
    return false;
}

void stepAlongPointPath(int32_t step) {
    const auto count = static_cast<int32_t>(build.pointPath.size());
    // On a path of 3 points with none visited, a step of +1 gives 0 and a step of -1 gives 2; from
    // point 2, a step of +1 gives 3, which the next test refuses.
    const int32_t target = build.pointIndex < 0 ? (step > 0 ? 0 : count - 1) : build.pointIndex + step;
    // The ends do not wrap around. A refused step leaves the index and the camera alone, so a step
    // the other way goes on from the same point.
    if (count == 0 || target < 0 || target >= count) {
        MessageBeep(MB_OK);
        return;
    }
    build.pointIndex = target;
    const Vec3 point = build.pointPath[static_cast<size_t>(target)];
    const int32_t orientation = orientationNearest(pathDirectionAt(build.pointPath, target));
    // 0 means the path gives no direction at this point, and the view keeps the one it has.
    if (orientation != 0) editor.document.views[0].orientation = orientation;
    editor.cameraX = truncToInt32(point.x);
    editor.cameraY = truncToInt32(point.y);
    editor.cameraZ = truncToInt32(point.z);
    applyCamera({});
}

void pollBuild() {
    std::vector<BuildLine> lines;
    const bool running = pollSteps(build.run, lines);
    // Logged before compileEnded, so the last output of the steps stands above the leak line.
    logLines(lines);
    if (!running) compileEnded();
}

void drawPointPathOnView() { drawPointPath(editor.document, build.pointPath, 0); }

void clearPointPath() {
    build.pointPath.clear();
    build.pointIndex = -1;
}

void stopBuildOnClose() {
    if (stepsRunning(build.run)) {
        // The lines of the stopped step are dropped, since the log window is about to go.
        std::vector<BuildLine> lines;
        stopStepsNow(build.run, lines);
    }
    // The timer goes before the window: a later tick with output would make logLine create the log
    // again.
    KillTimer(editor.mainWindow, kBuildTimerId);
    if (build.logWindow != 0) DestroyWindow(build.logWindow);
    build.logWindow = 0;
}

}  // namespace zd
