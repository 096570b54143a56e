#pragma once

// Access to the real Quake maps beside the project, for tests that need size or realism.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zd::test {

inline std::string mapsDir() { return ZD_MAPS_DIR; }

inline std::string mapPath(const std::string& name) { return mapsDir() + "/" + name; }

}  // namespace zd::test

// Skips the current test with a clear message when the maps folder or the named map is missing.
#define ZD_REQUIRE_MAP(name)                                                                              \
    do {                                                                                                  \
        if (!std::filesystem::exists(zd::test::mapPath(name)))                                            \
            GTEST_SKIP() << "real map " << zd::test::mapPath(name) << " is not there (../shared/maps is " \
                         << "missing): skipped";                                                          \
    } while (0)
