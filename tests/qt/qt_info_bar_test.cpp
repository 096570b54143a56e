// The information bar painted by the Qt platform for an entity, a brush and a face of E1M1 and a Valve face
// of e3m4: the embossed text (black over a white and a grey shadow) lies in the rows and columns its lines
// are drawn at; and on every face and plane point of every real map, no two lines run into each other in the
// font the bar is drawn in.

#include <QApplication>
#include <QMainWindow>
#include <QFile>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "config/configuration.h"
#include "document/record_ops.h"
#include "infobar/info_bar.h"
#include "loading/map_loader.h"
#include "platform/qt/qimage_device.h"
#include "platform/qt/qt_platform.h"
#include "shell/startup.h"
#include "state/editor_state.h"
#include "test_maps.h"
#include "view/recording_device.h"

using namespace zd;

namespace {

const QColor kText(0, 0, 0);
const QColor kLight(255, 255, 255);

// Whether any pixel of the colour lies in the box (device pixels, right and bottom excluded).
bool anyIn(const QImage& image, const QColor& colour, int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

const QColor kGround(192, 192, 192);

void selectOnly(MapDocument& document, int32_t kind, int32_t e, int32_t b, int32_t p, int32_t point) {
    clearSelection(document);
    SelectionItem& item = document.selection[appendSelectionItem(document)];
    item.kind = kind;
    item.entityIndex = e;
    item.brushIndex = b;
    item.planeIndex = p;
    item.pointIndex = point;
}

// One line of the bar: its text and the pixels it covers with its emboss's shadows, in device pixels.
struct DrawnLine {
    std::string text;
    QRect box;
};

// The box a text drawn by the device at (x, y) covers: from its left edge to the farther of its advance and
// its ink, over the font's whole height, in the font the device draws with.
class TextBoxes {
public:
    QRect boxAt(int32_t x, int32_t y, const std::string& text) {
        auto found = extents_.find(text);
        if (found == extents_.end()) {
            const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            const QRect ink = metrics_.boundingRect(shown);
            const int left = std::min(0, ink.left());
            const int right = std::max(metrics_.horizontalAdvance(shown), ink.right() + 1);
            found = extents_.emplace(text, std::pair{left, right}).first;
        }
        const auto [left, right] = found->second;
        return QRect(QPoint(x + left, y), QPoint(x + right - 1, y + metrics_.height() - 1));
    }

private:
    QFontMetrics metrics_{QImageDevice::textFont()};
    std::unordered_map<std::string, std::pair<int, int>> extents_;
};

// The lines of one paint: an embossed line is three TextOut calls of the same text a pixel apart, which make
// one box together.
std::vector<DrawnLine> drawnLines(const RecordingDevice& device, TextBoxes& boxes) {
    std::vector<DrawnLine> lines;
    DevicePoint first{};
    for (const RecordedCall& call : device.callsOf(DeviceCall::TextOut)) {
        const DevicePoint at = call.points.front();
        const QRect box = boxes.boxAt(at.x, at.y, call.text);
        if (!lines.empty() && lines.back().text == call.text && std::abs(at.x - first.x) <= 2 &&
            std::abs(at.y - first.y) <= 2) {
            lines.back().box |= box;
            continue;
        }
        first = at;
        lines.push_back({call.text, box});
    }
    return lines;
}

std::string describe(const DrawnLine& line) {
    const QRect& b = line.box;
    return "\"" + line.text + "\" at x " + std::to_string(b.left()) + ".." + std::to_string(b.right()) + ", y " +
           std::to_string(b.top()) + ".." + std::to_string(b.bottom());
}

}  // namespace

class QtInfoBarTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtPlatform> platform;
    QTemporaryDir folder;
    std::filesystem::path previous;

    QImage paintFor(int32_t kind, int32_t e, int32_t b, int32_t p) {
        clearSelection(editor.document);
        SelectionItem& item = editor.document.selection[appendSelectionItem(editor.document)];
        item.kind = kind;
        item.entityIndex = e;
        item.brushIndex = b;
        item.planeIndex = p;
        platform->InvalidateRect(editor.infoBarWindow, nullptr, TRUE);
        platform->UpdateWindow(editor.infoBarWindow);
        return *platform->surface(editor.infoBarWindow);
    }

