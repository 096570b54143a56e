/*
 * Checks the pen table, the choice of pen slot and the drawing primitives by reading back the
 * calls that a RecordingDevice collects. The fixture fills the global pen table, puts the origin
 * at (320, 240), attaches the device and then empties its call list, so a test sees just the calls
 * it causes itself. Device x is the origin plus x and device y is the origin minus y, which is why
 * the expected points look mirrored vertically. The pen table is shared state, so it is created
 * before a test and deleted after it.
 */
#include "view/pens.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "view/recording_device.h"

namespace zd {
namespace {

class PensTest : public ::testing::Test {
protected:
    void SetUp() override {
        createPens();
        setDrawOrigin(&dc, 320, 240);
        beginDrawing(dc, &device);
        // beginDrawing itself records a stock pen and a hollow brush selection. Without this
        // clear, the tests that expect an empty list or an exact number of calls would count those
        // two as well.
        device.clear();
    }
    void TearDown() override { deletePens(); }

    // Keeps the order of the selections and leaves out the stock pen, so a needless second
    // selection of the same pen shows up as an extra entry.
    std::vector<ColorRef> selectedColors() const {
        std::vector<ColorRef> colors;
        for (const RecordedCall& call : device.callsOf(DeviceCall::SelectColorPen)) colors.push_back(call.color);
        return colors;
    }

