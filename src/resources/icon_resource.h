#pragma once

// The program's icons as data: rows of pixels, each 0xAARRGGBB.

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

struct IconResource {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // row by row from the top, width * height of them
};

// The icon of that resource name, or null when the program has none.
const IconResource* findIconResource(const std::string& name);

}  // namespace zd
