/*
 * Loads the settings file into memory line by line, looks values up, changes them and writes the
 * whole file back. parseLine keeps each line's raw text beside its key and value; lookups use the
 * key and value while writeSettings puts out the raw text, so setSetting has to update both. A
 * caller reads, changes the Settings object and then writes it, and until that write a change
 * exists in memory alone. Reading and writing report a failure through a FileResult that carries
 * the system's error text.
 */
#include "config/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace zd {
namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // Some character is not a blank here, so a last one exists too: "  a b " has first 2 and last
    // 4, which gives 3 characters.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

SettingLine parseLine(const std::string& text) {
    SettingLine line{{}, {}, text};
    const std::string content = trimmed(text);
    if (content.empty() || content[0] == '#') return line;
    const size_t equals = content.find('=');
    if (equals == std::string::npos) return line;
    // The first "=" separates, so "a = b = c" gives the key "a" and the value "b = c".
    line.key = trimmed(content.substr(0, equals));
    line.value = trimmed(content.substr(equals + 1));
    return line;
}

FileResult failure(const std::string& what, const std::string& path, int error) {
    return FileResult{false, what + " \"" + path + "\": " + std::strerror(error)};
}

}  // namespace

std::string settingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative path is passed over, as the XDG convention asks, and HOME is tried instead.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/zandrel/settings";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/zandrel/settings";
    return {};
}

FileResult readSettings(const std::string& path, Settings& settings) {
    settings = Settings{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileResult{} : failure("cannot read", path, errno);
    std::string text;
    char chunk[4096];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, since close may change errno.
            const int error = errno;
            ::close(fd);
            return failure("cannot read", path, error);
        }
        if (got == 0) break;
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) settings.lines.push_back(parseLine(line));
    return FileResult{};
}

FileResult writeSettings(const Settings& settings, const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return failure("cannot make the folder of", path, ec.value());
    std::string text;
    for (const SettingLine& line : settings.lines) {
        text += line.text;
        text += '\n';
    }
    // The temporary file lies in the target's folder, so the rename stays within one file system
    // and replaces the old settings in one step: a reader finds the old contents or the new, not
    // half of them. The process id keeps two running editors from sharing a temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("cannot write", path, errno);
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure("cannot write", path, error);
        }
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("cannot write", path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("cannot write", path, error);
    }
    return FileResult{};
}

std::string settingValue(const Settings& settings, const std::string& key, const std::string& fallback) {
    // A key with nothing after its "=" still counts as found and returns an empty value, not the
    // fallback.
    for (const SettingLine& line : settings.lines)
        if (!line.key.empty() && line.key == key) return line.value;
    return fallback;
}

std::size_t undoMemoryBytes(const Settings& settings) {
    constexpr std::size_t kDefaultMegabytes = 256;
    constexpr std::size_t kMostMegabytes = std::size_t{1} << 20;
    const std::string value = settingValue(settings, "undo_memory_mb");
    std::size_t megabytes = 0;
    // Seven characters are enough for the limit, 1048576. A longer value is refused whatever the
    // sum below comes to, so "00000256" gives the default.
    bool valid = !value.empty() && value.size() <= 7;
    for (const char c : value) {
        if (c < '0' || c > '9') valid = false;
        megabytes = megabytes * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!valid || megabytes > kMostMegabytes) megabytes = kDefaultMegabytes;
    // Megabytes to bytes: 256 becomes 268435456.
    return megabytes << 20;
}

void setSetting(Settings& settings, const std::string& key, const std::string& given) {
    // A value is one line: a line end in it would start another key of the file.
    std::string value = given;
    for (char& c : value)
        if (c == '\n' || c == '\r') c = ' ';
    value = trimmed(value);
    const std::string text = key + " = " + value;
    for (SettingLine& line : settings.lines) {
        // Later lines with the same key stay as they are, since settingValue stops at the first.
        if (line.key != key) continue;
        line.value = value;
        line.text = text;
        return;
    }
    settings.lines.push_back(SettingLine{key, value, text});
}

}  // namespace zd
