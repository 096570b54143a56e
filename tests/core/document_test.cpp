#include "document/document.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(Table, AppendToEmptyTableGivesIndexZeroAndTheTemplate) {
    std::vector<KeyValue> table;
    int32_t count = 0;
    const KeyValue pattern{"classname", "light"};
    EXPECT_EQ(appendElement(table, count, pattern), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(table[0].key, "classname");
    EXPECT_EQ(table[0].value, "light");
}

TEST(Table, RemovalMovesTheLastRecordIntoTheFreedSlot) {
    struct Case {
        const char* name;
        int32_t size;
        int32_t removed;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"middle", 5, 1, {0, 4, 2, 3}},
        {"first", 3, 0, {2, 1}},
        {"last", 3, 2, {0, 1}},
        {"only", 1, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> table;
        int32_t count = 0;
        for (int32_t i = 0; i < c.size; ++i) appendElement(table, count, i);
        removeElement(table, count, c.removed);
        EXPECT_EQ(table, c.expected) << c.name;
        EXPECT_EQ(count, static_cast<int32_t>(c.expected.size())) << c.name;
    }
}

TEST(Document, NewDocumentHoldsOnlyTheWorldEntity) {
    const MapDocument document = newDocument();
    ASSERT_EQ(document.entityCount, 1);
    ASSERT_EQ(document.entities[0].keyValueCount, 1);
    EXPECT_EQ(document.entities[0].keyValues[0].key, "classname");
    EXPECT_EQ(document.entities[0].keyValues[0].value, "worldspawn");
    EXPECT_EQ(document.entities[0].brushCount, 0);
    EXPECT_EQ(document.entities[0].entityBoxIndex, -1);
    EXPECT_EQ(document.viewCount, 0);
    EXPECT_EQ(document.selectionCount, 0);
}

}  // namespace
}  // namespace zd
