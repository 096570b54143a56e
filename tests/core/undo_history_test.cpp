#include "editing/undo_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "document_dump.h"
#include "editing/structural_edits.h"
#include "editing_fixtures.h"
#include "geometry/moves.h"
#include "geometry/plane_from_normal.h"
#include "geometry/texture_alignment.h"
#include "geometry/texture_projection.h"
#include "loading/map_loader.h"
#include "selection/dragging.h"
#include "test_maps.h"
#include "undo_oracle_check.h"

namespace zd {
namespace {

using test::addCube;
using test::addEntity;
using test::documentDump;
using test::dumpDifference;
using test::recordsDump;
using test::item;
using test::setSelection;

// Entity 0 the world with three cubes, 1 a player start, 2 a door of two cubes, 3 a light, 4 a light with a
// duplicated key: removals from the middle of each table move real records. The third cube's floor is a Valve
// face whose offsets are fractions below one, so their whole numbers are 0. Some faces carry the rest of their
// line, as Quake 2 faces carry contents, flags and value.
MapDocument smallMap() {
    MapDocument document = newDocument();
    addCube(document, 0);
    addCube(document, 0, {128, 0, 0});
    addCube(document, 0, {0, 256, -64});
    document.entities[0].brushes[1].planes[2].xOffset = 7;
    document.entities[0].brushes[1].planes[2].yOffset = -3;
    document.entities[0].brushes[0].planes[3].tail = " 0 16 10000";
    document.entities[0].brushes[1].planes[2].tail = " 134217729 0 0";
    Plane& valve = document.entities[0].brushes[2].planes[4];
    valve.form = FormValve;
    setTextureAxes(valve, Vec3{0.6, 0.8, 0}, Vec3{0.8, -0.6, 0});
    valve.xOffset = TextureNumber::fromReal(0.25);
    valve.yOffset = TextureNumber::fromReal(-0.75);
    refreshEntity(document, 0);
    addEntity(document, {{"classname", "info_player_start"}, {"origin", "32 32 24"}});
    const int32_t door = addEntity(document, {{"classname", "func_door"}, {"angle", "-1"}});
    addCube(document, door, {0, 0, 512});
    addCube(document, door, {64, 0, 512});
    refreshEntity(document, door);
    addEntity(document, {{"classname", "light"}, {"origin", "0 0 96"}, {"light", "300"}});
    addEntity(document, {{"classname", "light"}, {"origin", "8 8 8"}, {"style", "1"}, {"style", "2"}});
    return document;
}

const View& testView() {
    static const View view = test::viewAt(1, 3);
    return view;
}

// A drag as the mouse makes it: references noted once, then the selection placed at an offset from them.
void drag(MapDocument& document, double u, double v) {
    beginMove(document);
    moveSelection(document, testView(), u / 2, v / 2, 0);
    moveSelection(document, testView(), u, v, 0);
}

struct Command {
    const char* name;
    std::vector<SelectionItem> selection;  // the selection the command starts from
    std::function<void(MapDocument&)> run;
};

std::vector<Command> commands() {
    return {
        {"drag a brush", {item(KindBrush, 0, 1)}, [](MapDocument& d) { drag(d, 32, -16); }},
        {"drag a face", {item(KindPlane, 0, 2, 5)}, [](MapDocument& d) { drag(d, 0, 48); }},
        {"drag a defining point", {item(KindPoint, 2, 0, 1, 2)}, [](MapDocument& d) { drag(d, 16, 16); }},
        {"drag a point entity and a brush of the door",
         {item(KindEntity, 1), item(KindBrush, 2, 1)},
         [](MapDocument& d) { drag(d, -64, 0); }},
        {"change a value", {item(KindEntity, 3)},
         [](MapDocument& d) { *findKeyValue(d, 3, "light") = "250"; }},
        {"add and remove pairs", {item(KindEntity, 4)},
         [](MapDocument& d) {
             removeKeyValue(d, 4, 0);
             const int32_t pair = addKeyValue(d, 4);
             d.entities[4].keyValues[pair] = KeyValue{"target", "t1"};
             refreshEntity(d, 4);
         }},
        {"add a cube", {}, [](MapDocument& d) { addCubeBrush(d, 0); }},
        {"copy a door brush into the world", {item(KindBrush, 2, 0)},
         [](MapDocument& d) { copyBrushToEntity(d, 0, 2, 0); }},
        {"add a point entity", {item(KindBrush, 0, 0)}, [](MapDocument& d) { addPointEntity(d); }},
        {"duplicate an entity", {item(KindEntity, 4)}, [](MapDocument& d) { duplicateEntity(d, 4); }},
        {"duplicate a face", {item(KindPlane, 0, 0, 3)}, [](MapDocument& d) { duplicatePlane(d, 0, 0, 3); }},
        {"delete a middle entity, brushes and a face",
         {item(KindEntity, 1), item(KindBrush, 0, 0), item(KindBrush, 0, 1), item(KindPlane, 2, 1, 2)},
         [](MapDocument& d) {
             deleteSelected(d);
             clearSelection(d);
         }},
        {"delete the last entity", {item(KindEntity, 4)},
         [](MapDocument& d) {
             deleteSelected(d);
             clearSelection(d);
         }},
        {"regroup world brushes into the door",
         {item(KindBrush, 0, 0), item(KindBrush, 0, 2), item(KindPlane, 0, 1, 0)},
         [](MapDocument& d) {
             for (int32_t i = 0; i < d.selectionCount; ++i) {
                 const SelectionItem s = d.selection[i];
                 if (s.kind == KindBrush || s.kind == KindPlane) moveBrushToEntity(d, s.entityIndex, s.brushIndex, 2);
             }
             selectOnly(d, KindEntity, 2, 0, 0);
         }},
        {"clear texture offsets", {item(KindBrush, 0, 1)},
         [](MapDocument& d) { clearTextureOffsets(d); }},
        {"align textures", {item(KindBrush, 2, 0), item(KindBrush, 0, 2)},
         [](MapDocument& d) { alignTexturesCommon(d); }},
        {"clear a Valve face's offsets, which were fractions below one", {item(KindBrush, 0, 2)},
         [](MapDocument& d) { clearTextureOffsets(d); }},
        {"a face takes the Valve form with its classic axes", {item(KindPlane, 0, 0, 4)},
         [](MapDocument& d) { convertToValveForm(planeForWrite(d, 0, 0, 4)); }},
        {"re-lay a face through a normal", {item(KindPlane, 0, 1, 1)},
         [](MapDocument& d) { setPlaneFromNormal(d, 0, 1, 1, 1, 0, 0.25, 0); }},
        {"a face that comes out empty", {item(KindPlane, 0, 1, 1)},
         [](MapDocument& d) { setPlaneFromNormal(d, 0, 1, 1, -1, 0, 0, 0); }},
        {"the rest of a face line alone", {item(KindPlane, 0, 0, 3)},
         [](MapDocument& d) { planeForWrite(d, 0, 0, 3).tail = " 0 0 0"; }},
    };
}

TEST(UndoHistory, EachCommandUndoesAndRedoesExactly) {
    for (const Command& command : commands()) {
        SCOPED_TRACE(command.name);
        MapDocument document = smallMap();
        UndoHistory history;
        resetHistory(history, document);
        // The selection is the user's before the command begins; some commands change it, all of them the map.
        document.selection = command.selection;
        document.selectionCount = static_cast<int32_t>(command.selection.size());
        const std::string before = documentDump(document);
        test::CompareOracle oracle;
        oracle.follow(document);

        beginCommand(history, document);
        command.run(document);
        ASSERT_TRUE(endCommand(history, document));
        EXPECT_EQ(oracle.check(history, document, true), "");
        const std::string after = documentDump(document);
        ASSERT_NE(before, after);

        ASSERT_TRUE(undoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), before), "");
        EXPECT_FALSE(undoStep(history, document));
        ASSERT_TRUE(redoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), after), "");
        EXPECT_FALSE(redoStep(history, document));
        // The shadow followed both swaps: a second round trip gives the same texts.
        ASSERT_TRUE(undoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), before), "");
        ASSERT_TRUE(redoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), after), "");
        EXPECT_FALSE(endCommand(history, document));
    }
}

