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

#include "platform/qt/line_raster.h"
#include "view/band_steps.h"

namespace zd {

namespace {

QColor toQColor(ColorRef color) {
    return QColor(static_cast<int>(redOf(color)), static_cast<int>(greenOf(color)), static_cast<int>(blueOf(color)));
}

uint32_t pixelOf(ColorRef color) { return 0xFF000000u | (redOf(color) << 16) | (greenOf(color) << 8) | blueOf(color); }

// Rows of the image's pixels, with a pen of their own: the lines go through the same loop as the device's.
class QImageRowBand final : public RowBand {
public:
    QImageRowBand(uint32_t* pixels, qsizetype pixelsPerRow, int32_t width, int32_t top, int32_t bottom, bool penDraws,
                  uint32_t value)
        : pixels_(pixels),
          pixelsPerRow_(pixelsPerRow),
          width_(width),
          top_(top),
          bottom_(bottom),
          penDraws_(penDraws),
          value_(value) {}

    void draw(const BandStep* steps, size_t count) override {
        uint32_t* const pixels = pixels_;
        const qsizetype row = pixelsPerRow_;
        band_steps::replay(
            steps, count,
            [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
                if (!penDraws_) return;
                // A short line wholly in the band's rows takes its pixels from the table, every slot written.
                constexpr int32_t span = ShortLinePixels::kShortSpan;
                const int64_t dx = int64_t{bx} - ax;
                const int64_t dy = int64_t{by} - ay;
                if (dx >= -span && dx <= span && dy >= -span && dy <= span && ax >= 0 && ax < width_ && bx >= 0 &&
                    bx < width_ && ay >= top_ && ay < bottom_ && by >= top_ && by < bottom_) {
                    const ShortLinePixels::Line& line =
                        shortLinePixels.of(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
                    if (line.count == 0) return;
                    uint32_t* const start = pixels + static_cast<qsizetype>(ay) * row + ax;
                    for (int32_t k = 0; k < span; ++k)
                        start[static_cast<qsizetype>(line.y[k]) * row + line.x[k]] = value_;
                    return;
                }
                rasterLineInRows(ax, ay, bx, by, width_, top_, bottom_,
                                 [pixels, row, value = value_](int32_t x, int32_t y) {
                                     pixels[static_cast<qsizetype>(y) * row + x] = value;
                                 });
            },
            [&](ColorRef color) {
                penDraws_ = true;
                value_ = pixelOf(color);
            },
            [&](StockPen pen) {
                switch (pen) {
                    case StockPen::White: penDraws_ = true; value_ = pixelOf(makeColorRef(255, 255, 255)); break;
                    case StockPen::Black: penDraws_ = true; value_ = pixelOf(makeColorRef(0, 0, 0)); break;
                    case StockPen::Null: penDraws_ = false; break;
                }
            });
    }

private:
    uint32_t* pixels_;
    qsizetype pixelsPerRow_;
    int32_t width_;
    int32_t top_;
    int32_t bottom_;
    bool penDraws_;
    uint32_t value_;
};

// Width 0 is Qt's cosmetic one-pixel pen; only ellipses are drawn with it.
QPen makeLinePen(ColorRef color) { return QPen(toQColor(color), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }

}  // namespace

QImageDevice::QImageDevice(QImage* image) { begin(image); }

QImageDevice::~QImageDevice() { end(); }

bool QImageDevice::begin(QImage* image) {
    end();
    if (image == nullptr || image->isNull()) return false;
    image_ = image;
    // Lines go straight into the pixels of the 32-bit formats the windows use; other formats take them one
    // pixel at a time through the painter.
    const QImage::Format format = image->format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
        format == QImage::Format_ARGB32_Premultiplied) {
        pixels_ = reinterpret_cast<uint32_t*>(image->bits());
        pixelsPerRow_ = image->bytesPerLine() / 4;
    } else {
        pixels_ = nullptr;
        pixelsPerRow_ = 0;
    }
    width_ = image->width();
    height_ = image->height();
    penKind_ = PenKind::Color;
    penColor_ = 0;
    lineValue_ = 0xFF000000u;
    painterHasLinePen_ = false;
    textColor_ = QColor(0, 0, 0);
    position_ = QPoint(0, 0);
    // An image the painter cannot open on is not drawn on at all.
    if (pixels_ == nullptr && !openPainter()) {
        image_ = nullptr;
        return false;
    }
    return true;
}

void QImageDevice::end() {
    if (painter_.isActive()) painter_.end();
    image_ = nullptr;
    pixels_ = nullptr;
}

QFont QImageDevice::textFont() {
    // Text as the platform draws it, in whole pixels of the text colour: an 11-pixel sans (DejaVu Sans where
    // it is installed), so a line with the emboss's one-pixel shadows stays inside its 16-pixel row.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kTextPixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Most paints are lines only, so the painter (and its font) is opened on the first ellipse or text.
bool QImageDevice::openPainter() {
    if (painter_.isActive()) return true;
    if (image_ == nullptr || !painter_.begin(image_)) return false;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setBrush(Qt::NoBrush);
    painter_.setBackgroundMode(Qt::TransparentMode);
    painterHasLinePen_ = false;
    painter_.setFont(textFont());
    textAscent_ = painter_.fontMetrics().ascent();
    return true;
}

void QImageDevice::applyPen(PenKind kind, ColorRef color) {
    if (kind == penKind_ && (kind == PenKind::Null || color == penColor_)) return;
    penKind_ = kind;
    if (kind == PenKind::Null) return;
    penColor_ = color;
    lineValue_ = pixelOf(color);
    // The painter only draws ellipses and text, so it takes the pen when one of those needs it.
    painterHasLinePen_ = false;
}

void QImageDevice::givePainterTheLinePen() {
    if (painterHasLinePen_) return;
    linePen_ = penFor(penColor_);
    painter_.setPen(linePen_);
    painterHasLinePen_ = true;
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
    // The painter's brush is always the hollow one: ellipses are outlines only.
}

void QImageDevice::moveTo(int32_t x, int32_t y) { position_ = QPoint(x, y); }

void QImageDevice::lineTo(int32_t x, int32_t y) {
    const QPoint end(x, y);
    drawSegment(position_, end);
    position_ = end;
}

void QImageDevice::drawSegment(QPoint a, QPoint b) {
    if (image_ == nullptr || penKind_ == PenKind::Null) return;
    const int32_t width = width_;
    const int32_t height = height_;
    if (pixels_ != nullptr) {
        uint32_t* const pixels = pixels_;
        const qsizetype row = pixelsPerRow_;
        const uint32_t value = lineValue_;
        rasterLine(a.x(), a.y(), b.x(), b.y(), width, height,
                   [=](int32_t x, int32_t y) { pixels[static_cast<qsizetype>(y) * row + x] = value; });
        return;
    }
    if (!openPainter()) return;
    givePainterTheLinePen();
    rasterLine(a.x(), a.y(), b.x(), b.y(), width, height, [this](int32_t x, int32_t y) { painter_.drawPoint(x, y); });
}

void QImageDevice::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (image_ == nullptr || penKind_ == PenKind::Null) return;
    int64_t l = left, t = top, r = right, b = bottom;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // The box is [left, right) x [top, bottom): an empty one draws nothing, and one wholly off the image has
    // nothing to show.
    if (r - l < 1 || b - t < 1) return;
    if (l >= width_ || r <= 0 || t >= height_ || b <= 0) return;
    if (!openPainter()) return;
    givePainterTheLinePen();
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
    // Text is always drawn with a transparent background here.
}

void QImageDevice::textOut(int32_t x, int32_t y, const std::string& text) {
    // Text that far off could not show, and its baseline would overflow.
    constexpr int32_t kFarOff = 1 << 30;
    if (image_ == nullptr || y > kFarOff || y < -kFarOff || x > kFarOff || x < -kFarOff) return;
    if (!openPainter()) return;
    painter_.setPen(textColor_);
    // Every byte is one character, so names with bytes above 127 show without replacement marks.
    painter_.drawText(QPoint(x, y + textAscent_), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    painterHasLinePen_ = false;
}

std::unique_ptr<RowBand> QImageDevice::rowBand(int32_t top, int32_t bottom) {
    if (image_ == nullptr || pixels_ == nullptr) return nullptr;
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    return std::make_unique<QImageRowBand>(pixels_, pixelsPerRow_, width_, top, bottom, penKind_ != PenKind::Null,
                                           lineValue_);
}

bool QImageDevice::drawableArea(int32_t& width, int32_t& height) const {
    if (image_ == nullptr) return false;
    width = width_;
    height = height_;
    return true;
}

}  // namespace zd
