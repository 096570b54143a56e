/*
 * Runs parseCommandLine over a table of argument lists and compares the action, file and error
 * each gives, then checks the fixed wording of the usage line and its place in the help text.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ReadsAFileTheTwoOptionsAndRefusesTheRest) {
    // The order of arguments matters: --version before --help gives Version, and a file before
    // --help stays set although the action is Help. After "--" a leading dash is part of the file
    // name.
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string file;
        std::string error;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"maps/e1m1.map"}, Action::Run, "maps/e1m1.map", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--version", "--help"}, Action::Version, "", ""},
        {{"e1m1.map", "--help"}, Action::Help, "e1m1.map", ""},
        {{"--", "-odd.map"}, Action::Run, "-odd.map", ""},
        {{"-"}, Action::Run, "-", ""},
        {{"--frobnicate"}, Action::Wrong, "", "unknown option --frobnicate"},
        {{"-platform", "offscreen"}, Action::Wrong, "", "unknown option -platform"},
        {{"a.map", "b.map"}, Action::Wrong, "", "only one FILE can be opened"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, HelpStartsWithTheUsageAndNamesTheAutosaveFolder) {
    // rfind from position 0 can match at the very start and nowhere else, so 0 means the help
    // opens with the usage.
    EXPECT_EQ(helpText().rfind(usageText(), 0), 0u);
    EXPECT_NE(helpText().find("zandrel/autosave"), std::string::npos);
    EXPECT_EQ(usageText(), "usage: zandrel [--help] [--version] [FILE]\n");
}

}  // namespace
}  // namespace zd
