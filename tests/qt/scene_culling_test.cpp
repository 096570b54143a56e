#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "document/record_ops.h"
#include "editing/clipboard_edits.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "geometry/entity_refresh.h"
#include "geometry/moves.h"
#include "loading/map_loader.h"
#include "platform/qt/qimage_device.h"
#include "test_entity_boxes.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/scene_render.h"

namespace {

// Hands every call on to a QImage device and counts the lines; unbounded, it reports no drawable area, so the
// scene leaves nothing out for it.
class ForwardingDevice final : public zd::DrawingDevice {
public:
    ForwardingDevice(zd::QImageDevice& target, bool bounded) : target_(target), bounded_(bounded) {}
    long lines = 0;
    long polylines = 0;  // entity frames

    void selectColorPen(zd::ColorRef color) override { target_.selectColorPen(color); }
    void selectStockPen(zd::StockPen pen) override { target_.selectStockPen(pen); }
    void selectHollowBrush() override { target_.selectHollowBrush(); }
    void moveTo(int32_t x, int32_t y) override { target_.moveTo(x, y); }
    void lineTo(int32_t x, int32_t y) override {
        ++lines;
        target_.lineTo(x, y);
    }
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        target_.ellipse(left, top, right, bottom);
    }
    void polyline(const zd::DevicePoint* points, int32_t count) override {
        ++polylines;
        target_.polyline(points, count);
    }
    void setTextColor(zd::ColorRef color) override { target_.setTextColor(color); }
    void setTransparentBackground() override { target_.setTransparentBackground(); }
    void textOut(int32_t x, int32_t y, const std::string& text) override { target_.textOut(x, y, text); }
    bool drawableArea(int32_t& width, int32_t& height) const override {
        return bounded_ && target_.drawableArea(width, height);
    }

private:
    zd::QImageDevice& target_;
    bool bounded_;
};

// View 0 of the document painted into a 640 x 480 image through dc, bounded or not; the lines and the frames
// handed to the device are counted.
struct Painted {
    QImage image;
    long lines = 0;
    long frames = 0;
};

Painted paintScene(const zd::MapDocument& document, zd::DrawContext& dc, bool bounded) {
    Painted painted{QImage(640, 480, QImage::Format_RGB32)};
    painted.image.fill(qRgb(0, 0, 0));
    {
        zd::QImageDevice device(&painted.image);
        ForwardingDevice forwarding(device, bounded);
        zd::beginDrawing(dc, &forwarding);
        zd::drawScene(document, 0);
        painted.lines = forwarding.lines;
        painted.frames = forwarding.polylines;
    }
    return painted;
}

}  // namespace

class SceneCullingTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        zd::createPens();
        zd::test::configureTestEntityBoxes();
    }
    void cleanup() {
        zd::deletePens();
        zd::resetConfiguration();
    }

    void culledPictureIsTheUnculledOne_data();
    void culledPictureIsTheUnculledOne();
    void brushCrossingEachSideOfTheSurface();
    void entityCrossingEachSideOfTheSurface();
    void edgeEndThatIsNotANumberKeepsItsBrush();
    void pictureAfterEditsUndoAndRedoIsTheUnculledOne();
};

void SceneCullingTest::culledPictureIsTheUnculledOne_data() {
    QTest::addColumn<QString>("map");
    for (const char* name : {"q1_cube.map", "E1M1-edited-ents.map", "retrojam1_ericw.map", "e3m4.map"})
        QTest::newRow(name) << QString(name);
}

