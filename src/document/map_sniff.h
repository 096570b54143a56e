#pragma once

#include <string>

namespace zd {

enum class MapLook {
    LooksLikeMap,    // text with a brace somewhere, or an empty file
    NotAMap,         // a NUL byte near the start, or no brace anywhere
    CannotTell,      // not a regular file, or it cannot be read: the reader says why
};

// Whether a file could be a map: no NUL byte in its first 64 KB and at least one '{', or nothing at all. Only
// regular files are read, so a pipe or a device never blocks the question.
MapLook lookOfMapFile(const std::string& path);

}  // namespace zd
