#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "platform/qt/qimage_device.h"
#include "view/pens.h"
#include "view/scene_render.h"

// Counts the allocations of the whole program while a test asks for it.
namespace {
bool countingAllocations = false;
long allocationCount = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (countingAllocations) ++allocationCount;
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

QImage blackImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBlack);
    return image;
}

int litCount(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kBlack) ++count;
    return count;
}

}  // namespace

class QImageDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { zd::createPens(); }
    void cleanup() { zd::deletePens(); }

    void linesLightTheirStartButNotTheirEnd_data();
    void linesLightTheirStartButNotTheirEnd();
    void tiesGoToTheLargerCoordinate();
    void linesInEveryDirection();
    void linesClippedByTheSurfaceKeepTheirPixels_data();
    void linesClippedByTheSurfaceKeepTheirPixels();
    void otherImageFormatsGetTheSamePixels();
    void circleStaysInsideItsBox();
    void frameLightsExactlyItsOutline();
    void pensChangeColourAndTheNullPenDrawsNothing();
    void aColourSeenBeforeIsSelectedWithoutAllocating();
    void farOffFiguresAreClippedNotWrapped();
    void embossedTextUsesItsThreeColours();
    void realMapShowsSelectionOnBlack();
};

void QImageDeviceTest::linesLightTheirStartButNotTheirEnd_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("right") << QPoint(5, 10) << QPoint(25, 10);
    QTest::newRow("left") << QPoint(25, 10) << QPoint(5, 10);
    QTest::newRow("down") << QPoint(10, 3) << QPoint(10, 30);
    QTest::newRow("up") << QPoint(10, 30) << QPoint(10, 3);
    QTest::newRow("diagonal down-right") << QPoint(2, 2) << QPoint(20, 20);
    QTest::newRow("diagonal up-left") << QPoint(20, 20) << QPoint(2, 2);
    QTest::newRow("diagonal up-right") << QPoint(2, 30) << QPoint(20, 12);
    QTest::newRow("diagonal down-left") << QPoint(30, 5) << QPoint(12, 23);
    QTest::newRow("shallow") << QPoint(3, 5) << QPoint(33, 16);
    QTest::newRow("shallow backwards") << QPoint(33, 16) << QPoint(3, 5);
    QTest::newRow("steep up") << QPoint(30, 36) << QPoint(24, 4);
    QTest::newRow("one step") << QPoint(10, 10) << QPoint(11, 10);
    QTest::newRow("no length") << QPoint(10, 10) << QPoint(10, 10);
    QTest::newRow("ties shallow") << QPoint(1, 1) << QPoint(7, 4);
    QTest::newRow("ties steep backwards") << QPoint(9, 21) << QPoint(6, 3);
}

namespace {

QImage lineImage(QPoint from, QPoint to, int width = 40, int height = 40) {
    QImage image = blackImage(width, height);
    zd::QImageDevice device(&image);
    device.selectColorPen(zd::makeColorRef(255, 0, 0));
    device.moveTo(from.x(), from.y());
    device.lineTo(to.x(), to.y());
    return image;
}

// The pixels a line must light, worked out in exact rational arithmetic: along the major axis (x when |dx| >=
// |dy|) every coordinate from the start's up to, not including, the end's, at the minor coordinate nearest to
// the exact line there, a tie going to the larger coordinate.
QSet<QPoint> expectedLine(QPoint from, QPoint to) {
    const long dx = to.x() - from.x();
    const long dy = to.y() - from.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const long steps = std::max(std::abs(dx), std::abs(dy));
    QSet<QPoint> pixels;
    for (long k = 0; k < steps; ++k) {
        const long major = (xMajor ? from.x() : from.y()) + (xMajor ? (dx > 0 ? k : -k) : (dy > 0 ? k : -k));
        const long minorStart = xMajor ? from.y() : from.x();
        const long minorEnd = xMajor ? to.y() : to.x();
        // The exact line is at minorStart + (minorEnd - minorStart) * k / steps; compare steps times distances.
        const long exactTimesSteps = minorStart * steps + (minorEnd - minorStart) * k;
        long minor = 0;
        long best = -1;
        for (long n = std::min(minorStart, minorEnd); n <= std::max(minorStart, minorEnd); ++n) {
            const long distance = std::abs(n * steps - exactTimesSteps);
            if (best < 0 || distance <= best) {
                best = distance;
                minor = n;
            }
        }
        pixels.insert(xMajor ? QPoint(int(major), int(minor)) : QPoint(int(minor), int(major)));
    }
    return pixels;
}

// Describes how the image differs from exactly the expected red pixels on black; empty when it does not.
QString pixelFault(const QImage& image, const QSet<QPoint>& expected) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool wanted = expected.contains(QPoint(x, y));
            const QRgb pixel = image.pixel(x, y);
            if (wanted && pixel != kRed) return QString("%1, %2 is dark").arg(x).arg(y);
            if (!wanted && pixel != kBlack) return QString("%1, %2 is lit").arg(x).arg(y);
        }
    return {};
}

}  // namespace

