/*
 * Turns each drawing call into an entry appended to `calls`, in call order. The pen, text colour
 * and position persist between calls, so an entry carries state set by earlier ones. Each method
 * has `record` copy the colours, then fills in its own arguments. Clearing `calls` leaves that
 * state as it was.
 */
#include "view/recording_device.h"

#include <utility>

namespace zd {

// The reference is good only until the next call is recorded, since growing the vector may move
// its entries.
RecordedCall& RecordingDevice::record(DeviceCall call) {
    RecordedCall entry;
    entry.call = call;
    entry.penColor = penColor_;
    entry.nullPen = nullPen_;
    entry.textColor = textColor_;
    calls.push_back(std::move(entry));
    return calls.back();
}

void RecordingDevice::selectColorPen(ColorRef color) {
    // Set before recording, so the entry shows the new pen.
    penColor_ = color;
    nullPen_ = false;
    record(DeviceCall::SelectColorPen).color = color;
}

void RecordingDevice::selectStockPen(StockPen pen) {
    nullPen_ = pen == StockPen::Null;
    // Every pen but White, Null included, takes the black value.
    penColor_ = pen == StockPen::White ? makeColorRef(255, 255, 255) : makeColorRef(0, 0, 0);
    record(DeviceCall::SelectStockPen).stockPen = pen;
}

void RecordingDevice::selectHollowBrush() { record(DeviceCall::SelectHollowBrush); }

void RecordingDevice::moveTo(int32_t x, int32_t y) {
    position_ = DevicePoint{x, y};
    record(DeviceCall::MoveTo).points = {position_};
}

void RecordingDevice::lineTo(int32_t x, int32_t y) {
    RecordedCall& entry = record(DeviceCall::LineTo);
    // The start is read before `position_` moves: moveTo(1, 2), lineTo(5, 6), lineTo(9, 6) gives
    // (1, 2)-(5, 6), then (5, 6)-(9, 6).
    entry.points = {position_, DevicePoint{x, y}};
    position_ = DevicePoint{x, y};
}

void RecordingDevice::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    record(DeviceCall::Ellipse).points = {DevicePoint{left, top}, DevicePoint{right, bottom}};
}

void RecordingDevice::polyline(const DevicePoint* points, int32_t count) {
    RecordedCall& entry = record(DeviceCall::Polyline);
    // Null or an empty count still leaves an entry, without points.
    if (points != nullptr && count > 0) entry.points.assign(points, points + count);
}

void RecordingDevice::setTextColor(ColorRef color) {
    textColor_ = color;
    RecordedCall& entry = record(DeviceCall::SetTextColor);
    entry.color = color;
}

void RecordingDevice::setTransparentBackground() { record(DeviceCall::SetTransparentBackground); }

void RecordingDevice::textOut(int32_t x, int32_t y, const std::string& text) {
    RecordedCall& entry = record(DeviceCall::TextOut);
    entry.points = {DevicePoint{x, y}};
    entry.text = text;
}

// Indexing two points relies on `lineTo` storing both; polylines are left out.
std::vector<RecordedLine> RecordingDevice::lines() const {
    std::vector<RecordedLine> result;
    for (const RecordedCall& entry : calls)
        if (entry.call == DeviceCall::LineTo)
            result.push_back(RecordedLine{entry.points[0], entry.points[1], entry.penColor});
    return result;
}

std::vector<RecordedCall> RecordingDevice::callsOf(DeviceCall call) const {
    std::vector<RecordedCall> result;
    for (const RecordedCall& entry : calls)
        if (entry.call == call) result.push_back(entry);
    return result;
}

}  // namespace zd