TEST(UndoHistory, CommandsThatChangeNothingRecordNoStep) {
    const std::vector<Command> unchanged = {
        {"nothing at all", {item(KindBrush, 0, 0)}, [](MapDocument&) {}},
        {"a new selection", {item(KindBrush, 0, 0)},
         [](MapDocument& d) { selectOnly(d, KindPlane, 2, 1, 3); }},
        {"a face click that starts a move without moving", {item(KindPlane, 0, 1, 2)},
         [](MapDocument& d) { beginMove(d); }},
        {"a drag out and back", {item(KindBrush, 0, 2), item(KindEntity, 1)},
         [](MapDocument& d) {
             beginMove(d);
             moveSelection(d, testView(), 64, 32, 0);
             moveSelection(d, testView(), 0, 0, 0);
         }},
        {"a value set to what it was", {item(KindEntity, 3)},
         [](MapDocument& d) { *findKeyValue(d, 3, "light") = "300"; }},
        {"a rebuild", {}, [](MapDocument& d) {
             rebuildBrush(d, 2, 1);
             refreshEntity(d, 2);
         }},
    };
    for (const Command& command : unchanged) {
        SCOPED_TRACE(command.name);
        MapDocument document = smallMap();
        UndoHistory history;
        resetHistory(history, document);
        document.selection = command.selection;
        document.selectionCount = static_cast<int32_t>(command.selection.size());
        test::CompareOracle oracle;
        oracle.follow(document);
        beginCommand(history, document);
        command.run(document);
        EXPECT_FALSE(endCommand(history, document));
        EXPECT_EQ(oracle.check(history, document, false), "");
        EXPECT_TRUE(history.steps.empty());
        EXPECT_FALSE(undoStep(history, document));
    }
}