void QImageDeviceTest::linesLightTheirStartButNotTheirEnd() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    const QImage image = lineImage(from, to);
    QCOMPARE(pixelFault(image, expectedLine(from, to)), QString());
    QCOMPARE(image.pixel(to), kBlack);
    if (from != to) QCOMPARE(image.pixel(from), kRed);
}

// Ties are where the exact line passes half way between two pixels: they go to the larger coordinate, right
// or down, whichever way the line is given.
void QImageDeviceTest::tiesGoToTheLargerCoordinate() {
    const QList<QPoint> forward = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 1), QPoint(3, 1)};
    QCOMPARE(pixelFault(lineImage(QPoint(0, 0), QPoint(4, 1)), QSet<QPoint>(forward.begin(), forward.end())),
             QString());
    // Backwards the end (0, 0) stays dark and the start (4, 1) is lit; x = 2 is still the tie, still at y = 1.
    const QList<QPoint> backward = {QPoint(4, 1), QPoint(3, 1), QPoint(2, 1), QPoint(1, 0)};
    QCOMPARE(pixelFault(lineImage(QPoint(4, 1), QPoint(0, 0)), QSet<QPoint>(backward.begin(), backward.end())),
             QString());
    // A steep one: the tie at y = 2 goes to x = 6.
    const QList<QPoint> steep = {QPoint(5, 0), QPoint(5, 1), QPoint(6, 2), QPoint(6, 3)};
    QCOMPARE(pixelFault(lineImage(QPoint(5, 0), QPoint(6, 4)), QSet<QPoint>(steep.begin(), steep.end())),
             QString());
}

// Every direction, both ways: from the centre to each point 13 pixels out on a square ring and back, and
// between ring points of different slopes. Each line lights its exact pixels, and a line and its reverse light
// the same pixels between their ends.
void QImageDeviceTest::linesInEveryDirection() {
    const QPoint centre(20, 20);
    QList<QPoint> ring;
    for (int i = -13; i <= 13; ++i)
        for (const QPoint offset : {QPoint(i, -13), QPoint(i, 13), QPoint(-13, i), QPoint(13, i)})
            ring.append(centre + offset);
    auto check = [](QPoint from, QPoint to) {
        const QImage there = lineImage(from, to);
        const QString where = QString("%1, %2 to %3, %4: ").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
        const QString fault = pixelFault(there, expectedLine(from, to));
        QVERIFY2(fault.isEmpty(), qPrintable(where + fault));
        QImage back = lineImage(to, from);
        QCOMPARE(back.pixel(to), kRed);
        QCOMPARE(back.pixel(from), kBlack);
        back.setPixel(to, kBlack);
        back.setPixel(from, kRed);
        QVERIFY2(back == there, qPrintable(where + "the reverse lights other pixels between the ends"));
    };
    for (const QPoint end : ring) check(centre, end);
    for (int i = 0; i < ring.size(); i += 5)
        for (int j = 3; j < ring.size(); j += 7)
            if (ring[i] != ring[j]) check(ring[i], ring[j]);
}