    // Text in row r of the column that starts at x (up to the next column at x + 128).
    static bool textAt(const QImage& bar, int x, int row) {
        const int top = 4 + 16 * row;
        return anyIn(bar, kText, x, top, x + 128, top + 16) && anyIn(bar, kLight, x, top, x + 128, top + 16);
    }

private slots:
    void init() {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path().toStdString());
        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
        resetEditorState();
        resetConfiguration();
        QVERIFY(startEditor(1, 0, SW_SHOWNORMAL));
        QVERIFY(QTest::qWaitForWindowExposed(platform->frame(editor.mainWindow)));
        platform->MoveWindow(editor.infoBarWindow, 0, 0, 640, 96, TRUE);
    }
    void cleanup() {
        platform.reset();
        installPlatform(nullptr);
        std::filesystem::current_path(previous);
    }

    void linesOfAnEntityABrushAndAFaceOfE1M1() {
        const std::string path = test::mapPath("E1M1-edited-ents.map");
        if (!std::filesystem::exists(path)) QSKIP("the real maps folder is not there");
        QVERIFY(readMapFile(path, editor.document).ok);
        // The point entity with the most pairs, given one more so that it fills the first column and starts
        // the second.
        int32_t entity = -1;
        for (int32_t e = 1; e < editor.document.entityCount; ++e)
            if (editor.document.entities[e].brushCount == 0 &&
                (entity < 0 || editor.document.entities[e].keyValueCount > editor.document.entities[entity].keyValueCount))
                entity = e;
        QVERIFY(entity > 0);
        while (editor.document.entities[entity].keyValueCount < 6) {
            const int32_t pair = addKeyValue(editor.document, entity);
            editor.document.entities[entity].keyValues[pair] = {"extra" + std::to_string(pair), "1"};
        }
        const int32_t pair = addKeyValue(editor.document, entity);
        editor.document.entities[entity].keyValues[pair] = {"more", "2"};

        const QImage entityBar = paintFor(KindEntity, entity, 0, 0);
        QCOMPARE(entityBar.height(), 96);
        QVERIFY(textAt(entityBar, 8, 0));    // "Entity #n"
        QVERIFY(!textAt(entityBar, 8, 1));
        QVERIFY(!textAt(entityBar, 8, 3));
        QVERIFY(textAt(entityBar, 8, 4));    // the origin
        for (int row = 0; row < 5; ++row) QVERIFY(textAt(entityBar, 136, row));
        QVERIFY(textAt(entityBar, 328, 0));  // the sixth pair starts the second column
        QVERIFY(textAt(entityBar, 328, editor.document.entities[entity].keyValueCount - 6));
        QVERIFY(editor.document.entities[entity].keyValueCount > 10 || !textAt(entityBar, 328, 4));
        // Nothing hangs over the top line or into the bottom one.
        QVERIFY(!anyIn(entityBar, kText, 0, 0, 640, 3));
        QVERIFY(!anyIn(entityBar, kText, 0, 84, 640, 96));

        const QImage brushBar = paintFor(KindBrush, 0, 0, 0);
        for (int row : {0, 1, 2, 4}) QVERIFY(textAt(brushBar, 8, row));
        QVERIFY(!textAt(brushBar, 8, 3));
        for (int row : {0, 1, 2}) QVERIFY(textAt(brushBar, 136, row));
        QVERIFY(!textAt(brushBar, 136, 3));
        // The texture lines run on past their column, but not into the fourth.
        QVERIFY(!anyIn(brushBar, kText, 392, 0, 640, 96));

        const QImage faceBar = paintFor(KindPlane, 0, 0, 0);
        for (int row : {0, 1, 2, 3}) QVERIFY(textAt(faceBar, 8, row));
        QVERIFY(!textAt(faceBar, 8, 4));
        for (int row = 0; row < 5; ++row) QVERIFY(textAt(faceBar, 136, row));
        for (int x : {264, 392}) QVERIFY(textAt(faceBar, x, 0) && textAt(faceBar, x, 2));
        QVERIFY(!textAt(faceBar, 264, 1));
        // The bar keeps its frame lines and its light grey ground.
        QCOMPARE(faceBar.pixelColor(600, 0), kLight);
        QCOMPARE(faceBar.pixelColor(600, 95), QColor(128, 128, 128));
        QCOMPARE(faceBar.pixelColor(600, 40), QColor(192, 192, 192));
    }

    void axesLineOfAValveFaceOfE3M4() {
        const std::string path = test::mapPath("e3m4.map");
        if (!std::filesystem::exists(path)) QSKIP("the real maps folder is not there");
        QVERIFY(readMapFile(path, editor.document).ok);
        QCOMPARE(editor.document.entities[0].brushes[0].planes[0].form, int32_t{FormValve});
        const QImage faceBar = paintFor(KindPlane, 0, 0, 0);
        // The axes take the last column of the texture's row, which the texture line leaves free.
        QVERIFY(textAt(faceBar, 392, 1));
        QVERIFY(textAt(faceBar, 136, 1));
        QVERIFY(!anyIn(faceBar, kText, 360, 20, 391, 36));
        QVERIFY(!textAt(faceBar, 264, 1));
        // Offsets and rotation on the next row, the scales at the foot of the rotation's column; the normal's
        // row has nothing after the normal.
        for (int x : {136, 392}) QVERIFY(textAt(faceBar, x, 2));
        QVERIFY(textAt(faceBar, 392, 4));
        QVERIFY(!textAt(faceBar, 392, 3));
    }

    // Every face of every real map, and each of its points, selected in turn: no two lines of the bar share a
    // pixel. The lines are measured in the device's own font; on each map the face whose lines reach farthest
    // right in the first three columns is also painted, to show that the measured boxes hold every pixel the
    // paint sets.
    void noTwoLinesOverlapOnAnyFaceOfTheRealMaps() {
        if (!std::filesystem::is_directory(test::mapsDir())) QSKIP("the real maps folder is not there");
        std::vector<std::filesystem::path> maps;
        for (const auto& entry : std::filesystem::directory_iterator(test::mapsDir()))
            if (entry.path().extension() == ".map") maps.push_back(entry.path());
        std::sort(maps.begin(), maps.end());
        QVERIFY(!maps.empty());

        TextBoxes boxes;
        RecordingDevice device;
        DrawContext context;
        std::vector<std::string> overlaps;
        int64_t facesWithOverlaps = 0;
        int64_t faces = 0;
        for (const std::filesystem::path& map : maps) {
            MapDocument& document = editor.document;
            QVERIFY2(readMapFile(map.string(), document).ok, qPrintable(QString::fromStdString(map.string())));
            // The face whose lines reach farthest right, painted below.
            int widest = -1;
            SelectionItem widestFace;
            for (int32_t e = 0; e < document.entityCount; ++e)
                for (int32_t b = 0; b < document.entities[e].brushCount; ++b)
                    for (int32_t p = 0; p < document.entities[e].brushes[b].planeCount; ++p) {
                        ++faces;
                        bool overlapped = false;
                        for (int32_t point = -1; point < 3; ++point) {
                            selectOnly(document, point < 0 ? KindPlane : KindPoint, e, b, p, std::max(point, 0));
                            device.clear();
                            beginDrawing(context, &device);
                            paintInfoBar(document, 96, context);
                            const std::vector<DrawnLine> lines = drawnLines(device, boxes);
                            for (std::size_t i = 0; i < lines.size(); ++i) {
                                if (point < 0 && lines[i].box.right() > widest && lines[i].box.left() < 392) {
                                    widest = lines[i].box.right();
                                    widestFace = document.selection[0];
                                }
                                for (std::size_t j = i + 1; j < lines.size(); ++j) {
                                    if (!lines[i].box.intersects(lines[j].box)) continue;
                                    overlapped = true;
                                    if (overlaps.size() < 12)
                                        overlaps.push_back(map.filename().string() + " entity " + std::to_string(e) +
                                                           " brush " + std::to_string(b) + " plane " +
                                                           std::to_string(p) +
                                                           (point < 0 ? "" : " point " + std::to_string(point)) +
                                                           ": " + describe(lines[i]) + " meets " + describe(lines[j]));
                                }
                            }
                        }
                        if (overlapped) ++facesWithOverlaps;
                    }
            if (widest < 0) continue;

            // The real paint of that face keeps every set pixel inside the measured boxes, and each box holds
            // text. The bar is made wide enough for the widest line in the first three columns.
            platform->MoveWindow(editor.infoBarWindow, 0, 0, widest + 16, 96, TRUE);
            const QImage bar =
                paintFor(KindPlane, widestFace.entityIndex, widestFace.brushIndex, widestFace.planeIndex);
            device.clear();
            beginDrawing(context, &device);
            paintInfoBar(document, 96, context);
            const std::vector<DrawnLine> lines = drawnLines(device, boxes);
            for (const DrawnLine& line : lines)
                QVERIFY2(line.box.left() >= bar.width() || anyIn(bar, kText, line.box.left(), line.box.top(),
                                                                 line.box.right() + 1, line.box.bottom() + 1),
                         describe(line).c_str());
            for (int y = 1; y < bar.height() - 1; ++y)
                for (int x = 0; x < bar.width(); ++x) {
                    if (bar.pixelColor(x, y) == kGround) continue;
                    const bool covered = std::any_of(lines.begin(), lines.end(),
                                                     [x, y](const DrawnLine& line) { return line.box.contains(x, y); });
                    QVERIFY2(covered, qPrintable(QString("%1: pixel (%2, %3) outside every line's box")
                                                     .arg(QString::fromStdString(map.filename().string()))
                                                     .arg(x)
                                                     .arg(y)));
                }
        }
        QVERIFY(faces > 0);
        std::string report = std::to_string(facesWithOverlaps) + " faces with lines that overlap:";
        for (const std::string& overlap : overlaps) report += "\n  " + overlap;
        QVERIFY2(facesWithOverlaps == 0, report.c_str());
    }
};

QTEST_MAIN(QtInfoBarTest)
#include "qt_info_bar_test.moc"
