#pragma once

// The drawing device on a QImage between begin and end (or for the device's life when it is built on an
// image). Lines are one pixel wide, drawn by our own loop into the image's pixels (the rule is in
// line_raster.h: like the platform's LineTo they light their start pixel but not their end); ellipses and text
// go through a QPainter opened on the first of them and kept open until end, ellipses staying inside their box.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <memory>
#include <utility>
#include <vector>

#include "view/drawing_device.h"

namespace zd {

class QImageDevice : public DrawingDevice {
public:
    static constexpr int kTextPixelSize = 11;
    // The font every textOut draws in, so that a caller can measure a text as it will be drawn.
    static QFont textFont();

    QImageDevice() = default;
    // Begins painting on the image at once; the destructor ends it.
    explicit QImageDevice(QImage* image);
    ~QImageDevice() override;
    QImageDevice(const QImageDevice&) = delete;
    QImageDevice& operator=(const QImageDevice&) = delete;

    // Starts drawing on the image with a fresh context's state (black pen, hollow brush, black text); false
    // when the image cannot be painted on.
    bool begin(QImage* image);
    void end();
    bool isActive() const { return image_ != nullptr; }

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
    bool drawableArea(int32_t& width, int32_t& height) const override;
    // Bands of the 32-bit images whose lines go straight into the pixels; an image of another format has none.
    std::unique_ptr<RowBand> rowBand(int32_t top, int32_t bottom) override;

private:
    enum class PenKind { Color, Null };

    void applyPen(PenKind kind, ColorRef color);
    // A pen made once per colour and shared after that: depth cueing changes the pen on many lines of a paint,
    // and a new QPen would allocate each time.
    QPen penFor(ColorRef color);
    void givePainterTheLinePen();
    bool openPainter();
    // The pixels from a up to b, b itself left dark.
    void drawSegment(QPoint a, QPoint b);

    QImage* image_ = nullptr;
    uint32_t* pixels_ = nullptr;  // the image's 32-bit pixels, or null when lines go through the painter
    qsizetype pixelsPerRow_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    QPainter painter_;
    PenKind penKind_ = PenKind::Color;
    ColorRef penColor_ = 0;
    uint32_t lineValue_ = 0xFF000000u;  // the pen colour as a pixel
    QPen linePen_;
    bool painterHasLinePen_ = false;
    std::vector<std::pair<ColorRef, QPen>> pens_;
    QColor textColor_{0, 0, 0};
    QPoint position_;
    int textAscent_ = 0;
};

}  // namespace zd
