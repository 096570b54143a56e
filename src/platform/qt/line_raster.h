#pragma once

// The one-pixel line of the drawing surfaces, as a plain integer loop.
//
// The rule: the major axis is x when |dx| >= |dy|, else y. Every major coordinate from the start's up to, not
// including, the end's lights one pixel, so the start is lit and the end is not, and a line of no length lights
// nothing. The pixel's minor coordinate is the exact line's value at that major coordinate rounded to the
// nearest integer, a tie (exactly half way) going to the larger coordinate. The rounding depends only on where
// the pixel lies, not on the direction the line is given in, so a line and its reverse light the same pixels
// between their ends. Only pixels inside [0, width) x [0, height) are handed to plot, the same ones the whole
// line would light there, however far off its ends lie.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace zd {

namespace line_raster_detail {

__extension__ typedef __int128 Wide;  // products of two 33-bit spans

// floor(numerator / denominator) for a positive denominator.
inline Wide floorDivide(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --quotient;
    return quotient;
}

// The first k in [low, high) where test holds, for a test that holds from some k on; high when it never does.
template <typename Test>
int64_t firstWhere(int64_t low, int64_t high, Test&& test) {
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (test(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Steps a line count times from (major, minor), the minor coordinate following by the usual error term:
// remainder in [0, twice) and 2 * dn added at each step. plot receives (major, minor).
template <typename Plot>
inline void stepAlongMajor(int64_t major, int64_t minor, int64_t remainder, int64_t direction, int64_t twice,
                           int64_t dn, int64_t count, Plot&& plot) {
    for (int64_t k = 0; k < count; ++k) {
        plot(major, minor);
        major += direction;
        remainder += 2 * dn;
        if (remainder >= twice) {
            remainder -= twice;
            ++minor;
        } else if (remainder < 0) {
            remainder += twice;
            --minor;
        }
    }
}

// The line along its major axis m (from m0, span dm != 0) with minor axis n (from n0, span dn, |dn| <= |dm|);
// majorSize and minorSize bound the surface. plot receives (major, minor).
template <typename Plot>
void rasterAlongMajor(int64_t m0, int64_t n0, int64_t dm, int64_t dn, int64_t majorSize, int64_t minorSize,
                      Plot&& plot) {
    const int64_t steps = std::llabs(dm);
    // Most lines of a paint of a large map are one step long: they light their start pixel alone.
    if (steps == 1) {
        if (m0 >= 0 && m0 < majorSize && n0 >= 0 && n0 < minorSize) plot(m0, n0);
        return;
    }
    const int64_t direction = dm > 0 ? 1 : -1;
    const int64_t twice = 2 * steps;
    // Step k lies at major m0 + direction * k, where the exact line's minor is n0 + dn * k / steps; rounding
    // half up gives floor((2 * dn * k + steps) / (2 * steps)).
    auto minorAt = [&](int64_t k) {
        return n0 + static_cast<int64_t>(floorDivide(Wide{2} * dn * k + steps, twice));
    };

    int64_t first = 0;
    int64_t last = steps;  // one past
    int64_t minor = n0;
    int64_t remainder = steps;  // step 0: the numerator is steps, below twice
    const int64_t m1 = m0 + dm;
    const int64_t n1 = n0 + dn;
    const bool wholeLineOnSurface = m0 >= 0 && m0 < majorSize && m1 >= 0 && m1 < majorSize && n0 >= 0 &&
                                    n0 < minorSize && n1 >= 0 && n1 < minorSize;
    if (!wholeLineOnSurface) {
        // The steps whose major coordinate lies on the surface.
        if (direction > 0) {
            first = std::max<int64_t>(first, -m0);
            last = std::min<int64_t>(last, majorSize - m0);
        } else {
            first = std::max<int64_t>(first, m0 - majorSize + 1);
            last = std::min<int64_t>(last, m0 + 1);
        }
        if (first >= last) return;
        // The minor coordinate never moves back, so the steps on the surface in both axes are one run.
        auto onSurface = [&](int64_t k) {
            const int64_t n = minorAt(k);
            return n >= 0 && n < minorSize;
        };
        if (onSurface(first) && onSurface(last - 1)) {
        } else if (dn >= 0) {
            first = firstWhere(first, last, [&](int64_t k) { return minorAt(k) >= 0; });
            last = firstWhere(first, last, [&](int64_t k) { return minorAt(k) >= minorSize; });
        } else {
            first = firstWhere(first, last, [&](int64_t k) { return minorAt(k) < minorSize; });
            last = firstWhere(first, last, [&](int64_t k) { return minorAt(k) < 0; });
        }
        if (first >= last) return;
        const Wide start = Wide{2} * dn * first + steps;
        const Wide quotient = floorDivide(start, twice);
        minor = n0 + static_cast<int64_t>(quotient);
        remainder = static_cast<int64_t>(start - quotient * twice);
    }

    stepAlongMajor(m0 + direction * first, minor, remainder, direction, twice, dn, last - first, plot);
}

}  // namespace line_raster_detail

// Hands plot(x, y) every pixel of the line from (ax, ay) to (bx, by) that lies on the width x height surface.
template <typename Plot>
void rasterLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t width, int32_t height, Plot&& plot) {
    const int64_t dx = int64_t{bx} - ax;
    const int64_t dy = int64_t{by} - ay;
    if (dx == 0 && dy == 0) return;
    if (std::llabs(dx) >= std::llabs(dy))
        line_raster_detail::rasterAlongMajor(ax, ay, dx, dy, width, height,
                                             [&](int64_t x, int64_t y) { plot(static_cast<int32_t>(x), static_cast<int32_t>(y)); });
    else
        line_raster_detail::rasterAlongMajor(ay, ax, dy, dx, height, width,
                                             [&](int64_t y, int64_t x) { plot(static_cast<int32_t>(x), static_cast<int32_t>(y)); });
}

// rasterLine for the rows [top, bottom) of a surface `width` pixels wide: plot(x, y) gets the line's pixels in
// those rows, the same ones it lights on the whole surface. The rule depends only on where a pixel lies relative
// to the line's ends, so the line moved up by `top` whole rows lights the same pixels moved up by as much, and
// each band steps its part of the line from the line's true start.
template <typename Plot>
void rasterLineInRows(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t width, int32_t top, int32_t bottom,
                      Plot&& plot) {
    if (bottom <= top) return;
    const int64_t dx = int64_t{bx} - ax;
    const int64_t dy = int64_t{by} - ay;
    if (dx == 0 && dy == 0) return;
    // Most lines of a band lie wholly in its rows, where no step needs clipping; the rest go the long way.
    if (ax >= 0 && ax < width && bx >= 0 && bx < width && ay >= top && ay < bottom && by >= top && by < bottom) {
        const int64_t ex = std::llabs(dx);
        const int64_t ey = std::llabs(dy);
        if (ex >= ey)
            line_raster_detail::stepAlongMajor(ax, ay, ex, dx > 0 ? 1 : -1, 2 * ex, dy, ex, [&](int64_t x, int64_t y) {
                plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
            });
        else
            line_raster_detail::stepAlongMajor(ay, ax, ey, dy > 0 ? 1 : -1, 2 * ey, dx, ey, [&](int64_t y, int64_t x) {
                plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
            });
        return;
    }
    const int64_t rows = int64_t{bottom} - top;
    const int64_t shiftedY = int64_t{ay} - top;
    if (std::llabs(dx) >= std::llabs(dy))
        line_raster_detail::rasterAlongMajor(ax, shiftedY, dx, dy, width, rows, [&](int64_t x, int64_t y) {
            plot(static_cast<int32_t>(x), static_cast<int32_t>(y + top));
        });
    else
        line_raster_detail::rasterAlongMajor(shiftedY, ax, dy, dx, rows, width, [&](int64_t y, int64_t x) {
            plot(static_cast<int32_t>(x), static_cast<int32_t>(y + top));
        });
}

// The pixels rasterLine lights for each line whose spans both lie in [-kShortSpan, kShortSpan], relative to its
// start: most lines of a paint of a large map are such, and a table spares them the stepping and its branches.
// Each line has kShortSpan slots; those past its own pixels repeat its first, so all of them can be written
// without a test (the line lights that pixel anyway). A line of no length has none.
struct ShortLinePixels {
    static constexpr int32_t kShortSpan = 7;
    struct Line {
        int8_t count = 0;
        int8_t x[kShortSpan] = {};
        int8_t y[kShortSpan] = {};
    };
    std::array<Line, (2 * kShortSpan + 1) * (2 * kShortSpan + 1)> lines;

    ShortLinePixels() {
        constexpr int32_t side = 2 * kShortSpan + 1;
        for (int32_t dx = -kShortSpan; dx <= kShortSpan; ++dx)
            for (int32_t dy = -kShortSpan; dy <= kShortSpan; ++dy) {
                Line& line = lines[static_cast<std::size_t>((dx + kShortSpan) * side + dy + kShortSpan)];
                // From the middle of a surface the line cannot leave.
                rasterLine(kShortSpan, kShortSpan, kShortSpan + dx, kShortSpan + dy, side, side,
                           [&](int32_t x, int32_t y) {
                               line.x[line.count] = static_cast<int8_t>(x - kShortSpan);
                               line.y[line.count] = static_cast<int8_t>(y - kShortSpan);
                               ++line.count;
                           });
                for (int32_t k = line.count; k > 0 && k < kShortSpan; ++k) {
                    line.x[k] = line.x[0];
                    line.y[k] = line.y[0];
                }
            }
    }
    const Line& of(int32_t dx, int32_t dy) const {
        return lines[static_cast<std::size_t>((dx + kShortSpan) * (2 * kShortSpan + 1) + dy + kShortSpan)];
    }
};

inline const ShortLinePixels shortLinePixels;

}  // namespace zd
