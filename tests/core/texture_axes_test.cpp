#include "document/texture_axes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"
#include "document/map_writer.h"
#include "loading/map_loader.h"

namespace zd {
namespace {

bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double nanWithPayload(uint64_t payload) {
    const uint64_t bits = 0x7ff8000000000000ULL | payload;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Pairs that == would call equal, or that == can never call equal, are told apart and kept by their bits.
TEST(TextureAxes, PairsAreToldApartAndKeptByTheirBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Vec3 u;
        Vec3 v;
    } pairs[] = {
        {"the zero pair", {0, 0, 0}, {0, 0, 0}},
        {"a negative zero", {-0.0, 0, 0}, {0, 0, 0}},
        {"a negative zero in the v axis", {0, 0, 0}, {0, 0, -0.0}},
        {"a plain pair", {1, 0, 0}, {0, -1, 0}},
        {"the axes swapped", {0, -1, 0}, {1, 0, 0}},
        {"a rounding step away", {1, 0, 0}, {0, std::nextafter(-1.0, 0.0), 0}},
        {"a NaN", {nan, 0, 0}, {0, -1, 0}},
        {"a NaN with another payload", {nanWithPayload(5), 0, 0}, {0, -1, 0}},
        {"infinities", {HUGE_VAL, -HUGE_VAL, 0}, {0, 0, 1e-320}},
    };
    std::vector<int32_t> places;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const int32_t place = internTextureAxes(pair.u, pair.v);
        EXPECT_EQ(internTextureAxes(pair.u, pair.v), place) << "the same pair twice";
        EXPECT_TRUE(sameBits(textureAxesAt(place).u, pair.u));
        EXPECT_TRUE(sameBits(textureAxesAt(place).v, pair.v));
        for (int32_t other : places) EXPECT_NE(place, other);
        places.push_back(place);
    }
    EXPECT_EQ(places[0], 0) << "place 0 is the zero pair, the axes of a new face";
    for (int32_t missing : {-1, INT32_MIN, INT32_MAX}) {
        EXPECT_TRUE(sameBits(textureAxesAt(missing).u, Vec3{0, 0, 0})) << missing;
        EXPECT_TRUE(sameBits(textureAxesAt(missing).v, Vec3{0, 0, 0})) << missing;
    }
}

// Threads interning overlapping pairs at once agree on every place, and readers on other threads see each
// pair whole.
TEST(TextureAxes, ThreadsInterningAtOnceAgreeOnEveryPlace) {
    constexpr int32_t kThreads = 8;
    constexpr int32_t kPairs = 5000;  // more than one chunk of the table and more than a thread remembers
    const auto pairOf = [](int32_t n) {
        return TextureAxes{Vec3{1000.5 + n, -0.25 * n, 7}, Vec3{0, 3.0 / (n + 1), -1}};
    };
    std::vector<std::vector<int32_t>> found(kThreads, std::vector<int32_t>(kPairs, -1));
    std::vector<int32_t> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread walks the pairs from another start, so several add new pairs at the same time.
            for (int32_t k = 0; k < kPairs; ++k) {
                const int32_t n = (k + t * kPairs / kThreads) % kPairs;
                const TextureAxes pair = pairOf(n);
                const int32_t place = internTextureAxes(pair.u, pair.v);
                found[static_cast<std::size_t>(t)][static_cast<std::size_t>(n)] = place;
                const TextureAxes& read = textureAxesAt(place);
                if (!sameBits(read.u, pair.u) || !sameBits(read.v, pair.v)) ++wrong[static_cast<std::size_t>(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int32_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
        EXPECT_EQ(found[static_cast<std::size_t>(t)], found[0]) << "thread " << t;
    }
    std::vector<int32_t> sorted = found[0];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two pairs share a place";
}

// Threads each adding pairs no other thread has, all at once, get places that hold their own pairs. Two pairs
// looked for at the same time can come to the same free slot of the table, which one of them then takes; a
// look-up must give the place it compared, not what the slot holds a moment later. Rounds of new pairs keep
// many of them at the ends of the table's runs of taken slots at once, where they meet. It is a race: a look-up
// that reads the slot again failed this test in about one run in five.
TEST(TextureAxes, ThreadsAddingNewPairsAtOnceEachGetTheirOwn) {
    constexpr int32_t kThreads = 8;
    constexpr int32_t kRounds = 200;
    constexpr int32_t kPairsPerRound = 100;
    int32_t wrong = 0;
    for (int32_t round = 0; round < kRounds && wrong == 0; ++round) {
        std::atomic<int32_t> waiting{kThreads};
        std::vector<int32_t> wrongOf(kThreads, 0);
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) std::this_thread::yield();
                for (int32_t n = 0; n < kPairsPerRound; ++n) {
                    const TextureAxes pair{Vec3{-3.5 - t, 0.5 + n, 11.0 + round}, Vec3{0.25, -8, 1}};
                    const TextureAxes& read = textureAxesAt(internTextureAxes(pair.u, pair.v));
                    if (!sameBits(read.u, pair.u) || !sameBits(read.v, pair.v)) ++wrongOf[static_cast<std::size_t>(t)];
                }
            });
        for (std::thread& thread : threads) thread.join();
        for (int32_t count : wrongOf) wrong += count;
        EXPECT_EQ(wrong, 0) << "round " << round;
    }
}