TEST(UndoHistory, AStepKeepsTheAnchorsAMoveStartedWith) {
    // A face selected and anchored by one command, then a different face dragged: undo gives back both the
    // moved face and the anchors the second command wrote.
    MapDocument document = smallMap();
    UndoHistory history;
    resetHistory(history, document);
    setSelection(document, {item(KindPlane, 0, 0, 1)});
    beginCommand(history, document);
    beginMove(document);
    EXPECT_FALSE(endCommand(history, document));

    setSelection(document, {item(KindPlane, 0, 0, 1), item(KindPlane, 2, 1, 4)});
    const std::string before = documentDump(document);
    beginCommand(history, document);
    beginMove(document);
    moveSelection(document, testView(), 0, 16, 0);
    ASSERT_TRUE(endCommand(history, document));
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(dumpDifference(documentDump(document), before), "");
}

TEST(UndoHistory, UndoAndRedoWalkTheStepsAndANewCommandDropsTheRedoSteps) {
    MapDocument document = smallMap();
    UndoHistory history;
    resetHistory(history, document);
    EXPECT_FALSE(undoStep(history, document));
    EXPECT_FALSE(redoStep(history, document));

    std::vector<std::string> texts{documentDump(document)};
    const auto run = [&](std::vector<SelectionItem> selection, const std::function<void(MapDocument&)>& change) {
        beginCommand(history, document);
        document.selection = selection;
        document.selectionCount = static_cast<int32_t>(selection.size());
        change(document);
        ASSERT_TRUE(endCommand(history, document));
        texts.push_back(documentDump(document));
    };
    run({item(KindBrush, 0, 0)}, [](MapDocument& d) { drag(d, 16, 0); });
    run({}, [](MapDocument& d) { addPointEntity(d); });
    run({item(KindEntity, 5)}, [](MapDocument& d) { drag(d, 0, 64); });

    for (int step = 2; step >= 0; --step) {
        ASSERT_TRUE(undoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), texts[static_cast<std::size_t>(step)]), "");
    }
    EXPECT_FALSE(undoStep(history, document));
    for (int step = 1; step <= 2; ++step) {
        ASSERT_TRUE(redoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), texts[static_cast<std::size_t>(step)]), "");
    }

    // A begin during an open command belongs to it; undo and redo wait until it ends.
    beginCommand(history, document);
    setSelection(document, {item(KindBrush, 2, 1)});
    beginCommand(history, document);
    drag(document, 32, 32);
    EXPECT_FALSE(undoStep(history, document));
    EXPECT_FALSE(redoStep(history, document));
    ASSERT_TRUE(endCommand(history, document));
    EXPECT_FALSE(redoStep(history, document));  // the third step is gone
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(dumpDifference(documentDump(document), texts[2]), "");
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(dumpDifference(documentDump(document), texts[1]), "");
}