// Every projection and direction, from the start position and from the middle of the map at two zooms,
// with a brush and an entity selected: the picture with the off-screen brushes and boxes left out is the
// picture with everything drawn, pixel for pixel, while fewer lines reach the device.
void SceneCullingTest::culledPictureIsTheUnculledOne() {
    QFETCH(QString, map);
    const QString path = QStringLiteral(ZD_MAPS_DIR) + "/" + map;
    if (!QFile::exists(path)) QSKIP(qPrintable("real map " + path + " is not there (../shared/maps is missing): skipped"));
    zd::MapDocument document;
    const zd::FileResult read = zd::readMapFile(path.toStdString(), document);
    QVERIFY2(read.ok, read.error.c_str());

    zd::Vec3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const zd::Entity& entity : document.entities)
        for (const zd::Brush& brush : entity.brushes)
            for (const zd::Vec3& v : brush.vertices) {
                low = zd::Vec3{std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
                high = zd::Vec3{std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
            }
    const zd::Vec3 middle{std::round((low.x + high.x) / 2), std::round((low.y + high.y) / 2),
                          std::round((low.z + high.z) / 2)};

    document.selection.clear();
    document.selectionCount = 0;
    zd::SelectionItem item = zd::defaultSelectionItem;
    item.kind = zd::KindBrush;
    item.entityIndex = 0;
    item.brushIndex = document.entities[0].brushCount / 2;
    zd::appendElement(document.selection, document.selectionCount, item);
    item.kind = zd::KindEntity;
    item.entityIndex = document.entityCount - 1;
    zd::appendElement(document.selection, document.selectionCount, item);

    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 320, 240);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.perspectiveBase = 1.001;

    auto paint = [&](bool bounded, long& lines) {
        Painted painted = paintScene(document, dc, bounded);
        lines = painted.lines;
        return painted.image;
    };

    long linesDrawn = 0, linesLeftOut = 0;
    for (const zd::Vec3 eye : {zd::Vec3{0, 0, 384}, middle})
        for (const double scale : {1.0, 0.3})
            for (int32_t projection = 1; projection <= 4; ++projection)
                for (int32_t orientation = 1; orientation <= 6; ++orientation) {
                    view.eye = eye;
                    view.scale = scale;
                    view.projection = projection;
                    view.orientation = orientation;
                    long all = 0, culled = 0;
                    const QImage whole = paint(false, all);
                    const QImage left = paint(true, culled);
                    const QString where = QString("eye %1 %2 %3, scale %4, projection %5, orientation %6")
                                              .arg(eye.x).arg(eye.y).arg(eye.z).arg(scale).arg(projection)
                                              .arg(orientation);
                    QVERIFY2(left == whole, qPrintable(where + ": the pictures differ"));
                    QVERIFY2(culled <= all, qPrintable(where));
                    linesDrawn += all;
                    linesLeftOut += all - culled;
                }
    QVERIFY(linesDrawn > 0);
    // Each map puts some of itself off screen in some of these views.
    QVERIFY2(linesLeftOut > 0, "nothing was left out");
}

