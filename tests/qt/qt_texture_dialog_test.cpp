// The texture dialog on the offscreen Qt platform: the list of a WAD made here, type-ahead and clicks, and
// the picture's pixels through a palette made here.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "dialogs/dialogs.h"
#include "document/map_reader.h"
#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "platform/qt/qt_platform.h"
#include "resources/dialog_resource.h"
#include "state/editor_state.h"
#include "test_wads.h"

using namespace zd;

namespace {

QWidget* controlOf(QDialog* dialog, int32_t id) {
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("controlId").isValid() && child->property("controlId").toInt() == id) return child;
    return nullptr;
}

void whenOpen(std::function<void(QDialog*)> inside) {
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        inside(dialog);
        // A failed check returns early: the dialog is cancelled so that the failure is reported.
        if (dialog->isVisible()) dialog->reject();
    });
}

// The colour the test's palette gives index i.
QColor paletteColour(int i) { return QColor(i * 10, 100 + i, 200 - i); }

}  // namespace

class QtTextureDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtPlatform> platform;
    std::filesystem::path folder;

private slots:
    void init() {
        folder = std::filesystem::temp_directory_path() / ("zd_qt_texture_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        // A 4 x 2 Quake texture of indices 0 to 7, and two plain ones to list around it.
        std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7};
        test::writeBytes((folder / "maps/q.wad").string(),
                         test::makeWad("WAD2", {test::plainTexture("zinc", 8, 8),
                                                {"steps", 0x44, test::makeMipTexture("steps", 4, 2, pixels)},
                                                test::plainTexture("Arch", 16, 16)}));
        std::vector<uint8_t> palette(768, 0);
        for (int i = 0; i < 256; ++i) {
            const QColor c = paletteColour(i % 20);
            palette[static_cast<std::size_t>(i) * 3] = static_cast<uint8_t>(c.red());
            palette[static_cast<std::size_t>(i) * 3 + 1] = static_cast<uint8_t>(c.green());
            palette[static_cast<std::size_t>(i) * 3 + 2] = static_cast<uint8_t>(c.blue());
        }
        test::writeBytes((folder / "id1/gfx/palette.lmp").string(), palette);
        std::filesystem::create_directories(folder / "config/zandrel");
        std::ofstream(folder / "config/zandrel/settings") << "game_folder = " << (folder / "id1").string() << "\n";
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
        resetEditorState();
        editor.currentFileName = (folder / "maps/q.map").string();
        std::ofstream(editor.currentFileName)
            << "{\n\"classname\" \"worldspawn\"\n\"wad\" \"q.wad\"\n{\n"
               "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) old 0 0 0 1 1\n( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) old 0 0 0 1 1\n"
               "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) old 0 0 0 1 1\n( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) old 0 0 0 1 1\n"
               "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) old 0 0 0 1 1\n( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) old 0 0 0 1 1\n"
               "}\n}\n";
        QVERIFY(readMapFile(editor.currentFileName, editor.document).ok);
        editor.document.selection.push_back({KindPlane, 0, 0, 0, 0, {}});
        editor.document.selectionCount = 1;
    }
    void cleanup() {
        platform.reset();
        installPlatform(nullptr);
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }

    void listTypeAheadAndPicture() {
        bool checked = false;
        whenOpen([&](QDialog* dialog) {
            auto* list = qobject_cast<QListWidget*>(controlOf(dialog, IDC_TEXTURE_LIST));
            auto* edit = qobject_cast<QLineEdit*>(controlOf(dialog, IDC_TEXTURE));
            auto* picture = qobject_cast<QLabel*>(controlOf(dialog, IDC_TEXTURE_PICTURE));
            auto* size = qobject_cast<QLabel*>(controlOf(dialog, IDC_TEXTURE_SIZE));
            QVERIFY(list != nullptr && edit != nullptr && picture != nullptr && size != nullptr);
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->item(0)->text(), QString("Arch"));
            QCOMPARE(list->item(1)->text(), QString("steps"));
            QCOMPARE(list->item(2)->text(), QString("zinc"));
            // "old" is in no WAD: nothing is selected and nothing shown.
            QCOMPARE(list->currentRow(), -1);
            QVERIFY(picture->pixmap().isNull());

            edit->selectAll();
            QTest::keyClicks(edit, "ST");
            QCOMPARE(list->currentRow(), 1);
            QCOMPARE(edit->text(), QString("ST"));
            QCOMPARE(size->text(), QString("4 x 2"));
            const QImage image = picture->pixmap().toImage();
            QCOMPARE(image.size(), QSize(4, 2));
            for (int i = 0; i < 8; ++i) QCOMPARE(image.pixelColor(i % 4, i / 4), paletteColour(i));
            // The picture stands in the control's top left corner, at its own size.
            QVERIFY(picture->width() >= 128 && picture->height() >= 128);

            // A click on "zinc" puts its name in the field.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
            QCOMPARE(edit->text(), QString("zinc"));
            QCOMPARE(size->text(), QString("8 x 8"));
            QCOMPARE(picture->pixmap().toImage().pixelColor(7, 7), paletteColour(0));
            checked = true;
            // A double click on "Arch" takes it: the first press and release, then the second press as a
            // double click, as the window system delivers it.
            const QPoint arch = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, arch);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, arch);
        });
        textureDialog(editor.document, -1);
        QVERIFY(checked);
        QCOMPARE(editor.document.entities[0].brushes[0].planes[0].texture.str(), std::string("Arch"));
    }
};

QTEST_MAIN(QtTextureDialogTest)
#include "qt_texture_dialog_test.moc"
