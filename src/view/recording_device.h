#pragma once

// A DrawingDevice that draws nothing and remembers every call, each with the colour of the pen current at
// that call, so tests can check what was drawn, in which colour and in which order.

#include <cstdint>
#include <string>
#include <vector>

#include "view/drawing_device.h"

namespace zd {

enum class DeviceCall {
    SelectColorPen,
    SelectStockPen,
    SelectHollowBrush,
    MoveTo,
    LineTo,
    Ellipse,
    Polyline,
    SetTextColor,
    SetTransparentBackground,
    TextOut,
};

struct RecordedCall {
    DeviceCall call = DeviceCall::MoveTo;
    // The pen in force when the call was made (after it, for a pen selection).
    ColorRef penColor = 0;
    bool nullPen = false;
    ColorRef textColor = 0;
    // Arguments: the colour of SelectColorPen and SetTextColor, the stock pen of SelectStockPen, the points
    // of MoveTo, LineTo and Polyline, the box corners (left, top), (right, bottom) of Ellipse, the position
    // of TextOut and its text.
    ColorRef color = 0;
    StockPen stockPen = StockPen::White;
    std::vector<DevicePoint> points;
    std::string text;
};

inline bool operator==(DevicePoint a, DevicePoint b) { return a.x == b.x && a.y == b.y; }

// A line drawn by a MoveTo/LineTo pair or a LineTo that followed another.
struct RecordedLine {
    DevicePoint from;
    DevicePoint to;
    ColorRef color = 0;
};

class RecordingDevice : public DrawingDevice {
public:
    void selectColorPen(ColorRef color) override;
    void selectStockPen(StockPen pen) override;
    void selectHollowBrush() override;
    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void polyline(const DevicePoint* points, int32_t count) override;
    void setTextColor(ColorRef color) override;
    void setTransparentBackground() override;
    void textOut(int32_t x, int32_t y, const std::string& text) override;

    void clear() { calls.clear(); }

    // Every line in drawing order, from the current position of each LineTo to its end.
    std::vector<RecordedLine> lines() const;
    // The calls of one kind, in order.
    std::vector<RecordedCall> callsOf(DeviceCall call) const;

    std::vector<RecordedCall> calls;

private:
    RecordedCall& record(DeviceCall call);

    ColorRef penColor_ = 0;  // a fresh device context holds the black stock pen
    bool nullPen_ = false;
    ColorRef textColor_ = 0;
    DevicePoint position_;
};

}  // namespace zd
