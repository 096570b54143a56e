#include <QFile>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "geometry/moves.h"
#include "loading/map_loader.h"
#include "platform/qt/line_raster.h"
#include "platform/qt/qimage_device.h"
#include "test_entity_boxes.h"
#include "view/band_recorder.h"
#include "view/band_steps.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/scene_render.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// The thread counts the banded paint is forced to: two and three split the surface unevenly, seven makes
// bands of a few rows with most lines crossing several.
constexpr int32_t kThreadCounts[] = {2, 3, 7};

// Hands every call on to a QImage device, counting the bands it is asked for.
class CountingBandsDevice final : public zd::DrawingDevice {
public:
    explicit CountingBandsDevice(zd::QImageDevice& target) : target_(target) {}
    long bands = 0;

    void selectColorPen(zd::ColorRef color) override { target_.selectColorPen(color); }
    void selectStockPen(zd::StockPen pen) override { target_.selectStockPen(pen); }
    void selectHollowBrush() override { target_.selectHollowBrush(); }
    void moveTo(int32_t x, int32_t y) override { target_.moveTo(x, y); }
    void lineTo(int32_t x, int32_t y) override { target_.lineTo(x, y); }
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        target_.ellipse(left, top, right, bottom);
    }
    void polyline(const zd::DevicePoint* points, int32_t count) override { target_.polyline(points, count); }
    void setTextColor(zd::ColorRef color) override { target_.setTextColor(color); }
    void setTransparentBackground() override { target_.setTransparentBackground(); }
    void textOut(int32_t x, int32_t y, const std::string& text) override { target_.textOut(x, y, text); }
    bool drawableArea(int32_t& width, int32_t& height) const override { return target_.drawableArea(width, height); }
    std::unique_ptr<zd::RowBand> rowBand(int32_t top, int32_t bottom) override {
        ++bands;
        return target_.rowBand(top, bottom);
    }

private:
    zd::QImageDevice& target_;
};

// View 0 painted on threads (1: the one-pass paint) into a black image; after the scene, one more line from
// wherever the paint left the device's position in its pen, and a frame through the context, which chooses
// its pen only if the context's differs, so the state the paint hands on is in the picture too.
QImage paintOn(const zd::MapDocument& document, zd::DrawContext& dc, int32_t threads, long& bands) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    zd::setPaintThreads(threads);
    {
        zd::QImageDevice target(&image);
        CountingBandsDevice device(target);
        zd::beginDrawing(dc, &device);
        zd::drawScene(document, 0);
        device.lineTo(kWidth / 2 + 37, kHeight / 2 - 91);
        zd::selectPen(dc, dc.currentPen, 0, 0);
        zd::drawFrame(dc, -200, -150, 200, 150);
        bands = device.bands;
    }
    zd::setPaintThreads(0);
    return image;
}

QString firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("pixel %1 %2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 0, 16)
                    .arg(b.pixel(x, y), 0, 16);
    return QString();
}

// Compares every forced thread count with the one-pass picture; false with a message at the first difference.
bool samePictures(const zd::MapDocument& document, zd::DrawContext& dc, const QString& where, long& lit,
                  QString& failure) {
    long bands = 0;
    const QImage single = paintOn(document, dc, 1, bands);
    if (bands != 0) {
        failure = where + ": the one-pass paint was drawn in bands";
        return false;
    }
    for (int y = 0; y < single.height(); ++y)
        for (int x = 0; x < single.width(); ++x) lit += single.pixel(x, y) != qRgb(0, 0, 0);
    for (const int32_t threads : kThreadCounts) {
        const QImage banded = paintOn(document, dc, threads, bands);
        if (bands < threads) {
            failure = QString("%1, %2 threads: the paint was not drawn in bands").arg(where).arg(threads);
            return false;
        }
        if (banded != single) {
            failure = QString("%1, %2 threads: %3").arg(where).arg(threads).arg(firstDifference(banded, single));
            return false;
        }
    }
    return true;
}