// The one brush of the cube map slid across each side of the surface half a pixel at a time, orthographic and
// in perspective: wherever a pixel of it can still show, the picture is the unculled one, and once it is well
// past the edge it is left out.
void SceneCullingTest::brushCrossingEachSideOfTheSurface() {
    const QString path = QStringLiteral(ZD_MAPS_DIR) + "/q1_cube.map";
    if (!QFile::exists(path)) QSKIP(qPrintable("real map " + path + " is not there (../shared/maps is missing): skipped"));
    zd::MapDocument document;
    const zd::FileResult read = zd::readMapFile(path.toStdString(), document);
    QVERIFY2(read.ok, read.error.c_str());
    QCOMPARE(document.entities[0].brushCount, 1);
    // Only the world entity; its square is never left out, its brush is.
    document.entities.resize(1);
    document.entityCount = 1;
    const zd::Brush& brush = document.entities[0].brushes[0];
    zd::Vec3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const zd::Vec3& v : brush.vertices) {
        low = zd::Vec3{std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = zd::Vec3{std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    // The cross at the brush's corner reaches 8 units past it.
    low.x = std::min(low.x, brush.mins.x - 8);
    low.y = std::min(low.y, brush.mins.y - 8);

    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 320, 240);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.orientation = 3;
    view.scale = 1.0;
    auto paint = [&](bool bounded, long& lines) {
        Painted painted = paintScene(document, dc, bounded);
        lines = painted.lines;
        return painted.image;
    };

    for (int32_t projection : {1, 3}) {
        view.projection = projection;
        // In perspective the brush's top lies 256 units below the eye, where it shows at its own size.
        const double eyeZ = projection == 1 ? high.z + 64 : high.z + 256;
        int culledPositions = 0, drawnPositions = 0;
        for (int side = 0; side < 4; ++side) {
            // In perspective the brush's far side shows nearer the middle than its top, so it leaves later.
            for (double step = -12; step <= (projection == 1 ? 12 : 64); step += 0.5) {
                // The eye is placed so the top of the brush's extreme on that side lies `step` pixels past the
                // surface's edge there (beyond it for positive steps).
                zd::Vec3 eye{(low.x + high.x) / 2, (low.y + high.y) / 2, eyeZ};
                if (side == 0) eye.x = high.x + 320 + step;  // left edge
                if (side == 1) eye.x = low.x - 320 - step;   // right edge
                if (side == 2) eye.y = low.y - 240 - step;   // top edge
                if (side == 3) eye.y = high.y + 240 + step;  // bottom edge
                view.eye = eye;
                long all = 0, culled = 0;
                const QImage whole = paint(false, all);
                const QImage left = paint(true, culled);
                const QString where = QString("projection %1, side %2, step %3").arg(projection).arg(side).arg(step);
                QVERIFY2(left == whole, qPrintable(where + ": the pictures differ"));
                QVERIFY2(all > 0, qPrintable(where + ": nothing to draw"));
                if (culled < all) ++culledPositions;
                if (culled == all) ++drawnPositions;
            }
        }
        QVERIFY(culledPositions > 0);
        QVERIFY(drawnPositions > 0);
    }
}

// A light (its box 32 units wide, its frame 16) slid across each side of the surface half a pixel at a time,
// orthographic and in perspective, alone and selected: the picture is the unculled one wherever it is, and
// well past the edge neither its box nor its frame reaches the device.
void SceneCullingTest::entityCrossingEachSideOfTheSurface() {
    const std::string text = "{\n\"classname\" \"light\"\n\"origin\" \"40 -24 8\"\n}\n";
    zd::MapDocument document = zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
    QCOMPARE(document.entityCount, 1);
    QVERIFY(document.entities[0].entityBoxIndex >= 0);
    const zd::Vec3 origin = document.entities[0].origin;
    const double h = 16;  // the box's half width; the frame's is 8

    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 320, 240);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.orientation = 3;
    view.scale = 1.0;
    auto paint = [&](bool bounded, long& figures) {
        Painted painted = paintScene(document, dc, bounded);
        figures = painted.lines + painted.frames;
        return painted.image;
    };

    for (bool selected : {false, true}) {
        document.selectionCount = 0;
        document.selection.clear();
        if (selected)
            zd::appendElement(document.selection, document.selectionCount,
                              zd::SelectionItem{zd::KindEntity, 0, 0, 0, 0, {}});
        for (int32_t projection : {1, 3}) {
            view.projection = projection;
            // In perspective the box's top lies 256 units below the eye, where it shows at its own size.
            const double eyeZ = origin.z + h + 256;
            const double last = projection == 1 ? 12 : 64;
            for (int side = 0; side < 4; ++side) {
                int drawnPositions = 0;
                for (double step = -24; step <= last; step += 0.5) {
                    // The box's extreme on that side lies `step` pixels past the surface's edge there.
                    zd::Vec3 eye{origin.x, origin.y, eyeZ};
                    if (side == 0) eye.x = origin.x + h + 320 + step;  // left edge
                    if (side == 1) eye.x = origin.x - h - 320 - step;  // right edge
                    if (side == 2) eye.y = origin.y - h - 240 - step;  // top edge
                    if (side == 3) eye.y = origin.y + h + 240 + step;  // bottom edge
                    view.eye = eye;
                    long all = 0, culled = 0;
                    const QImage whole = paint(false, all);
                    const QImage left = paint(true, culled);
                    const QString where = QString("selected %1, projection %2, side %3, step %4")
                                              .arg(selected)
                                              .arg(projection)
                                              .arg(side)
                                              .arg(step);
                    QVERIFY2(left == whole, qPrintable(where + ": the pictures differ"));
                    QVERIFY2(all > 0, qPrintable(where + ": nothing to draw"));
                    if (culled == all) ++drawnPositions;
                    if (step == last) QVERIFY2(culled == 0, qPrintable(where + ": a figure far off reached the device"));
                }
                QVERIFY(drawnPositions > 0);
            }
        }
    }
}

