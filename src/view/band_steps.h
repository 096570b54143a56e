#pragma once

// The steps of a paint drawn in bands of rows, as the recorder writes them and a device's bands read them.
//
// A step is eight bytes. Most lines of a paint are a pixel or two long and lie on the surface, so a line whose
// four device coordinates fit in 16 bits (above INT16_MIN) is one step holding them: from (a, b) to (c, d). A
// step whose a is kEscape says what it is in b: a colour pen (the colour's low and high 16 bits in c and d), a
// stock pen (c), or a line with an end beyond 16 bits, whose four 32-bit coordinates fill the two steps after it.
// A line leaves its end pixel dark, as lineTo does.
// The lists of a large paint hold millions of steps: their size is what the threads write and read again.

#include <cstdint>
#include <cstring>
#include <vector>

#include "view/drawing_device.h"

namespace zd {

struct BandStep {
    int16_t a = 0;
    int16_t b = 0;
    int16_t c = 0;
    int16_t d = 0;
};

namespace band_steps {

constexpr int16_t kEscape = INT16_MIN;
enum Escaped : int16_t { ColorPen, StockPenStep, WideLine };

constexpr bool fitsShort(int32_t value) { return value > INT16_MIN && value <= INT16_MAX; }

inline BandStep colorPen(ColorRef color) {
    return BandStep{kEscape, ColorPen, static_cast<int16_t>(color & 0xFFFFu), static_cast<int16_t>(color >> 16)};
}

inline BandStep stockPen(StockPen pen) { return BandStep{kEscape, StockPenStep, static_cast<int16_t>(pen), 0}; }

// The line from (ax, ay) to (bx, by) as one step, when its coordinates fit in it.
inline bool shortLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, BandStep& step) {
    if (!(fitsShort(ax) && fitsShort(ay) && fitsShort(bx) && fitsShort(by))) return false;
    step = BandStep{static_cast<int16_t>(ax), static_cast<int16_t>(ay), static_cast<int16_t>(bx),
                    static_cast<int16_t>(by)};
    return true;
}

// The line in three steps, whatever its coordinates.
inline void appendWideLine(std::vector<BandStep>& steps, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    steps.push_back(BandStep{kEscape, WideLine, 0, 0});
    const int32_t ends[4] = {ax, ay, bx, by};
    BandStep payload[2];
    static_assert(sizeof payload == sizeof ends);
    std::memcpy(payload, ends, sizeof ends);
    steps.push_back(payload[0]);
    steps.push_back(payload[1]);
}

// The line from (ax, ay) to (bx, by): one step, or three for a line that does not fit in 16 bits.
inline void appendLine(std::vector<BandStep>& steps, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    BandStep step;
    if (shortLine(ax, ay, bx, by, step))
        steps.push_back(step);
    else
        appendWideLine(steps, ax, ay, bx, by);
}

// Hands each step on in order: line(ax, ay, bx, by), colour(ColorRef) or stock(StockPen).
template <typename Line, typename Colour, typename Stock>
void replay(const BandStep* steps, size_t count, Line&& line, Colour&& colour, Stock&& stock) {
    for (size_t i = 0; i < count; ++i) {
        const BandStep step = steps[i];
        if (step.a != kEscape) {
            line(int32_t{step.a}, int32_t{step.b}, int32_t{step.c}, int32_t{step.d});
            continue;
        }
        switch (step.b) {
            case ColorPen:
                colour(static_cast<ColorRef>(static_cast<uint16_t>(step.c)) |
                       (static_cast<ColorRef>(static_cast<uint16_t>(step.d)) << 16));
                break;
            case StockPenStep: stock(static_cast<StockPen>(step.c)); break;
            case WideLine: {
                // A list is only ever cut between steps, never inside a line's three.
                if (count - i < 3) return;
                int32_t ends[4];
                std::memcpy(ends, steps + i + 1, sizeof ends);
                i += 2;
                line(ends[0], ends[1], ends[2], ends[3]);
                break;
            }
            default: break;
        }
    }
}

}  // namespace band_steps

}  // namespace zd
