#include "config/configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <set>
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

// The largest file read as configuration; anything longer is no configuration a person wrote.
constexpr long long kLongestConfigFile = 16LL * 1024 * 1024;

enum class FileRead { Read, Unopened, NotRegular, TooLong };

// Opened without blocking and checked before reading: a FIFO would block the start, and a device such as
// /dev/zero would be read without end. Only regular files of at most kLongestConfigFile bytes are read.
FileRead readWholeFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::Unopened;
    struct stat info {};
    FileRead outcome = FileRead::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        outcome = FileRead::NotRegular;
    } else if (info.st_size > kLongestConfigFile) {
        outcome = FileRead::TooLong;
    } else {
        char buffer[4096];
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            // A file that grows while it is read is held to the same limit.
            if (static_cast<long long>(text.size()) > kLongestConfigFile) {
                text.clear();
                outcome = FileRead::TooLong;
                break;
            }
        }
    }
    ::close(fd);
    return outcome;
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

// The state of one reading of the configuration. `chain` holds the files being read, outermost first, so that
// a file including itself (directly or through others) stops instead of recursing without end; `skipped`
// holds the files already reported as skipped, so each is reported once.
struct ConfigReading {
    std::vector<std::filesystem::path> chain;
    std::set<std::string> skipped;
};

// The message names the file whose include line asked for the skipped one, as that line was reached
// (holder is empty for the first file, which nothing includes).
void reportSkipped(ConfigReading& reading, const std::string& holder, const std::string& path, const char* why) {
    if (!reading.skipped.insert(path).second) return;
    if (!holder.empty()) std::cerr << holder << ": ";
    std::cerr << "skipped \"" << path << "\": " << why << '\n';
}

void readConfigFileOnChain(const std::string& path, const std::string& holder, ConfigReading& reading) {
    std::vector<std::filesystem::path>& chain = reading.chain;
    TokenStream stream;
    switch (readWholeFile(path, stream.text)) {
        case FileRead::Read: break;
        case FileRead::Unopened: return;
        case FileRead::NotRegular: reportSkipped(reading, holder, path, "not a regular file"); return;
        case FileRead::TooLong: reportSkipped(reading, holder, path, "longer than 16 MB"); return;
    }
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
            if (stream.readWord(argument) && chain.size() <= kMaxIncludeDepth)
                readConfigFileOnChain(argument, path, reading);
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
    ConfigReading reading;
    readConfigFileOnChain(path, std::string(), reading);
}

}  // namespace zd