    RecordingDevice device;
    DrawContext dc;
};

// Colours hold red in the lowest byte: slot 1, 0x0000FF, is red and slot 2, 0xFF0000, is blue.
// Slots 4 and 14 are both black and slots 0 and 15 both white, so a colour alone does not identify
// its slot.
TEST_F(PensTest, TableHoldsTheNamedColoursAndTheGreyRamp) {
    const struct {
        int32_t slot;
        ColorRef color;
    } named[] = {
        {0, 0xFFFFFF},  {1, 0x0000FF},  {2, 0xFF0000},  {3, 0x800000},  {4, 0x000000},  {5, 0x00FF00},
        {6, 0x008000},  {7, 0x00C0C0},  {8, 0x900070},  {9, 0x008080},  {10, 0x808000}, {11, 0x008000},
        {12, 0x000080}, {14, 0x000000}, {15, 0xFFFFFF}, {16, 0x808080},
    };
    for (const auto& entry : named) {
        SCOPED_TRACE("slot " + std::to_string(entry.slot));
        EXPECT_EQ(penTable.entries[entry.slot].hasPen, 1);
        EXPECT_EQ(penTable.entries[entry.slot].color, entry.color);
    }
    // The ramp fills slots 17 to 32, from white at 17 down to 42 at 32. The steps are 14 or 15
    // apart, so the values are listed rather than computed.
    const uint32_t ramp[16] = {255, 240, 226, 212, 198, 184, 170, 155, 141, 127, 113, 99, 85, 70, 56, 42};
    for (int32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("ramp step " + std::to_string(i));
        EXPECT_EQ(penTable.entries[17 + i].hasPen, 1);
        EXPECT_EQ(penTable.entries[17 + i].color, makeColorRef(ramp[i], ramp[i], ramp[i]));
    }
    EXPECT_EQ(penTable.entries[PenLeak].hasPen, 1);
    EXPECT_EQ(penTable.entries[PenLeak].color, ColorRef{0xFF00FF});
    EXPECT_EQ(penTable.entries[13].hasPen, 0);
    for (int32_t i = 34; i < kPenSlotCount; ++i) {
        EXPECT_EQ(penTable.entries[i].hasPen, 0) << "slot " << i;
    }
}

// Colour 0 takes its slot from the sum of both depths, one ramp step for each 64 units away: -31
// and -32 give -63 and stay at 17, -64 gives 18, and -480 twice gives -960, 15 steps, slot 32.
// Sums beyond that stay at 32 and positive ones at 17. The other colours tried ignore depth.
TEST_F(PensTest, SelectPenPicksTheSlotAndAsksTheDeviceOnce) {
    const struct {
        int32_t colour, depthA, depthB, slot;
    } cases[] = {
        {0, -63, 0, 17},         {0, -64, 0, 18},          {0, 100, 100, 17},
        {0, -5000, -5000, 32},   {0, -31, -32, 17},        {0, -480, -480, 32},
        {0, INT_MIN, INT_MIN, 32},  // far off on both ends: the sum must not wrap to white
        {0, INT_MAX, INT_MAX, 17},  {5, -5000, 0, 5},      {16, 0, 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colour) + " depths " + std::to_string(c.depthA) + ", " +
                     std::to_string(c.depthB));
        // Resets currentPen to -1. Two neighbouring cases both end in slot 32, and without the
        // reset the second would find its pen already current and record no selection.
        beginDrawing(dc, &device);
        device.clear();
        selectPen(dc, c.colour, c.depthA, c.depthB);
        EXPECT_EQ(dc.currentPen, c.slot);
        selectPen(dc, c.colour, c.depthA, c.depthB);
        EXPECT_EQ(selectedColors(), std::vector<ColorRef>{penTable.entries[c.slot].color});
    }
}

// Slot 13 is a gap in the table and -3 lies before its start. currentPen still takes such an
// index, so it may not be used to index the table without a check.
TEST_F(PensTest, EmptyAndOutOfRangeSlotsAreRecordedButNotSelected) {
    selectPen(dc, 13, 0, 0);
    EXPECT_EQ(dc.currentPen, 13);
    selectPen(dc, 13, 0, 0);
    selectPen(dc, 70, 0, 0);
    EXPECT_EQ(dc.currentPen, 70);
    selectPen(dc, -3, 0, 0);
    EXPECT_EQ(dc.currentPen, -3);
    selectPen(dc, 40, 0, 0);
    EXPECT_EQ(dc.currentPen, 40);
    EXPECT_TRUE(device.calls.empty());
    // The recorded index still counts as current, so a real slot after it is selected.
    selectPen(dc, 1, 0, 0);
    EXPECT_EQ(selectedColors(), std::vector<ColorRef>{0x0000FF});
}

TEST_F(PensTest, OnlyAChangeOfSlotReachesTheDevice) {
    selectPen(dc, 1, 0, 0);
    selectPen(dc, 1, 0, 0);
    selectPen(dc, 0, -640, 0);  // slot 27
    // The sum is -640 again, ten steps past 17, so slot 27 is already current and nothing is sent.
    // The last selection of slot 1 is sent, since just the latest slot is remembered.
    selectPen(dc, 0, -320, -320);
    selectPen(dc, 2, 0, 0);
    selectPen(dc, 1, 0, 0);
    const uint32_t g = 113;
    EXPECT_EQ(selectedColors(), (std::vector<ColorRef>{0x0000FF, makeColorRef(g, g, g), 0xFF0000, 0x0000FF}));
}

TEST_F(PensTest, BeginDrawingSelectsTheStockPenAndForgetsTheTablePen) {
    selectPen(dc, 17, 0, 0);
    ASSERT_EQ(dc.currentPen, 17);
    RecordingDevice other;
    beginDrawing(dc, &other);
    EXPECT_EQ(dc.deviceContext, &other);
    // The new device has no table pen selected, so the remembered slot must go. If 17 were kept,
    // the next selectPen for 17 would be skipped and lines would come out in the stock pen.
    EXPECT_EQ(dc.currentPen, -1);
    ASSERT_EQ(other.calls.size(), 2u);
    EXPECT_EQ(other.calls[0].call, DeviceCall::SelectStockPen);
    EXPECT_EQ(other.calls[0].stockPen, StockPen::White);
    EXPECT_EQ(other.calls[1].call, DeviceCall::SelectHollowBrush);
    selectPen(dc, 17, 0, 0);
    EXPECT_EQ(other.callsOf(DeviceCall::SelectColorPen).size(), 1u);
}

// The slot is still recorded as current although its pen is gone. TearDown calls deletePens a
// second time here, so deleting an already emptied table must work.
TEST_F(PensTest, DeletedPensAreNoLongerSelected) {
    deletePens();
    selectPen(dc, 1, 0, 0);
    EXPECT_EQ(dc.currentPen, 1);
    EXPECT_TRUE(device.calls.empty());
}

// The range applies to the coordinates as passed in, before the origin is added: x = 32767 is
// drawn although it lands on device x 33087. One coordinate outside the range drops the whole
// line.
TEST_F(PensTest, DrawLineKeepsToTheSixteenBitRange) {
    const struct {
        int32_t x1, y1, x2, y2;
        bool drawn;
    } cases[] = {
        {0, 0, 32767, 0, true},     {0, 0, 40000, 0, false},     {-32768, 0, 0, 0, true},
        {-32769, 0, 0, 0, false},   {0, 32767, 0, -32768, true}, {0, 32768, 0, 0, false},
        {0, 0, 0, -32769, false},   {0, 0, 0, INT_MIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        device.clear();
        drawLine(dc, c.x1, c.y1, c.x2, c.y2);
        const std::vector<RecordedLine> lines = device.lines();
        if (!c.drawn) {
            EXPECT_TRUE(device.calls.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].from, (DevicePoint{320 + c.x1, 240 - c.y1}));
        EXPECT_EQ(lines[0].to, (DevicePoint{320 + c.x2, 240 - c.y2}));
    }
}

TEST_F(PensTest, LinesUseThePenSelectedBeforeThem) {
    selectPen(dc, 1, 0, 0);
    drawLine(dc, 0, 0, 10, 10);
    selectPen(dc, 0, -5000, 0);
    drawLine(dc, 10, 10, 20, 0);
    const std::vector<RecordedLine> lines = device.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, 0x0000FF);
    EXPECT_EQ(lines[0].from, (DevicePoint{320, 240}));
    EXPECT_EQ(lines[0].to, (DevicePoint{330, 230}));
    EXPECT_EQ(lines[1].color, makeColorRef(42, 42, 42));
}

TEST_F(PensTest, DrawCircleTakesTheBoxAroundItsCentreWithTheHollowBrush) {
    drawCircle(dc, 0, 0, 5);
    drawCircle(dc, 10, 20, 3);
    ASSERT_EQ(device.calls.size(), 4u);
    EXPECT_EQ(device.calls[0].call, DeviceCall::SelectHollowBrush);
    EXPECT_EQ(device.calls[1].call, DeviceCall::Ellipse);
    EXPECT_EQ(device.calls[1].points, (std::vector<DevicePoint>{{315, 235}, {325, 245}}));
    EXPECT_EQ(device.calls[3].points, (std::vector<DevicePoint>{{327, 217}, {333, 223}}));
    // No range test, and a far-off circle saturates rather than overflowing.
    device.clear();
    // The centre must not be clamped before the radius is applied. The left edge is 320 + INT_MAX
    // - INT_MAX = 320 and the top is 240 - INT_MIN - INT_MAX = 241, while the right and bottom
    // edges exceed the range and stop at INT_MAX. A clamped centre would put the left edge at 0.
    drawCircle(dc, INT_MAX, INT_MIN, INT_MAX);
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[1].points, (std::vector<DevicePoint>{{320, 241}, {INT_MAX, INT_MAX}}));
}

