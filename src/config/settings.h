#pragma once

// The mapper's own settings, kept apart from "zd.cfg" (which belongs to the folder the editor starts in): one
// small text file under $XDG_CONFIG_HOME/zandrel/ (~/.config/zandrel/ when unset), named "settings". Each line
// is "key = value"; blank lines and lines starting with '#' are comments. Keys are case-sensitive, the first
// line of a key wins, and lines the editor does not know are kept, so a rewrite loses nothing of the file.

#include <cstddef>
#include <string>
#include <vector>

#include "document/file_result.h"

namespace zd {

struct SettingLine {
    std::string key;    // empty for a comment, a blank line or a line without "="
    std::string value;  // the text after "=" without its surrounding blanks
    std::string text;   // the line as read, written back unchanged while its value is not set anew
};

struct Settings {
    std::vector<SettingLine> lines;
};

// $XDG_CONFIG_HOME/zandrel/settings, or ~/.config/zandrel/settings; empty when neither variable is set.
std::string settingsPath();

// Reads `path`; a file that does not exist gives empty settings and no error.
FileResult readSettings(const std::string& path, Settings& settings);

// Writes `settings` to `path` through a temporary file (the folder is made when missing).
FileResult writeSettings(const Settings& settings, const std::string& path);

// The value of the first line of `key`, or `fallback` when there is none.
std::string settingValue(const Settings& settings, const std::string& key, const std::string& fallback = {});

// The most memory the undo history may hold, from "undo_memory_mb" (a whole number of megabytes, 0 keeping
// the newest step alone); 256 MB when the key is missing or its value is not such a number up to 1 048 576.
std::size_t undoMemoryBytes(const Settings& settings);

// Sets the first line of `key` to `value`, or adds a line at the end. A line end in `value` becomes a blank,
// since a value is one line of the file.
void setSetting(Settings& settings, const std::string& key, const std::string& value);

}  // namespace zd
