#pragma once

// A configured command line turned into the argument list of a process. The line is split into words first
// (blanks separate, double quotes group) and only then are the placeholders replaced inside each word, so a
// map path with blanks or quotes stays one argument and nothing in a map's name is ever read as a command.

#include <string>
#include <vector>

namespace zd {

// The names a command line can refer to, all made from the map's path.
struct BuildNames {
    std::string map;     // {map}: the full path of the .map file
    std::string bsp;     // {bsp}: the same path with ".bsp"
    std::string pts;     // {pts}: the same path with ".pts", where a compiler writes the leak's path
    std::string name;    // {name}: the file name without its extension
    std::string folder;  // {folder}: the folder that holds the map
};

BuildNames buildNamesOf(const std::string& mapPath);

// Splits at runs of blanks and tabs; a double quote starts or ends a quoted stretch, which keeps its blanks,
// and a pair of quotes with nothing between them is an empty word. False (and `error` says why) when a quote
// is left open.
bool splitCommandWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// Replaces {map}, {bsp}, {pts}, {name} and {folder}; any other text in braces stays as it is.
std::string substitutePlaceholders(const std::string& word, const BuildNames& names);

// Both steps: the argument list of one configured line, or false with the reason.
bool commandArguments(const std::string& line, const BuildNames& names, std::vector<std::string>& arguments,
                      std::string& error);

// The arguments as one line for the log, a word with blanks, quotes or nothing in it shown in double quotes.
std::string displayCommand(const std::vector<std::string>& arguments);

}  // namespace zd
