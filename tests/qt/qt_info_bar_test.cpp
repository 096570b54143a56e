// The information bar painted by the Qt platform for an entity, a brush and a face of E1M1 and a Valve face
// of e3m4: the embossed text (black over a white and a grey shadow) lies in the rows and columns its lines
// are drawn at.

#include <QApplication>
#include <QMainWindow>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "config/configuration.h"
#include "document/map_reader.h"
#include "document/record_ops.h"
#include "platform/qt/qt_platform.h"
#include "shell/editor_state.h"
#include "shell/startup.h"
#include "test_maps.h"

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
        // Offsets and rotation on the next row, the scales below the rotation.
        for (int x : {136, 392}) QVERIFY(textAt(faceBar, x, 2));
        QVERIFY(textAt(faceBar, 392, 3));
    }
};

QTEST_MAIN(QtInfoBarTest)
#include "qt_info_bar_test.moc"
