/*
 * Tests how a build command line becomes program arguments and how the build settings are read and
 * stored. A line is first split into words, with quotes grouping, and only then are placeholders
 * such as {map} replaced inside each word, so a path with blanks or quotes cannot change the
 * number of arguments. Settings supply the command lines, from numbered keys or from defaults when
 * there are none.
 */
#include "compile/step_words.h"

#include <gtest/gtest.h>

#include "compile/build_settings.h"

namespace zd {
namespace {

TEST(StepWords, SplitsAtBlanksAndGroupsInQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Quotes may open in the middle of a word: a"b c"d is the one word "ab cd". An empty pair of
    // quotes makes an empty word, while a line without words succeeds with an empty list.
    const Case cases[] = {
        {"qbsp {map}", {"qbsp", "{map}"}},
        {"  light\t -extra   {bsp} ", {"light", "-extra", "{bsp}"}},
        {"\"/opt/my tools/qbsp\" {map}", {"/opt/my tools/qbsp", "{map}"}},
        {"vis -level \"\" {bsp}", {"vis", "-level", "", "{bsp}"}},
        {"a\"b c\"d", {"ab cd"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(splitCommandWords(c.line, words, error)) << error;
        EXPECT_EQ(words, c.words);
    }
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(splitCommandWords("qbsp \"{map}", words, error));
    EXPECT_NE(error.find("not closed"), std::string::npos);
}

TEST(StepWords, PlaceholdersAreReplacedInsideWordsAfterSplitting) {
    // The map's own name contains {name} and quotes, to show that replaced text is neither
    // searched for placeholders nor split again.
    const BuildNames names = buildNamesOf("/maps/dir with blank/{name} \"x\".map");
    EXPECT_EQ(names.name, "{name} \"x\"");
    EXPECT_EQ(names.folder, "/maps/dir with blank");
    EXPECT_EQ(names.bsp, "/maps/dir with blank/{name} \"x\".bsp");
    EXPECT_EQ(names.pts, "/maps/dir with blank/{name} \"x\".pts");
    std::vector<std::string> arguments;
    std::string error;
    ASSERT_TRUE(commandArguments("light -dir={folder} {bsp} {unknown} {name}{name}", names, arguments, error));
    // A placeholder's value is copied in once: the braces of the map's own name stay as they are.
    EXPECT_EQ(arguments, (std::vector<std::string>{"light", "-dir=/maps/dir with blank",
                                                   "/maps/dir with blank/{name} \"x\".bsp", "{unknown}",
                                                   "{name} \"x\"{name} \"x\""}));
    // Blanks alone split into no words, which is a failure here because there is no program to
    // run.
    EXPECT_FALSE(commandArguments("   ", names, arguments, error));
    // Words that are empty or contain a blank or a quote are shown in quotes, with a backslash
    // before an inner quote.
    EXPECT_EQ(displayCommand({"qbsp", "/a b/c.map", "q\"uote", ""}), "qbsp \"/a b/c.map\" \"q\\\"uote\" \"\"");
}

TEST(BuildSettings, StepsComeFromNumberedKeysOrTheDefaults) {
    Settings settings;
    BuildSettings build = buildSettingsOf(settings);
    EXPECT_EQ(build.steps, defaultCompileSteps());
    EXPECT_EQ(build.gameCommand, kDefaultGameCommand);

    setSetting(settings, "compile_step_1", "qbsp -leaktest {map}");
    // An empty step is skipped but does not end the numbering, so step 3 is still read. The first
    // missing number, 4, does end it.
    setSetting(settings, "compile_step_2", "");
    setSetting(settings, "compile_step_3", "light {bsp}");
    setSetting(settings, "compile_step_5", "never read: step 4 is missing");
    setSetting(settings, "game_command", "");
    build = buildSettingsOf(settings);
    EXPECT_EQ(build.steps, (std::vector<std::string>{"qbsp -leaktest {map}", "light {bsp}"}));
    // An empty game command is kept; only a missing key brings the default.
    EXPECT_EQ(build.gameCommand, "");

    // Fields written back from the dialog: a cleared one is kept as an empty key, so the defaults stay away.
    Settings edited;
    storeBuildSettings(edited, {"", "", "", ""}, "/tools", "game +map {name}", "/q/id1/maps");
    build = buildSettingsOf(edited);
    EXPECT_TRUE(build.steps.empty());
    EXPECT_EQ(build.toolsFolder, "/tools");
    EXPECT_EQ(build.gameMapsFolder, "/q/id1/maps");
    // The three default steps are followed by an empty one, which leaves room to enter another.
    EXPECT_EQ(editableSteps(buildSettingsOf(Settings{})),
              (std::vector<std::string>{"qbsp {map}", "vis {bsp}", "light {bsp}", ""}));
}

}  // namespace
}  // namespace zd
