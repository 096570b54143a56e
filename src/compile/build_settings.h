#pragma once

// What the compile and run commands take from the mapper's settings file: the steps, the tools folder, the
// game's command line and the folder the game reads its maps from.

#include <string>
#include <vector>

#include "config/settings.h"

namespace zd {

inline constexpr const char* kCompileStepKeyPrefix = "compile_step_";  // compile_step_1, compile_step_2, ...
inline constexpr const char* kToolsFolderKey = "tools_folder";
inline constexpr const char* kGameCommandKey = "game_command";
inline constexpr const char* kGameMapsFolderKey = "game_maps_folder";
// The steps the dialog offers fields for; the file may hold more.
inline constexpr int kEditableCompileSteps = 4;

// The steps when the file names none.
std::vector<std::string> defaultCompileSteps();
inline constexpr const char* kDefaultGameCommand = "quakespasm +map {name}";

struct BuildSettings {
    std::vector<std::string> steps;  // the command lines, in order; no empty ones
    std::string toolsFolder;
    std::string gameCommand;
    std::string gameMapsFolder;
};

// When no compile_step_N key is in the file the default steps are used; otherwise the non-empty values of
// compile_step_1, compile_step_2, ... in that order, up to the first number with no key.
BuildSettings buildSettingsOf(const Settings& settings);

// The steps as the dialog's fields show them: kEditableCompileSteps lines, blank where there is none.
std::vector<std::string> editableSteps(const BuildSettings& build);

// Writes the fields back; every step key of the dialog is written, an empty one meaning "no step", so a
// cleared field does not bring the defaults back.
void storeBuildSettings(Settings& settings, const std::vector<std::string>& steps, const std::string& toolsFolder,
                        const std::string& gameCommand, const std::string& gameMapsFolder);

}  // namespace zd
