#include "view/band_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "view/band_steps.h"

namespace zd {
namespace {

// A step as replay hands it on, so lists can be compared whole.
struct Replayed {
    enum Kind { Line, Colour, Stock } kind = Line;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    ColorRef color = 0;
    StockPen stock = StockPen::White;
    bool operator==(const Replayed&) const = default;
};

Replayed line(int32_t ax, int32_t ay, int32_t bx, int32_t by) { return Replayed{Replayed::Line, ax, ay, bx, by}; }
Replayed colour(ColorRef color) { return Replayed{Replayed::Colour, 0, 0, 0, 0, color}; }
Replayed stock(StockPen pen) { return Replayed{Replayed::Stock, 0, 0, 0, 0, 0, pen}; }

std::vector<Replayed> replayed(const std::vector<BandStep>& steps) {
    std::vector<Replayed> out;
    band_steps::replay(
        steps.data(), steps.size(),
        [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) { out.push_back(line(ax, ay, bx, by)); },
        [&](ColorRef color) { out.push_back(colour(color)); }, [&](StockPen pen) { out.push_back(stock(pen)); });
    return out;
}

// Every line and pen comes back as written, and takes one step or, when it does not fit in one, five: lines at
// and past the limits of the one-step form (starts in [0, 4096), spans in [-7, 7], where a span of -8 in x
// marks the steps that are no such line), lines at the 32-bit limits, and pens with every colour bit set.
TEST(BandStepsTest, LinesAndPensComeBackAsWritten) {
    const struct {
        Replayed step;
        size_t taken;
    } written[] = {
        {line(0, 0, 1, 0), 1},
        {line(4095, 4095, 4088, 4102), 1},
        {line(7, 7, 0, 0), 1},
        {colour(0xFFFFFF), 1},
        {line(10, 10, 2, 10), 5},
        {line(10, 10, 18, 10), 5},
        {line(10, 10, 11, 2), 5},
        {line(10, 10, 11, 18), 5},
        {line(4096, 0, 4097, 0), 5},
        {line(0, 4096, 1, 4096), 5},
        {line(-1, 3, 0, 3), 5},
        {line(3, -1, 3, 0), 5},
        {colour(0x008000), 1},
        {line(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN), 5},
        {stock(StockPen::Null), 1},
        {line(1279, 1023, 1278, 1021), 1},
        {stock(StockPen::Black), 1},
        {colour(0x80FF80), 1},
        {stock(StockPen::White), 1},
    };
    std::vector<BandStep> steps;
    std::vector<Replayed> expected;
    for (const auto& [step, taken] : written) {
        const size_t before = steps.size();
        switch (step.kind) {
            case Replayed::Line: band_steps::appendLine(steps, step.ax, step.ay, step.bx, step.by); break;
            case Replayed::Colour: steps.push_back(band_steps::colorPen(step.color)); break;
            case Replayed::Stock: steps.push_back(band_steps::stockPen(step.stock)); break;
        }
        EXPECT_EQ(steps.size() - before, taken) << "line " << step.ax << "," << step.ay << " to " << step.bx << ","
                                                << step.by;
        expected.push_back(step);
    }
    EXPECT_EQ(replayed(steps), expected);
}

// A surface 40 x 48 in three bands of 16 rows.
class BandRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { recorder.start(40, 48, 16, 3); }
    std::vector<Replayed> band(int32_t b) const { return replayed(recorder.band(b)); }

