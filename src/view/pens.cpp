/*
 * Keeps one shared table of pen colours and turns screen-plane figures into calls on a window's
 * DrawingDevice. The table has to be filled before a pen can be selected from it. Each paint then
 * starts with beginDrawing, which puts the device into the DrawContext; selectPen chooses a slot,
 * and the primitives add the context's origin, flip y and pass the figure on. While the context
 * holds no device, the primitives return without drawing.
 */
#include "view/pens.h"

#include <algorithm>
#include <limits>

namespace zd {

PenTable penTable;

namespace {

// The position in this array is the slot number, so an entry put in the middle would renumber the
// pens after it. Blue is the high byte: 0xFF0000 is blue and 0x0000FF red.
constexpr ColorRef kNamedColors[] = {
    0xFFFFFF,  // 0 white
    0x0000FF,  // 1 red
    0xFF0000,  // 2 blue
    0x800000,  // 3 dark blue
    0x000000,  // 4 black
    0x00FF00,  // 5 green
    0x008000,  // 6 dark green
    0x00C0C0,  // 7 dark yellow
    0x900070,  // 8 purple
    0x008080,  // 9 olive
    0x808000,  // 10 teal
    0x008000,  // 11 dark green
    0x000080,  // 12 dark red
    0x000000,  // 13: no pen
    0x000000,  // 14 black
    0xFFFFFF,  // 15 white
    0x808080,  // 16 grey
};

// Its entry above only keeps the later colours in place; createPens skips it, so the slot never
// gets a pen.
constexpr int32_t kEmptyNamedSlot = 13;
constexpr int32_t kGreySteps = 16;
constexpr ColorRef kLeakColor = 0xFF00FF;  // magenta

// Device coordinates of a figure that has no range test; a far-off point saturates instead of overflowing.
int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Widened before adding, since the origin plus an x near the 32-bit limit would overflow. In
// deviceY, y is subtracted because device rows grow downwards: origin 300 and y 100 give row 200.
int32_t deviceX(const DrawContext& dc, int32_t x) { return saturate(int64_t{dc.originX} + x); }
int32_t deviceY(const DrawContext& dc, int32_t y) { return saturate(int64_t{dc.originY} - y); }

bool inShortRange(int32_t value) { return value >= -32768 && value <= 32767; }

}  // namespace

void createPens() {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNamedColors)); ++i) {
        if (i == kEmptyNamedSlot) continue;
        penTable.entries[i] = PenSlot{kNamedColors[i], 1};
    }
    for (int32_t i = 0; i < kGreySteps; ++i) {
        // Falls from 255 at step 0 through 240 at step 1 to 42 at step 15 (765 / 18, truncated),
        // so the darkest grey still differs from black.
        const auto g = static_cast<uint32_t>((4590 - 255 * i) / 18);
        penTable.entries[PenGreyRamp + i] = PenSlot{makeColorRef(g, g, g), 1};
    }
    penTable.entries[PenLeak] = PenSlot{kLeakColor, 1};
}

void deletePens() {
    // The colours stay in the table, so drawEmbossedText can still read them.
    for (PenSlot& slot : penTable.entries) slot.hasPen = 0;
}

DrawContext* newDrawContext() { return new DrawContext{}; }

void freeDrawContext(DrawContext* context) { delete context; }

void setDrawOrigin(DrawContext* context, int32_t x, int32_t y) {
    if (context == nullptr) return;
    // Wraps instead of clamping: 40000 becomes -25536.
    context->originX = static_cast<int16_t>(static_cast<uint16_t>(x));
    context->originY = static_cast<int16_t>(static_cast<uint16_t>(y));
}

void beginDrawing(DrawContext& dc, DrawingDevice* device) {
    dc.deviceContext = device;
    if (device != nullptr) {
        device->selectStockPen(StockPen::White);
        device->selectHollowBrush();
    }
    // No slot has index -1, so the first selectPen of a paint that names a filled slot reaches the
    // device even if the previous paint ended on that same slot.
    dc.currentPen = -1;
}

void selectPen(DrawContext& dc, int32_t colour, int32_t depthA, int32_t depthB) {
    int32_t index = colour;
    if (colour == 0) {
        // Summed in 64 bits: two saturated far-off depths would overflow a 32-bit sum and come out white.
        const int64_t q = (int64_t{depthA} + depthB) / 64;
        // Depths in front of the eye are negative, hence the sign change. Ends at -300 and -340
        // sum to -640, giving q = -10 and slot 27; each step covers 32 units of mean depth, and
        // from 480 on the darkest slot, 32, is kept.
        index = PenGreyRamp + static_cast<int32_t>(std::clamp<int64_t>(-q, 0, kGreySteps - 1));
    }
    // The range tests must come before the table read, as colour may be any number.
    if (index != dc.currentPen && index >= 0 && index < kPenSlotCount && penTable.entries[index].hasPen != 0 &&
        dc.deviceContext != nullptr)
        dc.deviceContext->selectColorPen(penTable.entries[index].color);
    dc.currentPen = index;
}

void drawLine(DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (dc.deviceContext == nullptr) return;
    if (!inShortRange(x1) || !inShortRange(y1) || !inShortRange(x2) || !inShortRange(y2)) return;
    // Needs no saturation: a 16-bit origin and coordinates within the short range stay within
    // 65535 of zero.
    dc.deviceContext->moveTo(dc.originX + x1, dc.originY - y1);
    dc.deviceContext->lineTo(dc.originX + x2, dc.originY - y2);
}

void drawCircle(DrawContext& dc, int32_t x, int32_t y, int32_t r) {
    if (dc.deviceContext == nullptr) return;
    dc.deviceContext->selectHollowBrush();
    // The centre stays in 64 bits until the radius is applied, so each edge saturates on its own;
    // saturating the centre first would shift the edges of a far-off circle.
    const int64_t cx = int64_t{dc.originX} + x;
    const int64_t cy = int64_t{dc.originY} - y;
    dc.deviceContext->ellipse(saturate(cx - r), saturate(cy - r), saturate(cx + r), saturate(cy + r));
}

void drawFrame(DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (dc.deviceContext == nullptr) return;
    const int32_t left = deviceX(dc, x1);
    const int32_t right = deviceX(dc, x2);
    const int32_t first = deviceY(dc, y1);
    const int32_t second = deviceY(dc, y2);
    const DevicePoint points[5] = {{left, first}, {right, first}, {right, second}, {left, second}, {left, first}};
    dc.deviceContext->polyline(points, 5);
}

void drawEmbossedText(DrawContext& dc, int32_t x, int32_t y, const std::string& text) {
    DrawingDevice* device = dc.deviceContext;
    if (device == nullptr) return;
    const int32_t left = deviceX(dc, x);
    const int32_t top = deviceY(dc, y);
    // An index outside the table has no colour of its own; it gets what an empty slot holds, black.
    const ColorRef last = dc.currentPen >= 0 && dc.currentPen < kPenSlotCount
                              ? penTable.entries[dc.currentPen].color
                              : ColorRef{0};
    // The coloured copy goes last so that it lies over the white and grey ones. With currentPen
    // still -1 it is black, although the device's pen is the stock white one.
    device->setTransparentBackground();
    device->setTextColor(penTable.entries[PenTextWhite].color);
    device->textOut(saturate(int64_t{left} + 1), saturate(int64_t{top} + 1), text);
    device->setTextColor(penTable.entries[PenTextGrey].color);
    device->textOut(saturate(int64_t{left} - 1), saturate(int64_t{top} - 1), text);
    device->setTextColor(last);
    device->textOut(left, top, text);
}

}  // namespace zd