// The first corner is repeated as the fifth point, because a polyline does not close itself.
TEST_F(PensTest, DrawFrameIsOneClosedFivePointPolyline) {
    drawFrame(dc, -5, -5, 5, 5);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].call, DeviceCall::Polyline);
    EXPECT_EQ(device.calls[0].points,
              (std::vector<DevicePoint>{{315, 245}, {325, 245}, {325, 235}, {315, 235}, {315, 245}}));
    device.clear();
    drawFrame(dc, 40000, 0, 40010, 10);  // no range test here
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].points[0], (DevicePoint{40320, 240}));
}

// The anchor (10, -20) is device point (330, 260). White goes one pixel right and down, grey one
// pixel left and up, and the pen's colour last at the anchor, so it covers the other two. The
// order of the calls is part of the result.
TEST_F(PensTest, EmbossedTextIsDrawnThriceEndingInTheCurrentColour) {
    selectPen(dc, 14, 0, 0);
    device.clear();
    drawEmbossedText(dc, 10, -20, "Entity 3");
    const struct {
        DeviceCall call;
        ColorRef color;
        DevicePoint at;
    } expected[] = {
        {DeviceCall::SetTransparentBackground, 0, {}}, {DeviceCall::SetTextColor, 0xFFFFFF, {}},
        {DeviceCall::TextOut, 0xFFFFFF, {331, 261}},   {DeviceCall::SetTextColor, 0x808080, {}},
        {DeviceCall::TextOut, 0x808080, {329, 259}},   {DeviceCall::SetTextColor, 0x000000, {}},
        {DeviceCall::TextOut, 0x000000, {330, 260}},
    };
    ASSERT_EQ(device.calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        const RecordedCall& call = device.calls[i];
        EXPECT_EQ(call.call, expected[i].call);
        if (call.call == DeviceCall::SetTextColor) {
            EXPECT_EQ(call.color, expected[i].color);
        }
        if (call.call == DeviceCall::TextOut) {
            EXPECT_EQ(call.textColor, expected[i].color);
            EXPECT_EQ(call.points[0], expected[i].at);
            EXPECT_EQ(call.text, "Entity 3");
        }
    }
    // With the red pen current the last copy is red.
    selectPen(dc, 1, 0, 0);
    device.clear();
    drawEmbossedText(dc, 0, 0, "x");
    EXPECT_EQ(device.calls.back().textColor, 0x0000FF);
}

TEST(DrawContextTest, NewContextsStartWithoutPenOrOriginAndKeepSixteenBitOrigins) {
    DrawContext* context = newDrawContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->deviceContext, nullptr);
    EXPECT_EQ(context->currentPen, -1);
    EXPECT_EQ(context->originX, 0);
    EXPECT_EQ(context->originY, 0);
    // The origin keeps the low 16 bits read as a signed number: 70000 becomes 4464, 32768 becomes
    // -32768 and 65535 becomes -1.
    setDrawOrigin(context, 70000, -1);
    EXPECT_EQ(context->originX, 70000 - 65536);
    EXPECT_EQ(context->originY, -1);
    setDrawOrigin(context, 32768, 65535);
    EXPECT_EQ(context->originX, -32768);
    EXPECT_EQ(context->originY, -1);
    freeDrawContext(context);
    freeDrawContext(nullptr);
    setDrawOrigin(nullptr, 1, 1);
}

TEST(DrawContextTest, PrimitivesWithoutADeviceDoNothingButStillTrackThePen) {
    // With the table filled, slot 1 holds a real pen, so it is the absent device and not an empty
    // slot that this test exercises. The drawing calls pass simply by returning.
    createPens();
    DrawContext dc;
    selectPen(dc, 1, 0, 0);
    EXPECT_EQ(dc.currentPen, 1);
    drawLine(dc, 0, 0, 1, 1);
    drawCircle(dc, 0, 0, 1);
    drawFrame(dc, 0, 0, 1, 1);
    drawEmbossedText(dc, 0, 0, "x");
    deletePens();
}

}  // namespace
}  // namespace zd
