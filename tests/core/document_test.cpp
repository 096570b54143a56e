#include "document/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The drag anchors of a brush copied into an undo step, or a brush moved by a removal, must stay its own: a
// copy that shared the anchors would let a later drag change the step.
TEST(DragAnchors, CopiesAndMovesKeepTheirOwnAnchorsAndNewPlacesStartAtZero) {
    Brush brush;
    brush.planes.resize(3);
    EXPECT_TRUE(brush.dragAnchors.empty());
    EXPECT_EQ(dragAnchorOf(brush, 1), (Vec3{}));
    setDragAnchor(brush, 1, Vec3{1, 2, 3});
    ASSERT_EQ(brush.dragAnchors.size(), 3u);
    EXPECT_EQ(dragAnchorOf(brush, 0), (Vec3{}));
    EXPECT_EQ(dragAnchorOf(brush, 2), (Vec3{}));

    Brush copy = brush;
    setDragAnchor(brush, 1, Vec3{4, 5, 6});
    EXPECT_EQ(dragAnchorOf(copy, 1), (Vec3{1, 2, 3}));
    const Brush& same = copy;
    copy = same;
    EXPECT_EQ(dragAnchorOf(copy, 1), (Vec3{1, 2, 3})) << "assigned to itself";
    copy = brush;
    EXPECT_EQ(dragAnchorOf(copy, 1), (Vec3{4, 5, 6}));

    Brush moved = std::move(copy);
    EXPECT_EQ(dragAnchorOf(moved, 1), (Vec3{4, 5, 6}));
    // Beyond the planes, the table grows to the face asked for; shrinking keeps the anchors before the cut.
    setDragAnchor(moved, 4, Vec3{7, 8, 9});
    ASSERT_EQ(moved.dragAnchors.size(), 5u);
    EXPECT_EQ(dragAnchorOf(moved, 1), (Vec3{4, 5, 6}));
    EXPECT_EQ(dragAnchorOf(moved, 3), (Vec3{}));
    moved.dragAnchors.resize(2);
    EXPECT_EQ(dragAnchorOf(moved, 1), (Vec3{4, 5, 6}));
    EXPECT_EQ(dragAnchorOf(moved, 4), (Vec3{}));
    moved.dragAnchors.clear();
    EXPECT_TRUE(moved.dragAnchors.empty());
    EXPECT_EQ(dragAnchorOf(brush, 1), (Vec3{4, 5, 6})) << "the source keeps its own";
}

TEST(TextureNumber, ReadsAsTheWholeNumberAndKeepsTheExactValue) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        TextureNumber number;
        int32_t whole;
        bool isWhole;  // the whole number says it all, so a classic line writes it with %ld
    };
    const Case cases[] = {
        {"set whole", TextureNumber(-16), -16, true},
        {"a whole real", TextureNumber::fromReal(32.0), 32, true},
        {"a fraction truncates toward zero", TextureNumber::fromReal(31.9979), 31, false},
        {"a negative fraction too", TextureNumber::fromReal(-0.5), 0, false},
        {"a negative zero is not the plain 0", TextureNumber::fromReal(-0.0), 0, false},
        {"past the 32-bit range it saturates", TextureNumber::fromReal(1e10), std::numeric_limits<int32_t>::max(),
         false},
        {"the lowest int32 is whole", TextureNumber::fromReal(-2147483648.0), std::numeric_limits<int32_t>::min(),
         true},
        {"an infinity saturates", TextureNumber::fromReal(-inf), std::numeric_limits<int32_t>::min(), false},
        {"a NaN reads as 0", TextureNumber::fromReal(std::nan("")), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int32_t>(c.number), c.whole) << c.name;
        EXPECT_EQ(c.number.isWhole(), c.isWhole) << c.name;
    }

    // Setting a whole number, as alignment and clearing do, replaces the exact value.
    Plane plane = defaultPlane;
    plane.xOffset = TextureNumber::fromReal(31.9979);
    EXPECT_EQ(plane.xOffset + 1, 32);
    plane.xOffset = 0;
    EXPECT_EQ(plane.xOffset.real(), 0.0);
    EXPECT_TRUE(plane.xOffset.isWhole());
}

// A face's texts keep every byte through copies and assignments, whatever their length, zero bytes and all;
// equal texts share a place in the table and different ones never do.
TEST(CompactText, KeepsEveryByteAndSharesAPlaceOnlyWithAnEqualText) {
    const std::vector<std::string> texts = {
        "",
        "A",
        std::string("\0", 1),
        "*04mwat1_extra_",
        "*04mwat1_extra_l",
        std::string("ab\0cd\0\0", 7),
        std::string("ab\0cd\0\0\0", 8),
        std::string("tail\0with zero bytes", 20),
        std::string(100000, '\xff'),
    };
    std::vector<int32_t> places;
    for (const std::string& text : texts) {
        SCOPED_TRACE("a text of " + std::to_string(text.size()) + " bytes");
        const CompactText made(text);
        EXPECT_EQ(made.view(), text);
        EXPECT_EQ(made.size(), text.size());
        EXPECT_EQ(made.empty(), text.empty());
        EXPECT_EQ(CompactText(std::string(text)).place(), made.place()) << "an equal text made again";
        for (int32_t other : places) EXPECT_NE(made.place(), other);
        places.push_back(made.place());
        const CompactText copy = made;
        EXPECT_EQ(copy, made);
        // Assigning over every other text leaves exactly the new one.
        for (const std::string& other : texts) {
            CompactText target(other);
            target = made;
            EXPECT_EQ(target.str(), text);
            target = other;
            EXPECT_EQ(target.str(), other);
        }
        // A part of the text itself assigned to it.
        CompactText self(text);
        self = self.view().substr(text.size() / 2);
        EXPECT_EQ(self.str(), text.substr(text.size() / 2));
        self.clear();
        EXPECT_TRUE(self.empty());
        EXPECT_EQ(self.view(), "");
    }
    EXPECT_EQ(places[0], 0) << "the empty text is place 0, the text of a new face";
    for (int32_t missing : {-1, INT32_MIN, INT32_MAX}) EXPECT_EQ(textAt(missing), "") << missing;
}

// Threads making overlapping texts at once agree on every place, and each reads every text whole.
TEST(CompactText, ThreadsMakingTextsAtOnceAgreeOnEveryPlace) {
    constexpr int32_t kThreads = 8;
    constexpr int32_t kTexts = 5000;  // more than one chunk of the table and more than a thread remembers
    const auto textOf = [](int32_t n) { return "thread text " + std::to_string(n * 7919) + std::string(n % 40, 'x'); };
    std::vector<std::vector<int32_t>> found(kThreads, std::vector<int32_t>(kTexts, -1));
    std::vector<int32_t> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int32_t k = 0; k < kTexts; ++k) {
                const int32_t n = (k + t * kTexts / kThreads) % kTexts;
                const std::string text = textOf(n);
                const CompactText made(text);
                found[static_cast<std::size_t>(t)][static_cast<std::size_t>(n)] = made.place();
                if (made.view() != text) ++wrong[static_cast<std::size_t>(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int32_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
        EXPECT_EQ(found[static_cast<std::size_t>(t)], found[0]) << "thread " << t;
    }
    std::vector<int32_t> sorted = found[0];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two texts share a place";
}

}  // namespace
}  // namespace zd