// Lines whose ends lie far off the surface light exactly the pixels the whole line would light on it.
void QImageDeviceTest::linesClippedByTheSurfaceKeepTheirPixels_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("shallow across") << QPoint(-300, -7) << QPoint(350, 61);
    QTest::newRow("shallow across backwards") << QPoint(350, 61) << QPoint(-300, -7);
    QTest::newRow("steep through a corner") << QPoint(-20, -500) << QPoint(31, 470);
    QTest::newRow("steep up from below") << QPoint(47, 900) << QPoint(-3, -211);
    QTest::newRow("entering at the right edge") << QPoint(39, 12) << QPoint(90, 36);
    QTest::newRow("ending just past the bottom") << QPoint(3, 2) << QPoint(23, 40);
    QTest::newRow("passing a corner outside") << QPoint(30, -20) << QPoint(60, 10);
    QTest::newRow("wholly left") << QPoint(-50, 5) << QPoint(-1, 30);
}

void QImageDeviceTest::linesClippedByTheSurfaceKeepTheirPixels() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QSet<QPoint> onSurface;
    for (const QPoint p : expectedLine(from, to))
        if (p.x() >= 0 && p.x() < 40 && p.y() >= 0 && p.y() < 40) onSurface.insert(p);
    QCOMPARE(pixelFault(lineImage(from, to), onSurface), QString());
}

// An image in a format other than the windows' 32-bit one gets the same pixels, drawn one by one.
void QImageDeviceTest::otherImageFormatsGetTheSamePixels() {
    QImage image(40, 40, QImage::Format_RGB16);
    image.fill(Qt::black);
    {
        zd::QImageDevice device(&image);
        device.selectColorPen(zd::makeColorRef(255, 0, 0));
        device.moveTo(33, 16);
        device.lineTo(3, 5);
    }
    QCOMPARE(pixelFault(image.convertToFormat(QImage::Format_RGB32), expectedLine(QPoint(33, 16), QPoint(3, 5))),
             QString());
}

void QImageDeviceTest::circleStaysInsideItsBox() {
    QImage image = blackImage(64, 48);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 32, 24);
    {
        zd::QImageDevice device(&image);
        zd::beginDrawing(dc, &device);
        zd::selectPen(dc, zd::PenBlue, 0, 0);
        zd::drawCircle(dc, 0, 0, 5);  // the box (27, 19)-(37, 29)
    }
    int left = 64, right = -1, top = 48, bottom = -1;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (image.pixel(x, y) == kBlack) continue;
            QCOMPARE(image.pixel(x, y), kBlue);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // The box is symmetric about (31.5, 23.5), and so is the circle.
            QCOMPARE(image.pixel(63 - x, y), kBlue);
            QCOMPARE(image.pixel(x, 47 - y), kBlue);
        }
    }
    QCOMPARE(left, 27);
    QCOMPARE(right, 36);
    QCOMPARE(top, 19);
    QCOMPARE(bottom, 28);
    QCOMPARE(image.pixel(32, 24), kBlack);  // an outline, not a disc
    QCOMPARE(image.pixel(31, 23), kBlack);
}

void QImageDeviceTest::frameLightsExactlyItsOutline() {
    QImage image = blackImage(64, 48);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 32, 24);
    {
        zd::QImageDevice device(&image);
        zd::beginDrawing(dc, &device);
        zd::selectPen(dc, zd::PenRed, 0, 0);
        zd::drawFrame(dc, -5, -5, 5, 5);  // device corners (27, 29) and (37, 19)
    }
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 27 && x <= 37 && y >= 19 && y <= 29;
            const bool onOutline = inside && (x == 27 || x == 37 || y == 19 || y == 29);
            QCOMPARE(image.pixel(x, y), onOutline ? kRed : kBlack);
        }
    }
}

