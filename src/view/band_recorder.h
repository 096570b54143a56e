#pragma once

// A drawing device that keeps the lines and pen changes of one part of a paint, sorted into the horizontal bands
// of the surface they reach, so that each band can afterwards be drawn on a thread of its own, replaying the
// parts in the paint's order.

#include <cstdint>
#include <vector>

#include "view/band_steps.h"
#include "view/drawing_device.h"

namespace zd {

// Each recorder, and each of its band lists, has cache lines of its own: the threads write them line after line.
class alignas(64) BandRecorder final : public DrawingDevice {
public:
    // Forgets what was kept (the lists keep their room): a width x height surface in bands of bandHeight rows.
    void start(int32_t width, int32_t height, int32_t bandHeight, int32_t bands);

    void selectColorPen(ColorRef color) override;
    void selectStockPen(StockPen pen) override;
    void selectHollowBrush() override { choseHollowBrush_ = true; }
    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void polyline(const DevicePoint* points, int32_t count) override;
    void setTextColor(ColorRef color) override;
    void setTransparentBackground() override;
    void textOut(int32_t x, int32_t y, const std::string& text) override;
    // The surface's own, so the scene leaves out exactly what it leaves out on the surface.
    bool drawableArea(int32_t& width, int32_t& height) const override;

    // The steps that reach band b, in order. A line drawn before this part chose any pen is drawn in the pen
    // the part starts with; after that, every list holds the pen change in front of its first line in a pen.
    const std::vector<BandStep>& band(int32_t b) const { return bands_[static_cast<size_t>(b)].steps; }
    // Whether the part chose a pen, and the last it chose (a single step).
    bool chosePen() const { return penSerial_ != 0; }
    const BandStep& lastPen() const { return pen_; }
    // Whether the part moved the current position, and where it left it.
    bool positioned() const { return positioned_; }
    DevicePoint position() const { return position_; }
    bool choseHollowBrush() const { return choseHollowBrush_; }
    // False once the part made a call the bands cannot replay: an ellipse, text or its colours, or a line
    // from a position the part never set. Such a paint is drawn again in one pass.
    bool replayable() const { return replayable_; }

private:
    void addLine(int32_t ax, int32_t ay, int32_t bx, int32_t by);
    void choosePen(BandStep pen);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bandHeight_ = 1;
    std::vector<int32_t> bandOfRow_;
    struct alignas(64) BandList {
        std::vector<BandStep> steps;
        uint32_t penSerial = 0;  // the pen the list last took
    };
    std::vector<BandList> bands_;
    BandStep pen_;
    uint32_t penSerial_ = 0;  // 0: the pen the part started with
    DevicePoint position_;
    bool positioned_ = false;
    bool choseHollowBrush_ = false;
    bool replayable_ = true;
};

}  // namespace zd
