#pragma once

#include <string>

namespace zd {

// The outcome of reading or writing a file: what failed and why, with the path and the system's reason.
struct FileResult {
    bool ok = true;
    std::string error;  // empty when ok
};

}  // namespace zd
