#pragma once

// A failed property in a fuzz target: says what differs and aborts, which libFuzzer reports as a crash and
// keeps the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zd::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& first, const std::string& second) {
    std::fprintf(stderr, "%s\n--- first ---\n%s\n--- second ---\n%s\n", what, first.c_str(), second.c_str());
    std::abort();
}

}  // namespace zd::fuzz