// A brush far off the surface with one corner, an edge end, whose x is not a number: that end lands on the view's
// centre line, so the brush is not left out, and the picture is the unculled one.
void SceneCullingTest::edgeEndThatIsNotANumberKeepsItsBrush() {
    const QString path = QStringLiteral(ZD_MAPS_DIR) + "/q1_cube.map";
    if (!QFile::exists(path)) QSKIP(qPrintable("real map " + path + " is not there (../shared/maps is missing): skipped"));
    zd::MapDocument document;
    const zd::FileResult read = zd::readMapFile(path.toStdString(), document);
    QVERIFY2(read.ok, read.error.c_str());
    document.entities.resize(1);
    document.entityCount = 1;
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 320, 240);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.projection = 1;
    view.orientation = 3;
    view.scale = 1.0;
    view.eye = zd::Vec3{5000, -192, 1000};  // the brush lies 5000 units left of the surface
    auto paint = [&](bool bounded, long& lines) {
        Painted painted = paintScene(document, dc, bounded);
        lines = painted.lines;
        return painted.image;
    };
    long all = 0, culled = 0;
    const QImage withoutNaN = paint(false, all);
    paint(true, culled);
    QVERIFY2(culled < all, "the brush far off is not left out");

    // The edge's end is a place in the vertex table: the sides meeting at that corner all take the NaN.
    zd::Brush& far = document.entities[0].brushes[0];
    far.vertices[static_cast<std::size_t>(far.edges[0].end)].x = std::nan("");
    // Written past the editor's operations, so the change is noted for the figures' index as they note theirs.
    zd::noteBrushChanged(document, 0, 0);
    const QImage whole = paint(false, all);
    const QImage left = paint(true, culled);
    QVERIFY(whole != withoutNaN);
    QCOMPARE(left, whole);
}

