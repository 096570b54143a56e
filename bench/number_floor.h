#pragma once

// The floors of the reading benchmarks: one pass over a map's text that converts every number with strtod and
// counts the lines, and one that converts every number with fast_float: the least any reader of that text
// must do.

#include <fast_float/fast_float.h>

#include <cstdlib>
#include <string>

namespace zd::bench {

inline double strtodPass(const std::string& text) {
    double sum = 0.0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            char* next = nullptr;
            sum += std::strtod(p, &next);
            p = next > p ? next : p + 1;
        } else {
            sum += *p == '\n';
            ++p;
        }
    }
    return sum;
}

// Every number of the text through fast_float.
inline double fastFloatFloor(const std::string& text) {
    double sum = 0.0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            double value = 0.0;
            const fast_float::from_chars_result parsed = fast_float::from_chars(p, end, value);
            sum += value;
            p = parsed.ptr > p ? parsed.ptr : p + 1;
        } else {
            ++p;
        }
    }
    return sum;
}

}  // namespace zd::bench