struct Box3 {
    zd::Vec3 low{1e300, 1e300, 1e300};
    zd::Vec3 high{-1e300, -1e300, -1e300};
    void add(zd::Vec3 p) {
        low = zd::Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = zd::Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
};

// The eye, scale and base that show the whole map from the view's direction, in the view's projection.
void frameWholeMap(zd::View& view, const zd::MapDocument& document) {
    Box3 box;
    for (const zd::Entity& entity : document.entities) {
        box.add(zd::toView(entity.origin, view));
        for (const zd::Brush& brush : entity.brushes)
            for (const zd::Vec3& v : brush.vertices) box.add(zd::toView(v, view));
    }
    const double halfU = std::max((box.high.x - box.low.x) / 2, 1.0);
    const double halfV = std::max((box.high.y - box.low.y) / 2, 1.0);
    const double room = 0.45 * std::min(kWidth, kHeight);
    zd::Vec3 eye{(box.low.x + box.high.x) / 2, (box.low.y + box.high.y) / 2, box.high.z + 64};
    view.scale = 1.0;
    view.perspectiveBase = 1.001;
    switch (view.projection) {
        case 1:
        case 2: view.scale = room / std::max(halfU, halfV) * (view.projection == 2 ? 0.8 : 1.0); break;
        case 3: eye.z = box.high.z + std::max(64.0, std::max(halfU, halfV) * 256 / room); break;
        default:
            eye.z = box.high.z + std::log(std::max(std::max(halfU, halfV) / room, 1.0)) / std::log(1.001) + 64;
            break;
    }
    view.eye = zd::toMap(eye, view);
}

// A brush, an entity, a face and a plane point selected, so the selection is drawn over the banded scene in
// the pens the scene leaves.
void selectFourThings(zd::MapDocument& document) {
    document.selection.clear();
    document.selectionCount = 0;
    const int32_t brushes = document.entities[0].brushCount;
    auto add = [&](int32_t kind, int32_t entity, int32_t brush, int32_t plane, int32_t point) {
        zd::SelectionItem item = zd::defaultSelectionItem;
        item.kind = kind;
        item.entityIndex = entity;
        item.brushIndex = brush;
        item.planeIndex = plane;
        item.pointIndex = point;
        zd::appendElement(document.selection, document.selectionCount, item);
    };
    add(zd::KindEntity, document.entityCount - 1, 0, 0, 0);
    if (brushes > 0) {
        add(zd::KindBrush, 0, brushes / 2, 0, 0);
        add(zd::KindPlane, 0, brushes / 3, 0, 0);
        add(zd::KindPoint, 0, brushes / 4, 1, 2);
    }
}

bool readMap(const QString& name, zd::MapDocument& document, QString& failure) {
    const QString path = QStringLiteral(ZD_MAPS_DIR) + "/" + name;
    if (!QFile::exists(path)) {
        failure = "real map " + path + " is not there (../shared/maps is missing)";
        return false;
    }
    const zd::FileResult read = zd::readMapFile(path.toStdString(), document);
    if (!read.ok) failure = QString::fromStdString(read.error);
    return read.ok;
}

// Reads a shared map into the document, or skips the test when ../shared/maps is absent and fails it when the
// map does not read. A macro, as QSKIP and QFAIL return from the test function itself.
#define READ_SHARED_MAP(name, document)                                                     \
    do {                                                                                    \
        QString failure_;                                                                   \
        if (!readMap(name, document, failure_)) {                                           \
            if (failure_.startsWith("real map")) QSKIP(qPrintable(failure_ + ": skipped")); \
            QFAIL(qPrintable(failure_));                                                    \
        }                                                                                   \
    } while (false)

// The pixels of the line lit in the rows [top, bottom) through rasterLineInRows, and through rasterLine on
// the whole surface.
QSet<QPoint> rowPixels(QPoint a, QPoint b, int32_t width, int32_t top, int32_t bottom, QString& stray) {
    QSet<QPoint> lit;
    zd::rasterLineInRows(a.x(), a.y(), b.x(), b.y(), width, top, bottom, [&](int32_t x, int32_t y) {
        if (x < 0 || x >= width || y < top || y >= bottom || lit.contains(QPoint(x, y)))
            stray = QString("pixel %1 %2 outside rows %3-%4 or lit twice").arg(x).arg(y).arg(top).arg(bottom);
        lit.insert(QPoint(x, y));
    });
    return lit;
}

}  // namespace

class BandedPaintTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        zd::createPens();
        zd::test::configureTestEntityBoxes();
    }
    void cleanup() {
        zd::setPaintThreads(0);
        zd::deletePens();
        zd::resetConfiguration();
    }

    void linesInRowsAreTheirPixelsOfTheWholeLine_data();
    void linesInRowsAreTheirPixelsOfTheWholeLine();
    void recordedLinesDrawnInBandsAreTheDevicesOwnPicture();
    void everyShortLineDrawnInABandLightsItsPixelsOfTheWholeLine();
    void everyMapProjectionAndDirectionPaintsTheSameOnThreads_data();
    void everyMapProjectionAndDirectionPaintsTheSameOnThreads();
    void aMissingPenCarriesOverFromTheFigureBefore();
    void aFigureWithoutAPenOfItsOwnTakesThePenOfThePartBefore();
    void picturesStayTheSameThroughEditsUndoAndRedo();
};

void BandedPaintTest::linesInRowsAreTheirPixelsOfTheWholeLine_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("shallow across every band") << QPoint(-300, -7) << QPoint(350, 61);
    QTest::newRow("the same backwards") << QPoint(350, 61) << QPoint(-300, -7);
    QTest::newRow("steep from far above to far below") << QPoint(-20, -5000) << QPoint(31, 4700);
    QTest::newRow("steep up, ends off both sides") << QPoint(47, 900) << QPoint(-3, -211);
    QTest::newRow("half-way ties on a band's edge") << QPoint(0, 0) << QPoint(40, 20);
    QTest::newRow("diagonal") << QPoint(-5, -5) << QPoint(70, 70);
    QTest::newRow("level on one row") << QPoint(-9, 13) << QPoint(52, 13);
    QTest::newRow("upright in one column") << QPoint(17, 62) << QPoint(17, -3);
    QTest::newRow("ends at the 32-bit limits") << QPoint(INT32_MIN + 1, -2147480000) << QPoint(INT32_MAX, 2147483000);
    QTest::newRow("wholly below the surface") << QPoint(3, 64) << QPoint(30, 90);
}

// A line drawn band by band, in bands of every height from one row to more than the surface, lights in each
// band only that band's rows and, over all of them, exactly the pixels of the whole line on the surface.
void BandedPaintTest::linesInRowsAreTheirPixelsOfTheWholeLine() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    constexpr int32_t width = 40;
    constexpr int32_t height = 48;
    QSet<QPoint> whole;
    zd::rasterLine(from.x(), from.y(), to.x(), to.y(), width, height,
                   [&](int32_t x, int32_t y) { whole.insert(QPoint(x, y)); });
    for (int32_t bandHeight : {1, 2, 5, 7, 16, 47, 60}) {
        QSet<QPoint> banded;
        for (int32_t top = 0; top < height; top += bandHeight) {
            QString stray;
            const QSet<QPoint> band = rowPixels(from, to, width, top, std::min(height, top + bandHeight), stray);
            QVERIFY2(stray.isEmpty(), qPrintable(stray));
            QVERIFY2(!banded.intersects(band), qPrintable(QString("bands of %1 rows overlap").arg(bandHeight)));
            banded.unite(band);
        }
        QVERIFY2(banded == whole, qPrintable(QString("bands of %1 rows: %2 pixels against %3 of the whole line")
                                                 .arg(bandHeight).arg(banded.size()).arg(whole.size())));
    }
}