// Random commands on the small map with random undos and redos between them: after every undo or redo the
// records are the ones recorded at that point of the history, and undoing everything gives back the start.
// (The selection is left out here: commands that change only the selection record no step.)
TEST(UndoHistory, RandomCommandsUndosAndRedosKeepEveryRecordedState) {
    std::mt19937 random(1234);
    // A face's drag anchor is set afresh by every move as it begins, so a step need not bring it back.
    constexpr test::DragAnchors kNoAnchors = test::DragAnchors::Left;
    const auto pick = [&random](int32_t n) {
        return std::uniform_int_distribution<int32_t>(0, n > 0 ? n - 1 : 0)(random);
    };
    // A random item of a random kind that names a record of the document as it is.
    const auto randomItem = [&](const MapDocument& d) {
        const int32_t e = pick(d.entityCount);
        const Entity& entity = d.entities[e];
        if (entity.brushCount == 0 || pick(4) == 0) return item(KindEntity, e);
        const int32_t b = pick(entity.brushCount);
        const int32_t planes = entity.brushes[b].planeCount;
        switch (planes == 0 ? 0 : pick(3)) {
            case 0: return item(KindBrush, e, b);
            case 1: return item(KindPlane, e, b, pick(planes));
            default: return item(KindPoint, e, b, pick(planes), pick(3));
        }
    };

    MapDocument document = smallMap();
    UndoHistory history;
    resetHistory(history, document);
    const std::string start = recordsDump(document, kNoAnchors);
    std::vector<std::string> texts{start};
    test::CompareOracle oracle;
    oracle.follow(document);
    for (int round = 0; round < 1000; ++round) {
        const int32_t action = pick(10);
        if (action <= 2) {
            const bool moved = action < 2 ? undoStep(history, document) : redoStep(history, document);
            if (moved) {
                oracle.follow(document);
                const std::string& recorded = texts[static_cast<std::size_t>(history.doneCount)];
                ASSERT_EQ(dumpDifference(recordsDump(document, kNoAnchors), recorded), "") << "round " << round;
            }
            continue;
        }
        beginCommand(history, document);
        clearSelection(document);
        const int32_t items = 1 + pick(3);
        for (int32_t i = 0; i < items; ++i)
            appendElement(document.selection, document.selectionCount, randomItem(document));
        switch (pick(8)) {
            case 0:
            case 1:
            case 2:
            case 3: drag(document, 16.0 * (pick(9) - 4), 16.0 * (pick(9) - 4)); break;
            case 4:
                deleteSelected(document);
                clearSelection(document);
                break;
            case 5:
                if (pick(2) == 0)
                    addCubeBrush(document, pick(document.entityCount));
                else
                    addPointEntity(document);
                break;
            case 6: {
                const SelectionItem first = document.selection[0];
                if (first.kind != KindEntity)
                    moveBrushToEntity(document, first.entityIndex, first.brushIndex, pick(document.entityCount));
                break;
            }
            default: {
                const int32_t e = pick(document.entityCount);
                const int32_t pair = addKeyValue(document, e);
                document.entities[e].keyValues[pair] = KeyValue{"note", std::to_string(round)};
                break;
            }
        }
        const bool recorded = endCommand(history, document);
        ASSERT_EQ(oracle.check(history, document, recorded), "") << "round " << round;
        if (recorded) {
            texts.resize(static_cast<std::size_t>(history.doneCount));
            texts.push_back(recordsDump(document, kNoAnchors));
        }
        ASSERT_EQ(texts.size(), history.steps.size() + 1);
    }
    while (undoStep(history, document)) {
    }
    EXPECT_EQ(dumpDifference(recordsDump(document, kNoAnchors), start), "");
}

// A history held to a few steps' worth of memory: the oldest steps go first, the ones left undo and redo exactly,
// undo stops where they end, and a limit below one step keeps the newest step alone.
TEST(UndoHistory, AMemoryLimitDropsTheOldestStepsAndTheRestUndoExactly) {
    MapDocument document = smallMap();
    UndoHistory history;
    resetHistory(history, document);
    std::vector<std::string> texts{documentDump(document)};
    const auto dragBrush = [&](int32_t brush, double u) {
        beginCommand(history, document);
        setSelection(document, {item(KindBrush, 0, brush)});
        drag(document, u, 0);
        ASSERT_TRUE(endCommand(history, document));
        texts.push_back(documentDump(document));
    };
    dragBrush(0, 16);
    const std::size_t oneStep = history.steps[0].bytes;
    ASSERT_GT(oneStep, sizeof(Brush));
    setHistoryMemoryLimit(history, 5 * oneStep + oneStep / 2);
    ASSERT_EQ(history.steps.size(), 1u);
    for (int32_t n = 1; n < 20; ++n) {
        dragBrush(n % 3, 16.0 * (n % 2 == 0 ? 1 : -1));
        std::size_t held = 0;
        for (const UndoStep& step : history.steps) held += step.bytes;
        ASSERT_EQ(history.heldBytes, held);
        ASSERT_LE(history.heldBytes, history.memoryLimit);
    }
    const auto kept = static_cast<int32_t>(history.steps.size());
    EXPECT_GE(kept, 4);
    EXPECT_LE(kept, 5);
    EXPECT_EQ(history.doneCount, kept);

    for (int32_t k = 1; k <= kept; ++k) {
        ASSERT_TRUE(undoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), texts[static_cast<std::size_t>(20 - k)]), "") << "undo " << k;
    }
    EXPECT_FALSE(undoStep(history, document)) << "the dropped steps cannot be undone";
    for (int32_t k = kept - 1; k >= 0; --k) {
        ASSERT_TRUE(redoStep(history, document));
        EXPECT_EQ(dumpDifference(documentDump(document), texts[static_cast<std::size_t>(20 - k)]), "") << "redo";
    }

    setHistoryMemoryLimit(history, 0);
    ASSERT_EQ(history.steps.size(), 1u);
    EXPECT_EQ(history.heldBytes, history.steps[0].bytes);
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(dumpDifference(documentDump(document), texts[19]), "");
    EXPECT_FALSE(undoStep(history, document));
}

