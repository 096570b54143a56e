#pragma once

#include <string>

namespace zd {

// The outcome of reading or writing a file: what failed and why, with the path and the system's reason.
struct FileResult {
    bool ok = true;
    std::string error;  // empty when ok
    // A read the mapper cancelled: not ok, with no error to show.
    bool cancelled = false;
};

}  // namespace zd