// Every line whose spans lie in [-8, 8], from starts inside a band, on its first and last rows, in the surface's
// first and last columns and just beyond them, drawn through a device's band onto a black surface, lights in
// the pen's colour exactly the pixels of the band's rows that the whole line lights, and nothing else.
void BandedPaintTest::everyShortLineDrawnInABandLightsItsPixelsOfTheWholeLine() {
    constexpr int32_t width = 24;
    constexpr int32_t height = 40;
    constexpr int32_t top = 12;
    constexpr int32_t bottom = 28;
    const zd::ColorRef colour = zd::makeColorRef(200, 30, 90);
    const QPoint starts[] = {{11, 19}, {11, top}, {11, bottom - 1}, {0, 19},       {width - 1, 19},
                             {-1, 19}, {width, 19}, {3, top - 1}, {3, bottom}, {width - 1, bottom - 1}};
    QImage image(width, height, QImage::Format_RGB32);
    long litPixels = 0;
    for (const QPoint& from : starts)
        for (int32_t dx = -8; dx <= 8; ++dx)
            for (int32_t dy = -8; dy <= 8; ++dy) {
                const QPoint to = from + QPoint(dx, dy);
                QSet<QPoint> expected;
                zd::rasterLine(from.x(), from.y(), to.x(), to.y(), width, height, [&](int32_t x, int32_t y) {
                    if (y >= top && y < bottom) expected.insert(QPoint(x, y));
                });
                image.fill(qRgb(0, 0, 0));
                {
                    zd::QImageDevice device(&image);
                    std::vector<zd::BandStep> steps = {zd::band_steps::colorPen(colour)};
                    zd::band_steps::appendLine(steps, from.x(), from.y(), to.x(), to.y());
                    std::unique_ptr<zd::RowBand> band = device.rowBand(top, bottom);
                    QVERIFY(band != nullptr);
                    band->draw(steps.data(), steps.size());
                }
                QSet<QPoint> lit;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const QRgb pixel = image.pixel(x, y);
                        if (pixel == qRgb(0, 0, 0)) continue;
                        QCOMPARE(pixel, qRgb(200, 30, 90));
                        lit.insert(QPoint(x, y));
                    }
                const QString where = QString("from %1 %2 by %3 %4").arg(from.x()).arg(from.y()).arg(dx).arg(dy);
                QVERIFY2(lit == expected, qPrintable(where + QString(": %1 pixels lit against %2 of the whole line")
                                                                 .arg(lit.size()).arg(expected.size())));
                litPixels += lit.size();
            }
    QVERIFY(litPixels > 1000);
}

