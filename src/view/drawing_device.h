#pragma once

// The drawing calls the editor needs from a window's surface, in device pixels (x right, y down). The core
// draws only through this interface; the Qt layer implements it on a QImage, and tests record the calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zd {

// A colour as the editor's pen table writes it: blue in bits 16-23, green in 8-15, red in 0-7.
using ColorRef = uint32_t;

constexpr ColorRef makeColorRef(uint32_t red, uint32_t green, uint32_t blue) {
    return (blue << 16) | (green << 8) | red;
}
constexpr uint32_t redOf(ColorRef color) { return color & 0xFF; }
constexpr uint32_t greenOf(ColorRef color) { return (color >> 8) & 0xFF; }
constexpr uint32_t blueOf(ColorRef color) { return (color >> 16) & 0xFF; }

enum class StockPen { White, Black, Null };

struct DevicePoint {
    int32_t x = 0;
    int32_t y = 0;
};

// One step of a paint drawn in bands of rows: a line or a change of pen (view/band_steps.h).
struct BandStep;

// Some rows of a device's surface, drawn apart from the rest: bands of rows that do not overlap may be drawn on
// several threads at once.
class RowBand {
public:
    virtual ~RowBand() = default;
    // The steps in order, each line lighting in the band's rows exactly the pixels it lights on the whole
    // surface, in the pen the steps before it chose.
    virtual void draw(const BandStep* steps, size_t count) = 0;
};

class DrawingDevice {
public:
    virtual ~DrawingDevice() = default;

    // A solid pen one pixel wide in that colour; figures are drawn inside their bounding box.
    virtual void selectColorPen(ColorRef color) = 0;
    virtual void selectStockPen(StockPen pen) = 0;
    // The hollow brush: ellipses are outlines only.
    virtual void selectHollowBrush() = 0;

    virtual void moveTo(int32_t x, int32_t y) = 0;
    // A line from the current position to (x, y), which becomes the current position; the end pixel is not
    // drawn.
    virtual void lineTo(int32_t x, int32_t y) = 0;
    // The outline of the ellipse inscribed in the box [left, right) x [top, bottom).
    virtual void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void polyline(const DevicePoint* points, int32_t count) = 0;

    virtual void setTextColor(ColorRef color) = 0;
    virtual void setTransparentBackground() = 0;
    // The text with its top-left corner at (x, y), in the current text colour.
    virtual void textOut(int32_t x, int32_t y, const std::string& text) = 0;

    // The device pixels [0, width) x [0, height) that can show anything: the scene leaves out whatever lies
    // wholly beyond them. False for a device without such bounds (one that keeps every call), which is then
    // handed every figure.
    virtual bool drawableArea(int32_t& width, int32_t& height) const {
        (void)width;
        (void)height;
        return false;
    }

    // A band drawing the rows [top, bottom) of the surface, starting with the device's current pen; null for a
    // device that cannot split its surface (it is then drawn in one pass). The device itself is not drawn on
    // while its bands are.
    virtual std::unique_ptr<RowBand> rowBand(int32_t top, int32_t bottom) {
        (void)top;
        (void)bottom;
        return nullptr;
    }
};

}  // namespace zd
