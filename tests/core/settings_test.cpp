/*
 * Tests the settings file and its lookups: reading, changing and writing back lines of "key =
 * value", the undo memory limit and the choice of the file's path. The file tests each work in a
 * scratch folder of their own and compare the written text byte for byte, because lines the
 * program does not change must survive a rewrite. The undo memory cases use only settings in
 * memory, and the path test changes environment variables that it puts back at the end.
 */
#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zd {
namespace {

// The process id in the name keeps test runs at the same time apart. Anything left under that name
// is removed first, so a test starts with an empty folder.
std::filesystem::path scratchFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("zd_settings_" + name + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Settings, ReadsKeysAndKeepsEveryLineOnRewrite) {
    const auto folder = scratchFolder("read");
    const auto path = folder / "settings";
    // Holds a comment, an empty line, a value with a blank after it, an indented key, a line
    // without "=" and a repeated key.
    const std::string original = "# the mapper's own comment\n\ntexture_path = /q/id1 \n  qbsp=/opt/qbsp -v\nodd line\n"
                                 "texture_path = second\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(path) << original;
    Settings settings;
    ASSERT_TRUE(readSettings(path.string(), settings).ok);
    EXPECT_EQ(settingValue(settings, "texture_path"), "/q/id1");  // the first line of a key wins
    EXPECT_EQ(settingValue(settings, "qbsp"), "/opt/qbsp -v");
    EXPECT_EQ(settingValue(settings, "missing", "fallback"), "fallback");
    EXPECT_EQ(settingValue(settings, "odd line", "none"), "none");

    ASSERT_TRUE(writeSettings(settings, path.string()).ok);
    // The blank after /q/id1 is back in the file although the value was returned without it:
    // untouched lines are kept as text, not rebuilt from key and value.
    EXPECT_EQ(fileText(path), original);

    // A changed key gets its line rewritten in place, without the old indent, and a new key goes
    // to the end. The line break inside the value becomes a blank, or "+map evil" would turn into
    // a line of its own.
    setSetting(settings, "qbsp", "/usr/bin/qbsp");
    setSetting(settings, "game", "quakespasm\n+map evil");
    ASSERT_TRUE(writeSettings(settings, path.string()).ok);
    EXPECT_EQ(fileText(path), "# the mapper's own comment\n\ntexture_path = /q/id1 \nqbsp = /usr/bin/qbsp\nodd line\n"
                              "texture_path = second\ngame = quakespasm +map evil\n");
    std::filesystem::remove_all(folder);
}

TEST(Settings, MissingFileIsEmptyAndWritingMakesTheFolder) {
    const auto folder = scratchFolder("missing");
    Settings settings;
    ASSERT_TRUE(readSettings((folder / "none").string(), settings).ok);
    EXPECT_TRUE(settings.lines.empty());
    setSetting(settings, "key", "value");
    // Neither "deeper" nor "zandrel" exists yet, so the write has to create more than one level.
    const auto path = folder / "deeper" / "zandrel" / "settings";
    ASSERT_TRUE(writeSettings(settings, path.string()).ok);
    Settings again;
    ASSERT_TRUE(readSettings(path.string(), again).ok);
    EXPECT_EQ(settingValue(again, "key"), "value");
    std::filesystem::remove_all(folder);
}

TEST(Settings, UnreadableAndUnwritablePathsSayWhy) {
    const auto folder = scratchFolder("errors");
    Settings settings;
    const FileResult read = readSettings(folder.string(), settings);  // a folder reads as an error, not as empty
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(folder.string()), std::string::npos);
    // A regular file in the place of a folder makes the write fail whatever rights the test runs
    // with.
    std::ofstream(folder / "file") << "x";
    const FileResult written = writeSettings(settings, (folder / "file" / "settings").string());
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.error.find("file/settings"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(Settings, UndoMemoryIsWholeMegabytesElseTheDefault) {
    const struct {
        const char* value;  // of "undo_memory_mb", or no such line
        std::size_t megabytes;
    } cases[] = {
        {nullptr, 256}, {"64", 64},     {"0", 0},     {"1048576", 1048576}, {"1048577", 256},
        {"99999999999999999999", 256},  {"-5", 256},  {"12.5", 256},        {"1e3", 256},
        {"", 256},                      {"lots", 256}, {" 32 ", 32},
    };
    // The largest accepted value is 1048576; one more falls back to 256, as do signs, fractions,
    // exponents and an empty value. Zero is accepted, and blanks around a number are dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(no line)");
        Settings settings;
        if (c.value != nullptr) setSetting(settings, "undo_memory_mb", c.value);
        // Shifting by 20 turns megabytes into bytes: 64 becomes 67108864.
        EXPECT_EQ(undoMemoryBytes(settings), c.megabytes << 20);
    }
}

TEST(Settings, PathFollowsXdgConfigHomeThenHome) {
    // The values are copied because setenv may invalidate what getenv returned. Later the pointers
    // only tell whether a variable was set, so that an unset one is unset again and not left
    // empty. The checks are EXPECT, not ASSERT, so a failure still reaches the restoring code.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = savedConfig ? savedConfig : "";
    const char* savedHome = std::getenv("HOME");
    const std::string keptHome = savedHome ? savedHome : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(settingsPath(), "/tmp/cfg/zandrel/settings");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // a relative value is ignored, as XDG asks
    ::setenv("HOME", "/home/mapper", 1);
    EXPECT_EQ(settingsPath(), "/home/mapper/.config/zandrel/settings");
    if (savedConfig)
        ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        ::setenv("HOME", keptHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
}  // namespace zd