// Pairs the table holds keep their place, for threads that look them up while another thread adds enough new
// pairs to grow the table several times over, and no pair is ever given a second place.
TEST(TextureAxes, HeldPairsKeepTheirPlaceWhileTheTableGrows) {
    constexpr int32_t kHeld = 3000;
    constexpr int32_t kAdded = 100000;
    constexpr int32_t kReaders = 6;
    const auto heldPair = [](int32_t n) { return TextureAxes{Vec3{-7.5, 0.125 * n, 3}, Vec3{n + 0.5, 1, -2}}; };
    const auto addedPair = [](int32_t n) { return TextureAxes{Vec3{n + 0.25, 9, -0.5 * n}, Vec3{2, -1, 0.75}}; };
    std::vector<int32_t> held(kHeld);
    for (int32_t n = 0; n < kHeld; ++n) {
        const TextureAxes pair = heldPair(n);
        held[static_cast<std::size_t>(n)] = internTextureAxes(pair.u, pair.v);
    }
    std::atomic<bool> adding{true};
    std::vector<int32_t> added(kAdded);
    std::thread writer([&] {
        for (int32_t n = 0; n < kAdded; ++n) {
            const TextureAxes pair = addedPair(n);
            added[static_cast<std::size_t>(n)] = internTextureAxes(pair.u, pair.v);
        }
        adding.store(false);
    });
    std::vector<int32_t> moved(kReaders, 0);
    std::vector<int32_t> lookups(kReaders, 0);
    std::vector<std::thread> readers;
    for (int32_t r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            // Each pass comes on a pair from another start, so that the thread's own memory of the places
            // it met keeps missing and the shared table is looked at.
            for (int32_t pass = 0; adding.load() || pass < 2; ++pass)
                for (int32_t k = 0; k < kHeld; ++k) {
                    const int32_t n = (k * 7 + pass * 13 + r) % kHeld;
                    const TextureAxes pair = heldPair(n);
                    if (internTextureAxes(pair.u, pair.v) != held[static_cast<std::size_t>(n)])
                        ++moved[static_cast<std::size_t>(r)];
                    ++lookups[static_cast<std::size_t>(r)];
                }
        });
    writer.join();
    for (std::thread& reader : readers) reader.join();
    for (int32_t r = 0; r < kReaders; ++r) {
        EXPECT_EQ(moved[static_cast<std::size_t>(r)], 0) << "reader " << r << " of " << lookups[static_cast<std::size_t>(r)];
    }
    std::vector<int32_t> every = held;
    every.insert(every.end(), added.begin(), added.end());
    std::sort(every.begin(), every.end());
    EXPECT_EQ(std::adjacent_find(every.begin(), every.end()), every.end()) << "two pairs share a place";
    for (int32_t n = 0; n < kAdded; n += 997) {
        const TextureAxes pair = addedPair(n);
        EXPECT_EQ(internTextureAxes(pair.u, pair.v), added[static_cast<std::size_t>(n)]) << n;
        EXPECT_TRUE(sameBits(textureAxesAt(added[static_cast<std::size_t>(n)]).u, pair.u)) << n;
    }
}

// A Valve face read, copied into another document and written keeps its axes to the bit; a cut line keeps the
// axes it read.
TEST(TextureAxes, AValveFaceKeepsItsAxesThroughAReadAndACopy) {
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) W [ -0 1 0 0.5 ] [ 0 0 -1 -16 ] 0 1 1\n"
        "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) W [ 0.70710678118654757 0.70710678118654757 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) W [ 1 0 0 0 ] [ 0 0 -1 ] 0 1 1\n"
        "}\n}\n";
    const MapDocument document = loadMapText(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(document.entities[0].brushes[0].planeCount, 3);
    const std::vector<Plane>& planes = document.entities[0].brushes[0].planes;
    EXPECT_TRUE(std::signbit(uAxisOf(planes[0]).x)) << "a negative zero is kept";
    EXPECT_EQ(uAxisOf(planes[1]).x, 0.70710678118654757);
    EXPECT_EQ(vAxisOf(planes[2]), (Vec3{0, 0, -1})) << "the cut line keeps the v axis it read";
    MapDocument copy = document;
    const std::string saved = formatMapText(document);
    EXPECT_EQ(formatMapText(copy), saved);
    const MapDocument back = loadMapText(saved.data(), static_cast<int32_t>(saved.size()));
    EXPECT_EQ(formatMapText(back), saved);
    EXPECT_NE(saved.find("[ -0 1 0 0.5 ]"), std::string::npos) << saved;
}

}  // namespace
}  // namespace zd