    BandRecorder recorder;
};

// Each line goes to every band its rows reach on the surface and to no other; lines that light nothing (no
// length, wholly beyond a side) go nowhere.
TEST_F(BandRecorderTest, LinesGoToTheBandsTheirRowsReach) {
    const struct {
        Replayed line;
        std::vector<int32_t> bands;
    } cases[] = {
        {line(3, 2, 30, 9), {0}},
        {line(3, 15, 30, 16), {0, 1}},
        {line(10, 47, 12, -40), {0, 1, 2}},
        {line(10, 32, 12, 32), {2}},
        {line(-5, 100, 70, 40), {2}},
        {line(5, 5, 5, 5), {}},
        {line(-9, 3, -1, 40), {}},
        {line(40, 3, 60, 40), {}},
        {line(0, -30, 39, -1), {}},
        {line(0, 48, 39, 90), {}},
        {line(-70000, 20, 70000, 20), {1}},
    };
    for (const auto& c : cases) {
        recorder.start(40, 48, 16, 3);
        recorder.moveTo(c.line.ax, c.line.ay);
        recorder.lineTo(c.line.bx, c.line.by);
        for (int32_t b = 0; b < 3; ++b) {
            const bool expected = std::find(c.bands.begin(), c.bands.end(), b) != c.bands.end();
            EXPECT_EQ(band(b), expected ? std::vector<Replayed>{c.line} : std::vector<Replayed>{})
                << "line " << c.line.ax << "," << c.line.ay << " to " << c.line.bx << "," << c.line.by << ", band "
                << b;
        }
        EXPECT_TRUE(recorder.replayable());
    }
}

// A band's list holds a pen change in front of its first line in that pen, once, and only the last of several
// pens chosen between its lines; lines drawn before any pen take the pen the part starts with.
TEST_F(BandRecorderTest, EachBandHoldsThePenInFrontOfItsFirstLineInIt) {
    recorder.moveTo(0, 0);
    recorder.lineTo(10, 3);
    recorder.selectColorPen(0x0000FF);
    recorder.selectStockPen(StockPen::Black);
    recorder.selectColorPen(0x00FF00);
    const DevicePoint frame[] = {{0, 4}, {20, 4}, {20, 20}};
    recorder.polyline(frame, 3);
    recorder.selectStockPen(StockPen::Null);
    recorder.moveTo(1, 40);
    recorder.lineTo(2, 30);

    EXPECT_EQ(band(0), (std::vector<Replayed>{line(0, 0, 10, 3), colour(0x00FF00), line(0, 4, 20, 4),
                                              line(20, 4, 20, 20)}));
    EXPECT_EQ(band(1), (std::vector<Replayed>{colour(0x00FF00), line(20, 4, 20, 20), stock(StockPen::Null),
                                              line(1, 40, 2, 30)}));
    EXPECT_EQ(band(2), (std::vector<Replayed>{stock(StockPen::Null), line(1, 40, 2, 30)}));
    EXPECT_TRUE(recorder.chosePen());
    EXPECT_EQ(replayed({recorder.lastPen()}), std::vector<Replayed>{stock(StockPen::Null)});
    EXPECT_TRUE(recorder.positioned());
    EXPECT_EQ(recorder.position().x, 2);
    EXPECT_EQ(recorder.position().y, 30);
}

// A new start forgets the lists and the pen, also when the surface's bands change.
TEST_F(BandRecorderTest, AStartForgetsWhatWasKept) {
    recorder.selectColorPen(0x123456);
    recorder.moveTo(0, 0);
    recorder.lineTo(30, 40);
    recorder.start(40, 48, 8, 6);
    EXPECT_FALSE(recorder.chosePen());
    EXPECT_FALSE(recorder.positioned());
    for (int32_t b = 0; b < 6; ++b) EXPECT_TRUE(recorder.band(b).empty());
    recorder.moveTo(0, 17);
    recorder.lineTo(30, 23);
    for (int32_t b = 0; b < 6; ++b)
        EXPECT_EQ(band(b), b == 2 ? std::vector<Replayed>{line(0, 17, 30, 23)} : std::vector<Replayed>{}) << b;
    // A line from a position the part never set cannot be replayed.
    recorder.start(40, 48, 16, 3);
    recorder.lineTo(3, 3);
    EXPECT_FALSE(recorder.replayable());
}

}  // namespace
}  // namespace zd
