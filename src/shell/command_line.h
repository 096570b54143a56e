#pragma once

#include <string>
#include <vector>

namespace zd {

// What the arguments after the program name ask for: `zandrel [FILE]`, `--help` or `--version`.
struct CommandLine {
    enum class Action { Run, Help, Version, Wrong };
    Action action = Action::Run;
    std::string file;   // the map to open at start; empty for a new map
    std::string error;  // why the arguments are wrong
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string helpText();
std::string versionText();

}  // namespace zd