// A real map edited as the editor edits it, each change a step of the history, then undone and redone: a
// brush and an entity moved from the map to a place well off it and back, a face dragged, a brush deleted,
// a cube added, brushes pasted, an entity added, a brush and an entity deleted, a brush moved to another
// entity (the additions and removals taken into the index's leaves and out of them).
// The brushes and entities left out through the figures' index, kept up to date by the moves, leave the
// picture the unculled one after every step, seen from above and beside the new place and from above the
// brush's old one.
void SceneCullingTest::pictureAfterEditsUndoAndRedoIsTheUnculledOne() {
    const QString path = QStringLiteral(ZD_MAPS_DIR) + "/E1M1-edited-ents.map";
    if (!QFile::exists(path)) QSKIP(qPrintable("real map " + path + " is not there (../shared/maps is missing): skipped"));
    zd::MapDocument document;
    const zd::FileResult read = zd::readMapFile(path.toStdString(), document);
    QVERIFY2(read.ok, read.error.c_str());
    zd::appendView(document);
    zd::DrawContext dc;
    zd::setDrawOrigin(&dc, 320, 240);
    zd::View& view = document.views[0];
    view.drawContext = &dc;
    view.perspectiveBase = 1.001;
    zd::UndoHistory history;
    zd::resetHistory(history, document);

    const int32_t brush = document.entities[0].brushCount / 3;
    int32_t pointEntity = 1;
    while (pointEntity < document.entityCount && document.entities[pointEntity].brushCount > 0) ++pointEntity;
    QVERIFY(pointEntity < document.entityCount);
    const zd::Vec3 start = document.entities[0].brushes[static_cast<size_t>(brush)].mins;
    const zd::Vec3 there = start + zd::Vec3{3000, 0, 0};

    long leftOut = 0;
    auto compare = [&](const QString& what) {
        struct Look {
            zd::Vec3 eye;
            int32_t projection;
            int32_t orientation;
        };
        for (const Look look : {Look{there + zd::Vec3{0, 0, 40}, 3, 3}, Look{there + zd::Vec3{-600, 0, 0}, 1, 1},
                                Look{start + zd::Vec3{0, 0, 200}, 3, 3}, Look{zd::Vec3{0, 0, 384}, 4, 3}}) {
            view.eye = look.eye;
            view.projection = look.projection;
            view.orientation = look.orientation;
            Painted whole = paintScene(document, dc, false);
            Painted left = paintScene(document, dc, true);
            QVERIFY2(left.image == whole.image, qPrintable(what + QString(": the pictures differ in projection %1")
                                                                      .arg(look.projection)));
            leftOut += whole.lines - left.lines;
        }
    };
    compare("as read");
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Step> steps = {
        {"a brush moved off the map", [&] { zd::moveBrushTo(document, 0, brush, there.x, there.y, there.z); }},
        {"the brush moved beside the eye",
         [&] { zd::moveBrushTo(document, 0, brush, there.x + 16, there.y - 16, there.z + 8); }},
        {"a face dragged",
         [&] {
             zd::Brush& record = document.entities[0].brushes[static_cast<size_t>(brush)];
             const zd::Plane& plane = record.planes[0];
             zd::setDragAnchor(record, 0, plane.points[0]);
             zd::movePlaneTo(document, 0, brush, 0, plane.points[0].x - 32, plane.points[0].y + 48, plane.points[0].z);
         }},
        {"an entity moved off the map", [&] { zd::setEntityOrigin(document, pointEntity, there.x, there.y, there.z); }},
        {"a brush deleted",
         [&] {
             zd::selectOnly(document, zd::KindBrush, 0, brush + 1, 0);
             zd::deleteSelected(document);
         }},
        {"a cube added and moved off the map",
         [&] {
             zd::addCubeBrush(document, 0);
             zd::moveBrushTo(document, 0, document.entities[0].brushCount - 1, there.x - 96, there.y + 32, there.z);
         }},
        {"two brushes copied, pasted and one moved off the map",
         [&] {
             zd::selectOnly(document, zd::KindBrush, 0, 0, 0);
             const int32_t i = zd::appendSelectionItem(document);
             document.selection[static_cast<size_t>(i)].kind = zd::KindBrush;
             document.selection[static_cast<size_t>(i)].brushIndex = document.entities[0].brushCount - 2;
             QVERIFY(zd::pasteObjects(document, zd::copiedText(document)));
             zd::moveBrushTo(document, 0, document.entities[0].brushCount - 1, there.x + 64, there.y - 80, there.z);
         }},
        {"a point entity added off the map",
         [&] {
             zd::addPointEntity(document);
             zd::setEntityOrigin(document, document.entityCount - 1, there.x + 40, there.y, there.z + 16);
         }},
        {"the first brush and the entity moved off the map deleted",
         [&] {
             zd::selectOnly(document, zd::KindBrush, 0, 0, 0);
             const int32_t i = zd::appendSelectionItem(document);
             document.selection[static_cast<size_t>(i)].kind = zd::KindEntity;
             document.selection[static_cast<size_t>(i)].entityIndex = pointEntity;
             zd::deleteSelected(document);
         }},
        {"the brush off the map moved to another entity",
         [&] {
             zd::moveBrushToEntity(document, 0, brush, document.entityCount - 1);
             zd::refreshEntity(document, 0);
             zd::refreshEntity(document, document.entityCount - 1);
         }},
    };
    for (const Step& step : steps) {
        zd::beginCommand(history, document);
        step.apply();
        QVERIFY2(zd::endCommand(history, document), step.name);
        compare(step.name);
    }
    for (size_t n = steps.size(); n-- > 0;) {
        QVERIFY(zd::undoStep(history, document));
        compare(QString("undo of ") + steps[n].name);
    }
    for (const Step& step : steps) {
        QVERIFY(zd::redoStep(history, document));
        compare(QString("redo of ") + step.name);
    }
    QVERIFY2(leftOut > 0, "nothing was left out");
}

QTEST_MAIN(SceneCullingTest)
#include "scene_culling_test.moc"
