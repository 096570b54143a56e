#include "platform/qt/qimage_device.h"

#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace zd {

namespace {

QColor toQColor(ColorRef color) {
    return QColor(static_cast<int>(redOf(color)), static_cast<int>(greenOf(color)), static_cast<int>(blueOf(color)));
}

// Width 0 is Qt's cosmetic one-pixel pen. With the flat cap Qt lights the pixels whose major-axis coordinate
// runs from the smaller end up to, not including, the larger one, whichever way the line is given.
QPen makeLinePen(ColorRef color) { return QPen(toQColor(color), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }

}  // namespace

QImageDevice::QImageDevice(QImage* image) { begin(image); }

QImageDevice::~QImageDevice() { end(); }

bool QImageDevice::begin(QImage* image) {
    end();
    if (image == nullptr || image->isNull() || !painter_.begin(image)) return false;
    image_ = image;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setBrush(Qt::NoBrush);
    painter_.setBackgroundMode(Qt::TransparentMode);
    penKind_ = PenKind::Color;
    penColor_ = 0;
    linePen_ = penFor(penColor_);
    painter_.setPen(linePen_);
    textColor_ = QColor(0, 0, 0);
    position_ = QPoint(0, 0);
    // Text as the platform draws it, in whole pixels of the text colour: an 11-pixel sans (DejaVu Sans where
    // it is installed), so a line with the emboss's one-pixel shadows stays inside its 16-pixel row.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kTextPixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    painter_.setFont(font);
    textAscent_ = painter_.fontMetrics().ascent();
    return true;
}

void QImageDevice::end() {
    if (painter_.isActive()) painter_.end();
    image_ = nullptr;
}

void QImageDevice::applyPen(PenKind kind, ColorRef color) {
    if (kind == penKind_ && (kind == PenKind::Null || color == penColor_)) return;
    penKind_ = kind;
    if (kind == PenKind::Null) {
        if (painter_.isActive()) painter_.setPen(Qt::NoPen);
        return;
    }
    penColor_ = color;
    linePen_ = penFor(color);
    if (painter_.isActive()) painter_.setPen(linePen_);
}

QPen QImageDevice::penFor(ColorRef color) {
    for (const auto& [cached, pen] : pens_)
        if (cached == color) return pen;
    pens_.emplace_back(color, makeLinePen(color));
    return pens_.back().second;
}

void QImageDevice::selectColorPen(ColorRef color) { applyPen(PenKind::Color, color); }

void QImageDevice::selectStockPen(StockPen pen) {
    switch (pen) {
        case StockPen::White: applyPen(PenKind::Color, makeColorRef(255, 255, 255)); break;
        case StockPen::Black: applyPen(PenKind::Color, makeColorRef(0, 0, 0)); break;
        case StockPen::Null: applyPen(PenKind::Null, 0); break;
    }
}

void QImageDevice::selectHollowBrush() {
    if (painter_.isActive()) painter_.setBrush(Qt::NoBrush);
}

void QImageDevice::moveTo(int32_t x, int32_t y) { position_ = QPoint(x, y); }

void QImageDevice::lineTo(int32_t x, int32_t y) {
    const QPoint end(x, y);
    drawSegment(position_, end);
    position_ = end;
}

void QImageDevice::drawSegment(QPoint a, QPoint b) {
    if (!painter_.isActive() || penKind_ == PenKind::Null) return;
    const int64_t dx = int64_t{b.x()} - a.x();
    const int64_t dy = int64_t{b.y()} - a.y();
    const int64_t major = std::llabs(dx) >= std::llabs(dy) ? dx : dy;
    if (major == 0) return;
    if (major > 0) {
        painter_.drawLine(a, b);
        return;
    }
    // Toward smaller coordinates Qt would light b and leave a dark, since it draws from the smaller end. So a
    // is lit on its own, and the line runs the other way from b's neighbour on it up to a, which stays out.
    painter_.drawPoint(a);
    if (major == -1) return;
    const double inverse = 1.0 / static_cast<double>(-major);
    const QPointF step(-static_cast<double>(dx) * inverse, -static_cast<double>(dy) * inverse);
    painter_.drawLine(QLineF(QPointF(b) + step, QPointF(a)));
}

void QImageDevice::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!painter_.isActive() || penKind_ == PenKind::Null) return;
    int64_t l = left, t = top, r = right, b = bottom;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // The box is [left, right) x [top, bottom): an empty one draws nothing, and one wholly off the image has
    // nothing to show.
    if (r - l < 1 || b - t < 1) return;
    if (l >= image_->width() || r <= 0 || t >= image_->height() || b <= 0) return;
    painter_.drawEllipse(QRectF(static_cast<double>(l), static_cast<double>(t), static_cast<double>(r - l - 1),
                                static_cast<double>(b - t - 1)));
}

void QImageDevice::polyline(const DevicePoint* points, int32_t count) {
    if (points == nullptr) return;
    for (int32_t i = 1; i < count; ++i)
        drawSegment(QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y));
}

void QImageDevice::setTextColor(ColorRef color) { textColor_ = toQColor(color); }

void QImageDevice::setTransparentBackground() {
    if (painter_.isActive()) painter_.setBackgroundMode(Qt::TransparentMode);
}

void QImageDevice::textOut(int32_t x, int32_t y, const std::string& text) {
    // Text that far off could not show, and its baseline would overflow.
    constexpr int32_t kFarOff = 1 << 30;
    if (!painter_.isActive() || y > kFarOff || y < -kFarOff || x > kFarOff || x < -kFarOff) return;
    painter_.setPen(textColor_);
    // Every byte is one character, so names with bytes above 127 show without replacement marks.
    painter_.drawText(QPoint(x, y + textAscent_), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    if (penKind_ == PenKind::Null)
        painter_.setPen(Qt::NoPen);
    else
        painter_.setPen(linePen_);
}

}  // namespace zd
