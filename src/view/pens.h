#pragma once

// The pen table (sixteen named colours and a sixteen-step grey ramp for depth cueing), the per-window drawing
// state, and the primitives every drawing of the editor goes through. Primitives take screen-plane
// coordinates (x to the right, y up, relative to the context's origin) and reach the window only through its
// DrawingDevice.

#include <array>
#include <cstdint>
#include <string>

#include "view/drawing_device.h"

namespace zd {

constexpr int32_t kPenSlotCount = 64;

// Named slots of the pen table; 0 asks selectPen for depth cueing instead.
enum PenIndex : int32_t {
    PenWhite = 0,
    PenRed = 1,
    PenBlue = 2,
    PenDarkBlue = 3,
    PenBlack = 4,
    PenGreen = 5,
    PenDarkGreen = 6,
    PenDarkYellow = 7,
    PenPurple = 8,
    PenOlive = 9,
    PenTeal = 10,
    PenInfoGreen = 11,
    PenDarkRed = 12,
    PenTextBlack = 14,
    PenTextWhite = 15,
    PenTextGrey = 16,
    PenGreyRamp = 17,  // 17..32, white to the darkest grey
    PenLeak = 33,      // a compiler's leak path: a colour no map figure uses
};

struct PenSlot {
    ColorRef color = 0;
    int32_t hasPen = 0;  // 1 while the slot holds a created pen
};

struct PenTable {
    std::array<PenSlot, kPenSlotCount> entries{};  // not "slots", which Qt code defines as a macro
};

// Lives from the main window's creation (createPens) to its close (deletePens).
extern PenTable penTable;

struct DrawContext {
    DrawingDevice* deviceContext = nullptr;  // not owned; valid between beginDrawing and the end of that paint
    int32_t currentPen = -1;                 // table slot selected into the device; -1 = the stock white pen
    int16_t originX = 0;                     // device x of screen-plane x = 0
    int16_t originY = 0;                     // device y of screen-plane y = 0 (device y = originY - y)
};

// Fills slots 0-12, 14-16, the grey ramp 17-32 and the leak pen 33; slot 13 and 34-63 stay empty.
void createPens();
// Every slot loses its pen; selecting one afterwards only records the index.
void deletePens();

// A fresh context (currentPen -1, origin (0, 0), no device), owned by the caller until freeDrawContext.
DrawContext* newDrawContext();
void freeDrawContext(DrawContext* context);
// Keeps the low 16 bits of x and y.
void setDrawOrigin(DrawContext* context, int32_t x, int32_t y);

// At the start of each paint: stores the device and selects the stock white pen and the hollow brush.
void beginDrawing(DrawContext& dc, DrawingDevice* device);
// colour 1..63 names a slot; 0 picks a ramp grey from the two ends' depths (view w minus the eye's w).
// The device is asked only when the slot changes and holds a pen; currentPen records the index in any case.
void selectPen(DrawContext& dc, int32_t colour, int32_t depthA, int32_t depthB);
// Drops the whole line when any coordinate lies outside -32768..32767.
void drawLine(DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// An outline circle of radius r: the ellipse in the device box (x - r, y - r)-(x + r, y + r).
void drawCircle(DrawContext& dc, int32_t x, int32_t y, int32_t r);
// The closed outline of the rectangle with corners (x1, y1) and (x2, y2), as one five-point polyline.
void drawFrame(DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The text three times: white shifted by (+1, +1) device pixels, grey by (-1, -1), then in the colour of the
// current slot, which the text colour keeps afterwards.
void drawEmbossedText(DrawContext& dc, int32_t x, int32_t y, const std::string& text);

}  // namespace zd
