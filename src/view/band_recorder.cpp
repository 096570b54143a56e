/*
 * Sorts the lines of a paint into one list of packed steps per horizontal band, so that a band can
 * be replayed from its own list. A pen choice is only remembered at first; addLine writes it into
 * a list when a line reaches that band. start must come before the first line, which would
 * otherwise be dropped against a surface without rows. Ellipses and text leave no step and clear
 * replayable_ until the next start.
 */
#include "view/band_recorder.h"

#include <algorithm>

namespace zd {

void BandRecorder::start(int32_t width, int32_t height, int32_t bandHeight, int32_t bands) {
    bandHeight = std::max(bandHeight, 1);
    bands = std::max(bands, 1);
    height = std::max(height, 0);
    // A table of each row's band spares the recorder two divisions on every line.
    if (height != height_ || bandHeight != bandHeight_ || bands != static_cast<int32_t>(bands_.size())) {
        // Rows past the last full band join the last one: with 3 bands of 30 rows, row 95 gives 3
        // and is held to 2.
        bandOfRow_.resize(static_cast<size_t>(height));
        for (int32_t row = 0; row < height; ++row)
            bandOfRow_[static_cast<size_t>(row)] = std::min(row / bandHeight, bands - 1);
    }
    width_ = width;
    height_ = height;
    bandHeight_ = bandHeight;
    bands_.resize(static_cast<size_t>(bands));
    for (BandList& list : bands_) {
        list.steps.clear();
        list.penSerial = 0;
    }
    // Serial 0 here and in the lists counts as equal, so a line before any pen choice writes no
    // pen step.
    pen_ = BandStep{};
    penSerial_ = 0;
    position_ = DevicePoint{};
    positioned_ = false;
    choseHollowBrush_ = false;
    replayable_ = true;
}

// A new serial makes every list's pen out of date at once; of two pens chosen in a row, only the
// second can reach a list.
void BandRecorder::choosePen(BandStep pen) {
    pen_ = pen;
    ++penSerial_;
}

void BandRecorder::selectColorPen(ColorRef color) {
    choosePen(band_steps::colorPen(color));
}

void BandRecorder::selectStockPen(StockPen pen) {
    choosePen(band_steps::stockPen(pen));
}

void BandRecorder::moveTo(int32_t x, int32_t y) {
    position_ = DevicePoint{x, y};
    positioned_ = true;
}

void BandRecorder::lineTo(int32_t x, int32_t y) {
    // The start of such a line lies in a part drawn on another thread.
    if (!positioned_) {
        replayable_ = false;
        return;
    }
    const DevicePoint from = position_;
    position_ = DevicePoint{x, y};
    addLine(from.x, from.y, x, y);
}

// Leaves the current position alone; fewer than two points draw nothing.
void BandRecorder::polyline(const DevicePoint* points, int32_t count) {
    if (points == nullptr) return;
    for (int32_t i = 1; i < count; ++i) addLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void BandRecorder::ellipse(int32_t, int32_t, int32_t, int32_t) { replayable_ = false; }
void BandRecorder::setTextColor(ColorRef) { replayable_ = false; }
void BandRecorder::setTransparentBackground() { replayable_ = false; }
void BandRecorder::textOut(int32_t, int32_t, const std::string&) { replayable_ = false; }

bool BandRecorder::drawableArea(int32_t& width, int32_t& height) const {
    width = width_;
    height = height_;
    return true;
}

void BandRecorder::addLine(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    // A line lights only pixels between its ends' rows and columns, and none at all when it has no length.
    if (ax == bx && ay == by) return;
    const int32_t top = std::min(ay, by);
    const int32_t bottom = std::max(ay, by);
    if (bottom < 0 || top >= height_ || std::max(ax, bx) < 0 || std::min(ax, bx) >= width_) return;
    // Safe to look up only after the test above; a line from row -5 to 12 uses rows 0 and 12.
    const int32_t first = bandOfRow_[static_cast<size_t>(std::max(top, 0))];
    const int32_t last = bandOfRow_[static_cast<size_t>(std::min(bottom, height_ - 1))];
    BandStep packed;
    const bool fits = band_steps::shortLine(ax, ay, bx, by, packed);
    // Each band reached gets the whole line with its ends unclipped.
    for (int32_t b = first; b <= last; ++b) {
        BandList& list = bands_[static_cast<size_t>(b)];
        if (list.penSerial != penSerial_) {
            list.steps.push_back(pen_);
            list.penSerial = penSerial_;
        }
        if (fits)
            list.steps.push_back(packed);
        else
            band_steps::appendWideLine(list.steps, ax, ay, bx, by);
    }
}

}  // namespace zd
