/*
 * Turns a configured command line into the arguments of a child process, and arguments back into a
 * readable log line. buildNamesOf derives the replacement values from the map's path,
 * commandArguments splits the line and then fills in each word, and displayCommand formats a
 * finished list. Because splitting comes first, a value holding blanks cannot change the number of
 * arguments. No state is kept between calls.
 */
#include "compile/step_words.h"

#include <filesystem>

namespace zd {

// Just the last extension counts: "maps/e1.v2.map" gives bsp "maps/e1.v2.bsp", name "e1.v2" and
// folder "maps". A bare file name gives an empty folder.
BuildNames buildNamesOf(const std::string& mapPath) {
    const std::filesystem::path path(mapPath);
    BuildNames names;
    names.map = mapPath;
    names.bsp = std::filesystem::path(path).replace_extension(".bsp").string();
    names.pts = std::filesystem::path(path).replace_extension(".pts").string();
    names.name = path.stem().string();
    names.folder = path.parent_path().string();
    return names;
}

bool splitCommandWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            // Quotes are dropped and may sit inside a word: a"b c"d becomes the single word ab cd.
            quoted = !quoted;
            inWord = true;  // "" is a word of its own, empty
        } else if (!quoted && (c == ' ' || c == '\t')) {
            // inWord decides, not the word's length, so a run of blanks adds nothing while ""
            // still adds an empty word.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "a double quote is not closed in \"" + line + "\"";
        words.clear();
        return false;
    }
    if (inWord) words.push_back(word);
    return true;
}

std::string substitutePlaceholders(const std::string& word, const BuildNames& names) {
    const std::pair<const char*, const std::string*> table[] = {
        {"{map}", &names.map},   {"{bsp}", &names.bsp},       {"{pts}", &names.pts},
        {"{name}", &names.name}, {"{folder}", &names.folder},
    };
    std::string out;
    size_t pos = 0;
    while (pos < word.size()) {
        bool replaced = false;
        if (word[pos] == '{') {
            for (const auto& [placeholder, value] : table) {
                // Near the word's end compare sees fewer characters and does not match, so an
                // unfinished "{ma" is copied through.
                if (word.compare(pos, std::char_traits<char>::length(placeholder), placeholder) == 0) {
                    // The value is copied in as it is and never looked at again, so braces in a map's name
                    // are not placeholders.
                    out += *value;
                    pos += std::char_traits<char>::length(placeholder);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += word[pos++];
    }
    return out;
}

bool commandArguments(const std::string& line, const BuildNames& names, std::vector<std::string>& arguments,
                      std::string& error) {
    std::vector<std::string> words;
    if (!splitCommandWords(line, words, error)) return false;
    arguments.clear();
    for (const std::string& word : words) arguments.push_back(substitutePlaceholders(word, names));
    // A line of blanks alone ends here; a lone "" counts as one argument.
    if (arguments.empty()) {
        error = "the command line is empty";
        return false;
    }
    return true;
}

std::string displayCommand(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& argument : arguments) {
        if (!out.empty()) out += ' ';
        const bool plain = !argument.empty() && argument.find_first_of(" \t\"") == std::string::npos;
        if (plain) {
            out += argument;
            continue;
        }
        out += '"';
        for (const char c : argument) {
            // The argument say "hi" is shown as "say \"hi\"".
            if (c == '"') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

}  // namespace zd
