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

#include "document/map_reader.h"
#include "document/numeric.h"
#include "document/record_ops.h"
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
    void linesInEveryDirection();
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
}

namespace {

// Draws one line on a black 40 x 40 image and describes the first way it falls short of a one-pixel line that
// lights its start but not its end: each major-axis step from the start up to, not including, the end lights
// exactly one pixel; the minor coordinate starts at the start's, moves toward the end's by at most one pixel a
// step, never back, never leaves the span between the two and ends next to the end; nothing else is lit.
// Between the ends Qt's own pixel choice is kept, which can sit a little more than a pixel off the ideal line.
// Empty when the line is right.
QString lineFault(QPoint from, QPoint to) {
    QImage image = blackImage(40, 40);
    {
        zd::QImageDevice device(&image);
        if (!device.isActive()) return "the painter did not open";
        device.selectColorPen(zd::makeColorRef(255, 0, 0));
        device.moveTo(from.x(), from.y());
        device.lineTo(to.x(), to.y());
    }
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (litCount(image) != steps) return QString("%1 pixels lit for %2 steps").arg(litCount(image)).arg(steps);
    if (image.pixel(to) != kBlack) return "the end is lit";
    if (steps == 0) return {};
    if (image.pixel(from) != kRed) return "the start is dark";
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int minorStart = xMajor ? from.y() : from.x();
    const int minorEnd = xMajor ? to.y() : to.x();
    const int minorDelta = minorEnd - minorStart;
    const int towardEnd = minorDelta > 0 ? 1 : -1;
    int previous = minorStart;
    for (int k = 0; k < steps; ++k) {
        const int major = xMajor ? from.x() + (dx > 0 ? k : -k) : from.y() + (dy > 0 ? k : -k);
        int found = 0;
        int minorLit = 0;
        for (int minor = 0; minor < 40; ++minor) {
            const QPoint pixel = xMajor ? QPoint(major, minor) : QPoint(minor, major);
            if (image.pixel(pixel) == kBlack) continue;
            if (image.pixel(pixel) != kRed) return "a pixel in another colour";
            minorLit = minor;
            ++found;
        }
        if (found != 1) return QString("step %1 lit %2 pixels").arg(k).arg(found);
        const int move = (minorLit - previous) * towardEnd;
        if (move < 0 || move > 1 || (minorDelta == 0 && move != 0))
            return QString("step %1 jumps from %2 to %3").arg(k).arg(previous).arg(minorLit);
        if (minorLit < std::min(minorStart, minorEnd) || minorLit > std::max(minorStart, minorEnd))
            return QString("step %1 leaves the span at %2").arg(k).arg(minorLit);
        const double ideal = minorStart + static_cast<double>(minorDelta) * k / steps;
        if (std::abs(minorLit - ideal) >= 1.5) return QString("step %1 lit at %2").arg(k).arg(minorLit);
        previous = minorLit;
    }
    if (std::abs(previous - minorEnd) > 1) return "the last pixel does not touch the end";
    return {};
}

}  // namespace

void QImageDeviceTest::linesLightTheirStartButNotTheirEnd() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QCOMPARE(lineFault(from, to), QString());
}

// Every direction, both ways: from the centre to each point 13 pixels out on a square ring, and back.
void QImageDeviceTest::linesInEveryDirection() {
    const QPoint centre(20, 20);
    for (int i = -13; i <= 13; ++i) {
        for (const QPoint ring : {QPoint(i, -13), QPoint(i, 13), QPoint(-13, i), QPoint(13, i)}) {
            const QPoint end = centre + ring;
            const QString out = lineFault(centre, end);
            QVERIFY2(out.isEmpty(), qPrintable(QString("to %1, %2: ").arg(end.x()).arg(end.y()) + out));
            const QString back = lineFault(end, centre);
            QVERIFY2(back.isEmpty(), qPrintable(QString("from %1, %2: ").arg(end.x()).arg(end.y()) + back));
        }
    }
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
        for (const zd::Edge& e : brush.edges) {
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