// A mark tells whether the document has moved on from where it was marked, without comparing the map: a step
// done and undone comes back to it, a mark set during a command holds when the command changed nothing after it,
// and a state dropped from the history or replaced by a new command is never reached again.
TEST(UndoHistory, AMarkHoldsExactlyWhileTheDocumentIsWhereItWasMarked) {
    MapDocument document = smallMap();
    UndoHistory history;
    resetHistory(history, document);
    const auto moveDoor = [&](double u) {
        setSelection(document, {item(KindBrush, 2, 0)});
        drag(document, u, 0);
    };
    EXPECT_FALSE(atMark(history, document, 0)) << "a mark never set";
    setMark(history, document, 0);
    EXPECT_TRUE(atMark(history, document, 0));

    beginCommand(history, document);
    moveDoor(32);
    EXPECT_FALSE(atMark(history, document, 0)) << "during the command";
    ASSERT_TRUE(endCommand(history, document));
    EXPECT_FALSE(atMark(history, document, 0));
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_TRUE(atMark(history, document, 0)) << "undone back to the mark";
    ASSERT_TRUE(redoStep(history, document));
    EXPECT_FALSE(atMark(history, document, 0));

    // Marked in the middle of a command: it holds once the command ends with nothing changed after the mark.
    beginCommand(history, document);
    moveDoor(64);
    setMark(history, document, 1);
    EXPECT_TRUE(atMark(history, document, 1));
    ASSERT_TRUE(endCommand(history, document));
    EXPECT_TRUE(atMark(history, document, 1));
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_FALSE(atMark(history, document, 1));
    ASSERT_TRUE(redoStep(history, document));
    EXPECT_TRUE(atMark(history, document, 1));

    // Marked in the middle of a command that goes on changing: those contents are never reached again, even by
    // moving back by hand.
    beginCommand(history, document);
    moveDoor(-16);
    setMark(history, document, 1);
    moveDoor(-48);
    EXPECT_FALSE(atMark(history, document, 1));
    ASSERT_TRUE(endCommand(history, document));
    EXPECT_FALSE(atMark(history, document, 1));
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_FALSE(atMark(history, document, 1));

    // A new command after the undo replaces the redo step: the marks of its state are never reached again.
    const int32_t done = history.doneCount;
    setMark(history, document, 1);
    beginCommand(history, document);
    moveDoor(16);
    ASSERT_TRUE(endCommand(history, document));
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(history.doneCount, done);
    EXPECT_TRUE(atMark(history, document, 1));

    // The oldest state, once its step is dropped from the history, is never reached again.
    EXPECT_FALSE(atMark(history, document, 0));
    while (undoStep(history, document)) {
    }
    EXPECT_TRUE(atMark(history, document, 0));
    ASSERT_TRUE(redoStep(history, document));
    setHistoryMemoryLimit(history, 0);
    ASSERT_FALSE(undoStep(history, document));
    EXPECT_FALSE(atMark(history, document, 0));
}

// A delete of many brushes on a real map: every removal moves the table's last brush into the freed slot, so
// the undo must put back both the removed records and the order of those that moved.
TEST(UndoHistory, ADeleteOfManyBrushesOnARealMapComesBackExactly) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath("E1M1-edited-ents.map"), document).ok);
    UndoHistory history;
    resetHistory(history, document);
    const std::string fileText = formatMapText(document);
    for (int32_t b = 0; b < document.entities[0].brushCount; b += 3)
        appendElement(document.selection, document.selectionCount, item(KindBrush, 0, b));
    const std::string before = documentDump(document);

    beginCommand(history, document);
    deleteSelected(document);
    clearSelection(document);
    ASSERT_TRUE(endCommand(history, document));
    const std::string after = documentDump(document);
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(dumpDifference(documentDump(document), before), "");
    ASSERT_TRUE(redoStep(history, document));
    EXPECT_EQ(dumpDifference(documentDump(document), after), "");
    ASSERT_TRUE(undoStep(history, document));
    EXPECT_EQ(formatMapText(document), fileText);
}

}  // namespace
}  // namespace zd
