#include "config/configuration.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "document/number_scan.h"

namespace zd {

Configuration configuration;

namespace {

// Includes nest at most this deep below the first file, so a long chain cannot exhaust the stack.
constexpr std::size_t kMaxIncludeDepth = 16;

// The file's text and the reading position: "zd.cfg" is a free-form stream of tokens, read the way the C
// library's formatted input reads a file.
struct TokenStream {
    std::string text;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }

    // "%s"; fails only at the end of the file.
    bool readWord(std::string& word) { return scanWord(text, pos, word); }

    // "%[^\n]": everything up to the line end, leading blanks included.
    void skipRestOfLine() {
        while (!atEnd() && text[pos] != '\n') ++pos;
    }
};

// C stdio rather than a stream: a stream throws when the path names a folder, which an include may well do,
// while fread just reports that nothing could be read.
bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return true;
}

void readEntityBox(TokenStream& stream) {
    const int32_t index = appendElement(configuration.entityBoxes, configuration.entityBoxCount, EntityBox{});
    EntityBox& box = configuration.entityBoxes[static_cast<std::size_t>(index)];
    // Numbers after the first one that does not convert stay 0; reading goes on where the conversion stopped.
    std::array<double, 6> n{};
    if (stream.readWord(box.className) && scanInt32(stream.text, stream.pos, box.spawnflags)) {
        for (double& number : n)
            if (!scanDouble(stream.text, stream.pos, number)) break;
    }
    const double x1 = n[0], y1 = n[1], z1 = n[2], x2 = n[3], y2 = n[4], z2 = n[5];
    const Edge edges[12] = {
        {{x1, y1, z1}, {x1, y2, z1}}, {{x1, y2, z1}, {x2, y2, z1}}, {{x2, y2, z1}, {x2, y1, z1}},
        {{x2, y1, z1}, {x1, y1, z1}}, {{x1, y1, z2}, {x1, y2, z2}}, {{x1, y2, z2}, {x2, y2, z2}},
        {{x2, y2, z2}, {x2, y1, z2}}, {{x2, y1, z2}, {x1, y1, z2}}, {{x1, y1, z1}, {x1, y1, z2}},
        {{x1, y2, z1}, {x1, y2, z2}}, {{x2, y2, z1}, {x2, y2, z2}}, {{x2, y1, z1}, {x2, y1, z2}},
    };
    for (const Edge& edge : edges) appendElement(box.edges, box.edgeCount, edge);
}

// `chain` holds the files being read, outermost first, so that a file including itself (directly or
// through others) stops instead of recursing without end.
void readConfigFileOnChain(const std::string& path, std::vector<std::filesystem::path>& chain) {
    TokenStream stream;
    if (!readWholeFile(path, stream.text)) return;
    std::error_code error;
    std::filesystem::path identity = std::filesystem::canonical(path, error);
    if (error) identity = std::filesystem::absolute(path, error).lexically_normal();
    if (std::find(chain.begin(), chain.end(), identity) != chain.end()) return;
    chain.push_back(identity);

    std::string token;
    std::string argument;
    for (;;) {
        // A token that runs into the end of the file ends the reading unapplied, like a feof test after the
        // read; a keyword's last argument may still end the file.
        if (!stream.readWord(token) || stream.atEnd()) break;
        if (token == "include") {
            if (stream.readWord(argument) && chain.size() <= kMaxIncludeDepth) readConfigFileOnChain(argument, chain);
        } else if (token == "entbox") {
            readEntityBox(stream);
        } else if (token == "texwadbasedir") {
            if (stream.readWord(argument)) {
                if (argument.back() != '\\') argument += '\\';
                configuration.textureBaseDir = argument;
            }
        } else if (token == "rem" || token == "comment") {
            stream.skipRestOfLine();
        } else if (token == "colorentmodels") {
            scanInt32(stream.text, stream.pos, configuration.colorEntityModels);
        }
    }
    chain.pop_back();
}

}  // namespace

void resetConfiguration() { configuration = Configuration{}; }

void readConfigFile(const std::string& path) {
    std::vector<std::filesystem::path> chain;
    readConfigFileOnChain(path, chain);
}

}  // namespace zd