// Lines and pens drawn straight on a device, and the same recorded into bands and drawn band by band through
// the device's row bands: the pictures are the same for bands of every height. The lines are a few hundred
// short ones scattered over the surface (most wholly inside a band, some across a band's edge or a side),
// long ones across every band, and ones with ends far beyond 16 bits; one colour is drawn under the null pen.
void BandedPaintTest::recordedLinesDrawnInBandsAreTheDevicesOwnPicture() {
    constexpr int32_t width = 64;
    constexpr int32_t height = 48;
    struct Line {
        QPoint from, to;
    };
    std::vector<Line> lines = {
        {QPoint(-70000, 20), QPoint(70000, 21)},   {QPoint(30, -40000), QPoint(33, 40000)},
        {QPoint(INT32_MIN + 1, -5), QPoint(INT32_MAX, 50)}, {QPoint(-32768, 0), QPoint(63, 47)},
        {QPoint(0, 0), QPoint(63, 47)},             {QPoint(63, 0), QPoint(0, 47)},
    };
    uint32_t seed = 12345;
    auto next = [&](int32_t low, int32_t high) {
        seed = seed * 1103515245u + 12345u;
        return low + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(high - low + 1));
    };
    for (int i = 0; i < 400; ++i) {
        const QPoint from(next(-3, width + 2), next(-3, height + 2));
        lines.push_back({from, from + QPoint(next(-9, 9), next(-9, 9))});
    }
    const zd::ColorRef colours[] = {zd::makeColorRef(255, 0, 0), zd::makeColorRef(0, 200, 40),
                                    zd::makeColorRef(10, 20, 250)};
    auto drawAll = [&](zd::DrawingDevice& device) {
        device.moveTo(5, 5);
        device.lineTo(40, 30);  // in the pen the device starts with
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i % 50 == 0) device.selectColorPen(colours[(i / 50) % 3]);
            if (i % 50 == 25) device.selectStockPen(i % 100 == 25 ? zd::StockPen::Null : zd::StockPen::White);
            device.moveTo(lines[i].from.x(), lines[i].from.y());
            device.lineTo(lines[i].to.x(), lines[i].to.y());
        }
    };
    QImage whole(width, height, QImage::Format_RGB32);
    whole.fill(qRgb(0, 0, 0));
    {
        zd::QImageDevice device(&whole);
        device.selectColorPen(zd::makeColorRef(90, 90, 90));
        drawAll(device);
    }
    long lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) lit += whole.pixel(x, y) != qRgb(0, 0, 0);
    QVERIFY(lit > 500);

    for (int32_t bandHeight : {1, 5, 16, 47, 48}) {
        const int32_t bandCount = (height + bandHeight - 1) / bandHeight;
        zd::BandRecorder recorder;
        recorder.start(width, height, bandHeight, bandCount);
        drawAll(recorder);
        QVERIFY(recorder.replayable());
        QImage banded(width, height, QImage::Format_RGB32);
        banded.fill(qRgb(0, 0, 0));
        zd::QImageDevice device(&banded);
        device.selectColorPen(zd::makeColorRef(90, 90, 90));
        for (int32_t b = 0; b < bandCount; ++b) {
            const std::unique_ptr<zd::RowBand> band =
                device.rowBand(b * bandHeight, std::min(height, (b + 1) * bandHeight));
            QVERIFY(band != nullptr);
            band->draw(recorder.band(b).data(), recorder.band(b).size());
        }
        device.end();
        QVERIFY2(banded == whole, qPrintable(QString("bands of %1 rows: %2")
                                                 .arg(bandHeight)
                                                 .arg(firstDifference(banded, whole))));
    }
}

void BandedPaintTest::everyMapProjectionAndDirectionPaintsTheSameOnThreads_data() {
    QTest::addColumn<QString>("map");
    for (const char* name : {"q1_cube.map", "E1M1-edited-ents.map", "retrojam1_ericw.map", "e3m4.map",
                             "q2_detail_leak_test.map", "q2_liquids.map"})
        QTest::newRow(name) << QString(name);
}

// Each shared map, the whole of it framed from each of the six directions and seen from the start position,
// in each of the four projections, with four things selected: the picture drawn on two, three and seven threads
// is the one-pass picture, pixel for pixel, and so is what the caller draws after it.
void BandedPaintTest::everyMapProjectionAndDirectionPaintsTheSameOnThreads() {
    QFETCH(QString, map);
    zd::MapDocument document;
    READ_SHARED_MAP(map, document);
    QString failure;
    selectFourThings(document);
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, kWidth / 2, kHeight / 2);
    zd::View& view = document.views[0];
    view.drawContext = &dc;

    long lit = 0;
    for (const bool whole : {true, false})
        for (int32_t projection = 1; projection <= 4; ++projection)
            for (int32_t orientation = 1; orientation <= 6; ++orientation) {
                view.projection = projection;
                view.orientation = orientation;
                if (whole) {
                    frameWholeMap(view, document);
                } else {
                    view.eye = zd::Vec3{0, 0, 384};
                    view.scale = 1.0;
                    view.perspectiveBase = 1.001;
                }
                const QString where = QString("%1, projection %2, orientation %3")
                                          .arg(whole ? "whole map" : "start view")
                                          .arg(projection)
                                          .arg(orientation);
                QVERIFY2(samePictures(document, dc, where, lit, failure), qPrintable(failure));
            }
    QVERIFY2(lit > 0, "no picture showed anything");
}

