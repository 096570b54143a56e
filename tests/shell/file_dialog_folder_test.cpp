// The file dialogs open in the current map's folder, or in the folder the editor started in while the map has
// no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "resources/menu_resource.h"
#include "shell_fixture.h"

namespace zd::test {
namespace {

class FileDialogFolderTest : public ShellTest {
protected:
    std::string lastOpenFolder() const { return platform.openFileRequests.back().lpstrInitialDir; }
    std::string lastSaveFolder() const { return platform.saveFileRequests.back().lpstrInitialDir; }
};

TEST_F(FileDialogFolderTest, OpenAndSaveAsStartInTheMapsFolderElseTheStartFolder) {
    const std::string startFolder = std::filesystem::current_path().string();
    std::filesystem::create_directories(folder / "maps" / "e1");
    const std::string map = writeFile("maps/e1/room.map", kSmallMap);
    start();

    command(IDM_OPEN);
    EXPECT_EQ(lastOpenFolder(), startFolder);
    command(IDM_SAVEAS);
    EXPECT_EQ(lastSaveFolder(), startFolder);

    platform.openFileAnswers.push_back(map);
    command(IDM_OPEN);
    ASSERT_EQ(editor.currentFileName, map);
    // The editor's own folder may change meanwhile; the map's folder is what counts.
    std::filesystem::current_path(folder / "maps");
    command(IDM_OPEN);
    EXPECT_EQ(lastOpenFolder(), (folder / "maps" / "e1").string());
    command(IDM_SAVEAS);
    EXPECT_EQ(lastSaveFolder(), (folder / "maps" / "e1").string());

    command(IDM_NEW);
    command(IDM_OPEN);
    EXPECT_EQ(lastOpenFolder(), startFolder);
}

}  // namespace
}  // namespace zd::test
