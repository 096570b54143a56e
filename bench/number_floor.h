#pragma once

// The floor of the reading benchmarks: one pass over a map's text that converts every number with strtod and
// counts the lines, the least any reader of that text must do.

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

}  // namespace zd::bench
