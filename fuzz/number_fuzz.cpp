// The number reader against the C library in the "C" locale: where scanDouble or scanInt32 succeeds, strtod
// or strtol must read the same value from the same characters.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "document/number_scan.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The C library reads up to a zero byte; so does the editor's text.
    const std::string c = text.substr(0, std::strlen(text.c_str()));

    std::size_t pos = 0;
    double value = 0;
    if (zd::scanDouble(c, pos, value)) {
        char* end = nullptr;
        const double expected = std::strtod(c.c_str(), &end);
        const bool same = (std::isnan(value) && std::isnan(expected)) ||
                          std::memcmp(&value, &expected, sizeof value) == 0;
        if (!same || static_cast<std::size_t>(end - c.c_str()) != pos)
            zd::fuzz::fail("scanDouble and strtod differ", c, std::to_string(value) + " at " + std::to_string(pos));
    }

    pos = 0;
    int32_t whole = 0;
    if (zd::scanInt32(c, pos, whole)) {
        char* end = nullptr;
        errno = 0;
        long long expected = std::strtoll(c.c_str(), &end, 10);
        if (expected > std::numeric_limits<int32_t>::max()) expected = std::numeric_limits<int32_t>::max();
        if (expected < std::numeric_limits<int32_t>::min()) expected = std::numeric_limits<int32_t>::min();
        if (expected != whole || static_cast<std::size_t>(end - c.c_str()) != pos)
            zd::fuzz::fail("scanInt32 and strtoll differ", c, std::to_string(whole) + " at " + std::to_string(pos));
    }

    // The word reader and the leading integer only have to stay within the text.
    pos = 0;
    std::string word;
    while (zd::scanWord(text, pos, word)) {
    }
    (void)zd::leadingInt32(text);
    return 0;
}
