#pragma once

// The "Build Settings" dialog template: the compile steps, the tools folder and the game.

#include <string>

#include "resources/dialog_resource.h"

namespace zd {

inline constexpr const char* kBuildSettingsDialog = "BUILDSETTINGS";
// The step fields are IDC_COMPILE_STEP + 0, + 1, ... in order.
inline constexpr int32_t IDC_COMPILE_STEP = 1101;
inline constexpr int32_t IDC_TOOLS_FOLDER = 1110;
inline constexpr int32_t IDC_GAME_COMMAND = 1111;
inline constexpr int32_t IDC_GAME_MAPS_FOLDER = 1112;
inline constexpr int32_t kBuildDialogStepFields = 4;

// The template of that name when it is a build dialog, else null.
const DialogTemplate* findBuildDialogTemplate(const std::string& name);

}  // namespace zd