void QImageDeviceTest::pensChangeColourAndTheNullPenDrawsNothing() {
    QImage image = blackImage(32, 32);
    zd::DrawContext dc;
    {
        zd::QImageDevice device(&image);
        zd::beginDrawing(dc, &device);
        zd::drawLine(dc, 1, -1, 10, -1);  // the stock white pen of beginDrawing
        zd::selectPen(dc, 0, -5000, -5000);
        zd::drawLine(dc, 1, -3, 10, -3);
        device.selectStockPen(zd::StockPen::Null);
        zd::drawLine(dc, 1, -5, 10, -5);
        zd::drawCircle(dc, 20, -20, 4);
        zd::selectPen(dc, zd::PenGreen, 0, 0);
        zd::drawLine(dc, 1, -7, 10, -7);
    }
    QCOMPARE(image.pixel(5, 1), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(5, 3), qRgb(42, 42, 42));
    for (int x = 0; x < 32; ++x) QCOMPARE(image.pixel(x, 5), kBlack);
    QCOMPARE(image.pixel(16, 20), kBlack);
    QCOMPARE(image.pixel(5, 7), qRgb(0, 255, 0));
    QCOMPARE(litCount(image), 27);
}

// Depth cueing changes the pen on many lines of every paint; a colour already used must not cost a new pen.
void QImageDeviceTest::aColourSeenBeforeIsSelectedWithoutAllocating() {
    QImage image = blackImage(32, 32);
    const zd::ColorRef grey = zd::makeColorRef(99, 99, 99);
    const zd::ColorRef red = zd::makeColorRef(255, 0, 0);
    {
        zd::QImageDevice device(&image);
        device.selectColorPen(grey);
        device.selectColorPen(red);
        device.moveTo(0, 0);
        device.lineTo(1, 0);
        allocationCount = 0;
        countingAllocations = true;
        for (int i = 0; i < 100; ++i) {
            device.selectColorPen(grey);
            device.moveTo(0, 2);
            device.lineTo(10, 2);
            device.selectColorPen(red);
            device.moveTo(0, 4);
            device.lineTo(10, 4);
        }
        countingAllocations = false;
    }
    QCOMPARE(allocationCount, 0L);
    QCOMPARE(image.pixel(5, 2), qRgb(99, 99, 99));
    QCOMPARE(image.pixel(5, 4), kRed);
}

void QImageDeviceTest::farOffFiguresAreClippedNotWrapped() {
    QImage image = blackImage(40, 30);
    {
        zd::QImageDevice device(&image);
        device.selectColorPen(zd::makeColorRef(255, 0, 0));
        device.moveTo(-2000000000, 10);
        device.lineTo(2000000000, 10);
        device.ellipse(-2000000000, -2000000000, 2000000000, 2000000000);  // its outline lies far off
        device.ellipse(5000, 5000, 5010, 5010);
        const int32_t big = std::numeric_limits<int32_t>::max();
        const zd::DevicePoint frame[] = {{5, -big}, {5, big}};
        device.polyline(frame, 2);
    }
    for (int x = 0; x < 40; ++x) QCOMPARE(image.pixel(x, 10), kRed);
    for (int y = 0; y < 30; ++y) QCOMPARE(image.pixel(5, y), kRed);
    QCOMPARE(litCount(image), 40 + 30 - 1);
}

void QImageDeviceTest::embossedTextUsesItsThreeColours() {
    if (QFontDatabase::families().isEmpty()) QSKIP("no font is installed for the offscreen platform: skipped");
    QImage image = blackImage(160, 40);
    zd::DrawContext dc;
    {
        zd::QImageDevice device(&image);
        zd::beginDrawing(dc, &device);
        zd::selectPen(dc, zd::PenRed, 0, 0);
        zd::drawEmbossedText(dc, 10, -10, "Entity 12");
    }
    QSet<QRgb> colours;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
            if (image.pixel(x, y) != kBlack) colours.insert(image.pixel(x, y));
    QCOMPARE(colours, (QSet<QRgb>{qRgb(255, 255, 255), qRgb(128, 128, 128), kRed}));
    for (int x = 0; x < 160; ++x) QCOMPARE(image.pixel(x, 0), kBlack);  // the text hangs below its top
}