// With only the blue pen left in the table, each brush's edges are drawn in whatever pen the figures before
// them chose last (the device is not asked for a pen the table does not hold), the blue of the cross before
// them: so a part of a banded paint that begins with a brush has to draw its edges in the last pen of the
// part before it. With no pen at all, everything is drawn in the white pen the paint starts with.
void BandedPaintTest::aMissingPenCarriesOverFromTheFigureBefore() {
    zd::MapDocument document;
    READ_SHARED_MAP("E1M1-edited-ents.map", document);
    QString failure;
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, kWidth / 2, kHeight / 2);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    long lit = 0;
    for (int32_t projection = 1; projection <= 4; ++projection)
        for (int32_t orientation : {1, 3}) {
            view.projection = projection;
            view.orientation = orientation;
            frameWholeMap(view, document);
            const QString where = QString("projection %1, orientation %2").arg(projection).arg(orientation);
            zd::deletePens();
            QVERIFY2(samePictures(document, dc, where + ", no pens", lit, failure), qPrintable(failure));
            zd::penTable.entries[zd::PenBlue].hasPen = 1;
            QVERIFY2(samePictures(document, dc, where + ", the blue pen alone", lit, failure), qPrintable(failure));
        }
    QVERIFY(lit > 0);
}

// A cube of 64 units from (x, y, 0), its faces in the classic form.
std::string cubeText(int x, int y) {
    const std::string x0 = std::to_string(x), x1 = std::to_string(x + 64);
    const std::string y0 = std::to_string(y), y1 = std::to_string(y + 64);
    auto face = [](const std::string& a, const std::string& b, const std::string& c) {
        return "( " + a + " ) ( " + b + " ) ( " + c + " ) a 0 0 0 1 1\n";
    };
    return "{\n" + face(x0 + " " + y0 + " 0", x0 + " " + y1 + " 0", x0 + " " + y0 + " 64") +
           face(x1 + " " + y0 + " 0", x1 + " " + y0 + " 64", x1 + " " + y1 + " 0") +
           face(x0 + " " + y0 + " 0", x0 + " " + y0 + " 64", x1 + " " + y0 + " 0") +
           face(x0 + " " + y1 + " 0", x1 + " " + y1 + " 0", x0 + " " + y1 + " 64") +
           face(x0 + " " + y0 + " 0", x1 + " " + y0 + " 0", x0 + " " + y1 + " 0") +
           face(x0 + " " + y0 + " 64", x0 + " " + y1 + " 64", x1 + " " + y0 + " 64") + "}\n";
}

