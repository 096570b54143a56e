#pragma once

// The steps of a paint drawn in bands of rows, as the recorder writes them and a device's bands read them.
//
// A step is one 32-bit word. Most lines of a paint of a large map are a pixel or two long and start on the
// surface, so a line from (x, y), both in [0, 4096), to (x + dx, y + dy), both spans in [-7, 7], is one step:
// x in bits 0-11, y in 12-23, dx in 24-27 and dy in 28-31, each span as a 4-bit two's complement. A span of
// -8 in dx's bits marks the steps that are no such line, and dy's bits then say what they are: a colour pen
// (the colour in bits 0-23), a stock pen (bits 0-23), or any other line, whose four 32-bit coordinates fill the
// four steps after it. A line leaves its end pixel dark, as lineTo does.
// The lists of a large paint hold millions of steps: their size is what the threads write and read again.

#include <cstdint>
#include <vector>

#include "view/drawing_device.h"

namespace zd {

struct BandStep {
    uint32_t word = 0;
};

namespace band_steps {

enum Escaped : uint32_t { ColorPen, StockPenStep, WideLine };

constexpr uint32_t kEscapeSpan = 8;  // -8 as a 4-bit span
constexpr int32_t kLargestStart = 4095;
constexpr int32_t kLargestSpan = 7;

constexpr BandStep escaped(Escaped kind, uint32_t payload) {
    return BandStep{(payload & 0xFFFFFFu) | (kEscapeSpan << 24) | (static_cast<uint32_t>(kind) << 28)};
}

constexpr BandStep colorPen(ColorRef color) { return escaped(ColorPen, color); }

constexpr BandStep stockPen(StockPen pen) { return escaped(StockPenStep, static_cast<uint32_t>(pen)); }

// The line from (ax, ay) to (bx, by) as one step, when it fits in one.
inline bool shortLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, BandStep& step) {
    const int64_t dx = int64_t{bx} - ax;
    const int64_t dy = int64_t{by} - ay;
    if (ax < 0 || ax > kLargestStart || ay < 0 || ay > kLargestStart || dx < -kLargestSpan || dx > kLargestSpan ||
        dy < -kLargestSpan || dy > kLargestSpan)
        return false;
    step = BandStep{static_cast<uint32_t>(ax) | (static_cast<uint32_t>(ay) << 12) |
                    ((static_cast<uint32_t>(dx) & 15u) << 24) | ((static_cast<uint32_t>(dy) & 15u) << 28)};
    return true;
}

// The line in five steps, whatever its coordinates.
inline void appendWideLine(std::vector<BandStep>& steps, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    steps.push_back(escaped(WideLine, 0));
    for (const int32_t value : {ax, ay, bx, by}) steps.push_back(BandStep{static_cast<uint32_t>(value)});
}

// The line from (ax, ay) to (bx, by): one step when it fits in one, else five.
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
        const uint32_t word = steps[i].word;
        if (((word >> 24) & 15u) != kEscapeSpan) {
            const auto x = static_cast<int32_t>(word & 0xFFFu);
            const auto y = static_cast<int32_t>((word >> 12) & 0xFFFu);
            // The spans sign-extended from their four bits.
            const int32_t dx = static_cast<int32_t>(word << 4) >> 28;
            const int32_t dy = static_cast<int32_t>(word) >> 28;
            line(x, y, x + dx, y + dy);
            continue;
        }
        const uint32_t payload = word & 0xFFFFFFu;
        switch (word >> 28) {
            case ColorPen: colour(static_cast<ColorRef>(payload)); break;
            case StockPenStep: stock(static_cast<StockPen>(payload)); break;
            case WideLine: {
                // A list is only ever cut between steps, never inside a line's five.
                if (count - i < 5) return;
                const auto at = [&](size_t k) { return static_cast<int32_t>(steps[i + k].word); };
                line(at(1), at(2), at(3), at(4));
                i += 4;
                break;
            }
            default: break;
        }
    }
}

}  // namespace band_steps

}  // namespace zd
