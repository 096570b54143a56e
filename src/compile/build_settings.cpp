/*
 * Turns the settings file's lines into the compile steps and run options, and writes the dialog's
 * fields back under the same keys. Steps are numbered from 1 in the keys but from 0 in the
 * vectors. A key that is present with an empty value counts as a choice, so presence is tested
 * apart from the value.
 */
#include "compile/build_settings.h"

namespace zd {

namespace {

bool hasKey(const Settings& settings, const std::string& key) {
    for (const SettingLine& line : settings.lines)
        if (line.key == key) return true;
    return false;
}

std::string stepKey(int number) { return kCompileStepKeyPrefix + std::to_string(number); }

}  // namespace

std::vector<std::string> defaultCompileSteps() { return {"qbsp {map}", "vis {bsp}", "light {bsp}"}; }

BuildSettings buildSettingsOf(const Settings& settings) {
    BuildSettings build;
    if (!hasKey(settings, stepKey(1))) {
        build.steps = defaultCompileSteps();
    } else {
        // Numbering stops at the first gap: with keys 1, 2 and 4, step 4 is ignored. An empty
        // value adds no step but does not end the loop.
        for (int number = 1; hasKey(settings, stepKey(number)); ++number) {
            const std::string step = settingValue(settings, stepKey(number));
            if (!step.empty()) build.steps.push_back(step);
        }
    }
    build.toolsFolder = settingValue(settings, kToolsFolderKey);
    build.gameCommand = hasKey(settings, kGameCommandKey) ? settingValue(settings, kGameCommandKey)
                                                          : std::string(kDefaultGameCommand);
    build.gameMapsFolder = settingValue(settings, kGameMapsFolderKey);
    return build;
}

std::vector<std::string> editableSteps(const BuildSettings& build) {
    std::vector<std::string> fields(kEditableCompileSteps);
    // Steps past the last field are left out here; fields without a step stay blank.
    for (size_t i = 0; i < fields.size() && i < build.steps.size(); ++i) fields[i] = build.steps[i];
    return fields;
}

void storeBuildSettings(Settings& settings, const std::vector<std::string>& steps, const std::string& toolsFolder,
                        const std::string& gameCommand, const std::string& gameMapsFolder) {
    for (size_t i = 0; i < steps.size(); ++i) setSetting(settings, stepKey(static_cast<int>(i) + 1), steps[i]);
    setSetting(settings, kToolsFolderKey, toolsFolder);
    setSetting(settings, kGameCommandKey, gameCommand);
    setSetting(settings, kGameMapsFolderKey, gameMapsFolder);
}

}  // namespace zd