// E1M1 seen straight down, orthographically, with the eye over the map's east edge, so the right half of the
// picture shows nothing but the background; the selected brush is one of the east-most.
void QImageDeviceTest::realMapShowsSelectionOnBlack() {
    const QString path = QStringLiteral(ZD_MAPS_DIR) + "/E1M1-edited-ents.map";
    if (!QFile::exists(path)) QSKIP(qPrintable("real map " + path + " is not there (../shared/maps is missing): skipped"));
    zd::MapDocument document;
    const zd::FileResult read = zd::readMapFile(path.toStdString(), document);
    QVERIFY2(read.ok, read.error.c_str());

    double maxX = -1e9, maxZ = -1e9;
    for (const zd::Entity& entity : document.entities) {
        maxX = std::max(maxX, entity.origin.x);
        maxZ = std::max(maxZ, entity.origin.z);
        for (const zd::Brush& brush : entity.brushes)
            for (const zd::Vec3& v : brush.vertices) {
                maxX = std::max(maxX, v.x);
                maxZ = std::max(maxZ, v.z);
            }
    }

    // The east-most world brush that has a straight east-west edge of whole coordinates.
    int32_t chosen = -1;
    double chosenEast = -1e9;
    zd::Edge edge;
    const zd::Entity& world = document.entities[0];
    for (int32_t b = 0; b < world.brushCount; ++b) {
        const zd::Brush& brush = world.brushes[b];
        double east = -1e9, north = -1e9;
        for (const zd::Vec3& v : brush.vertices) {
            east = std::max(east, v.x);
            north = std::max(north, v.y);
        }
        if (east <= chosenEast || brush.mins.x < maxX - 300 || north - brush.mins.y > 400) continue;
        for (const zd::BrushEdge& ends : brush.edges) {
            zd::Edge e;
            if (!zd::edgePoints(brush, ends, e.start, e.end)) continue;
            if (e.start.y == e.end.y && std::abs(e.end.x - e.start.x) >= 8 && e.start.x == std::floor(e.start.x) &&
                e.end.x == std::floor(e.end.x) && e.start.y == std::floor(e.start.y)) {
                chosen = b;
                chosenEast = east;
                edge = e;
                break;
            }
        }
    }
    QVERIFY2(chosen >= 0, "no brush of E1M1 near its east edge has a straight east-west edge");

    const double eyeX = std::ceil(maxX);
    double north = -1e9;
    for (const zd::Vec3& v : world.brushes[chosen].vertices) north = std::max(north, v.y);
    const double eyeY = std::floor((world.brushes[chosen].mins.y + north) / 2);
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 320, 240);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.projection = 1;
    view.orientation = 3;
    view.scale = 1.0;
    view.eye = {eyeX, eyeY, std::ceil(maxZ) + 64};
    auto column = [&](double x) { return 320 + zd::truncToInt32(x - eyeX); };
    auto row = [&](double y) { return 240 - zd::truncToInt32(y - eyeY); };

    QImage image = blackImage(640, 480);
    auto paint = [&](zd::SelectionItem item) {
        document.selection = {item};
        document.selectionCount = 1;
        image.fill(kBlack);
        zd::QImageDevice device(&image);
        zd::beginDrawing(dc, &device);
        zd::drawScene(document, 0);
    };
    zd::SelectionItem item = zd::defaultSelectionItem;
    item.entityIndex = 0;
    item.brushIndex = chosen;

    item.kind = zd::KindBrush;
    paint(item);
    const int midX = column((edge.start.x + edge.end.x) / 2);
    QCOMPARE(image.pixel(midX, row(edge.start.y)), kRed);
    int lit = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (image.pixel(x, y) == kBlack) continue;
            ++lit;
            // Squares and crosses reach 8 units beyond the map's east edge, nothing further.
            QVERIFY2(x <= 330, qPrintable(QString("lit pixel at %1, %2").arg(x).arg(y)));
        }
    }
    QVERIFY(lit > 1000);

    // With one of its faces selected the brush is drawn again after everything else, its cross in blue; the
    // lower-left arm ends outside the brush, where neither the face outline nor its point circles reach.
    item.kind = zd::KindPlane;
    item.planeIndex = 0;
    paint(item);
    const zd::Vec3 mins = world.brushes[chosen].mins;
    QCOMPARE(image.pixel(column(mins.x) - 7, row(mins.y) + 7), kBlue);
    QCOMPARE(image.pixel(column(mins.x) + 7, row(mins.y) + 7), kBlue);
}

QTEST_MAIN(QImageDeviceTest)
#include "qimage_device_test.moc"
