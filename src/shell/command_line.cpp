/*
 * Reads the program's arguments in one pass from left to right into a file name and an action, and
 * holds the texts printed for help, version and usage. A wrong argument ends the pass at once,
 * even after a valid --help or --version.
 */
#include "shell/command_line.h"

namespace zd {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    int files = 0;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            // From here on each argument is a file name, so "-- --help" opens a file called
            // --help, and a second "--" is a file name as well.
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            // Only a plain run is changed, so the first of --help and --version wins: "--version
            // --help" prints the version.
            if (line.action == CommandLine::Action::Run) line.action = CommandLine::Action::Help;
            continue;
        }
        if (!optionsEnded && argument == "--version") {
            if (line.action == CommandLine::Action::Run) line.action = CommandLine::Action::Version;
            continue;
        }
        // A lone "-" is a file name like any other; anything else that starts with a dash is an option.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            return CommandLine{CommandLine::Action::Wrong, {}, "unknown option " + argument};
        // The count goes up before the test, so the first file passes with 1 and the second is
        // refused with 2.
        if (++files > 1) return CommandLine{CommandLine::Action::Wrong, {}, "only one FILE can be opened"};
        line.file = argument;
    }
    return line;
}

std::string usageText() { return "usage: zandrel [--help] [--version] [FILE]\n"; }

std::string helpText() {
    return usageText() +
           "\n"
           "Zandrel, an interactive level editor for Quake maps.\n"
           "\n"
           "  FILE       a .map file to open at start (a new map when none is given)\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "The configuration zd.cfg is read from the folder the editor starts in. While a map has unsaved\n"
           "changes, a copy is written every minute and when the editor ends to\n"
           "$XDG_STATE_HOME/zandrel/autosave (~/.local/state/zandrel/autosave when unset).\n";
}

std::string versionText() { return "Zandrel Beta 0.85\n"; }

}  // namespace zd