// Ten brush entities, each frame far above its one cube in the picture: with only the teal pen of their class
// and the blue of the corner crosses in the table, each cube's edges are drawn in the teal its entity's frame
// chose, while the rows of the cubes last saw the blue of the cross before. On seven threads every figure is a
// part of its own, so each cube's part must start in the pen the part before it ended with, not in the pen its
// rows last drew in.
void BandedPaintTest::aFigureWithoutAPenOfItsOwnTakesThePenOfThePartBefore() {
    std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
    for (int k = 0; k < 10; ++k)
        text += "{\n\"classname\" \"func_wall\"\n\"origin\" \"" + std::to_string(k * 96 + 32) + " 400 0\"\n" +
                cubeText(k * 96, 0) + "}\n";
    zd::MapDocument document = zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
    QCOMPARE(document.entityCount, 11);
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, kWidth / 2, kHeight / 2);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.projection = 1;
    view.orientation = 3;
    view.scale = 0.5;
    view.eye = zd::Vec3{480, 232, 256};
    zd::deletePens();
    zd::penTable.entries[zd::PenBlue].hasPen = 1;
    zd::penTable.entries[zd::PenTeal].hasPen = 1;
    long lit = 0;
    QString failure;
    QVERIFY2(samePictures(document, dc, "teal and blue", lit, failure), qPrintable(failure));
    // The left side of the first cube, at device x 80 between rows 340 and 356, is teal in the one-pass
    // picture, and so is that of the last.
    long bands = 0;
    const QImage single = paintOn(document, dc, 1, bands);
    QCOMPARE(single.pixel(80, 348), qRgb(0, 0x80, 0x80));
    QCOMPARE(single.pixel(80 + 9 * 48, 348), qRgb(0, 0x80, 0x80));
}

// A real map edited as the editor edits it, each change a step of the history, then undone and redone: after
// every step the banded pictures of the whole map, in perspective and orthographic, are the one-pass ones.
void BandedPaintTest::picturesStayTheSameThroughEditsUndoAndRedo() {
    zd::MapDocument document;
    READ_SHARED_MAP("retrojam1_ericw.map", document);
    QString failure;
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, kWidth / 2, kHeight / 2);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    zd::UndoHistory history;
    zd::resetHistory(history, document);

    const int32_t brush = document.entities[0].brushCount / 3;
    int32_t pointEntity = 1;
    while (pointEntity < document.entityCount && document.entities[pointEntity].brushCount > 0) ++pointEntity;
    QVERIFY(pointEntity < document.entityCount);
    const zd::Vec3 start = document.entities[0].brushes[static_cast<size_t>(brush)].mins;

    long lit = 0;
    auto compare = [&](const QString& what) {
        for (int32_t projection : {3, 1}) {
            view.projection = projection;
            view.orientation = 3;
            frameWholeMap(view, document);
            if (!samePictures(document, dc, what + QString(", projection %1").arg(projection), lit, failure))
                return false;
        }
        return true;
    };
    QVERIFY2(compare("as read"), qPrintable(failure));
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Step> steps = {
        {"a brush moved", [&] { zd::moveBrushTo(document, 0, brush, start.x + 200, start.y - 96, start.z); }},
        {"an entity moved", [&] { zd::setEntityOrigin(document, pointEntity, start.x, start.y, start.z + 40); }},
        {"a brush selected and deleted",
         [&] {
             zd::selectOnly(document, zd::KindBrush, 0, brush + 1, 0);
             zd::deleteSelected(document);
         }},
        {"a face dragged",
         [&] {
             zd::Brush& dragged = document.entities[0].brushes[static_cast<size_t>(brush)];
             const zd::Plane& plane = dragged.planes[0];
             zd::setDragAnchor(dragged, 0, plane.points[0]);
             zd::movePlaneTo(document, 0, brush, 0, plane.points[0].x - 32, plane.points[0].y + 48, plane.points[0].z);
         }},
    };
    for (const Step& step : steps) {
        zd::beginCommand(history, document);
        step.apply();
        QVERIFY2(zd::endCommand(history, document), step.name);
        QVERIFY2(compare(step.name), qPrintable(failure));
    }
    for (size_t n = steps.size(); n-- > 0;) {
        QVERIFY(zd::undoStep(history, document));
        QVERIFY2(compare(QString("undo of ") + steps[n].name), qPrintable(failure));
    }
    for (const Step& step : steps) {
        QVERIFY(zd::redoStep(history, document));
        QVERIFY2(compare(QString("redo of ") + step.name), qPrintable(failure));
    }
    QVERIFY(lit > 0);
}

QTEST_MAIN(BandedPaintTest)
#include "banded_paint_test.moc"
