#include "document/texture_axes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "document/place_chunks.h"

namespace zd {
namespace {

struct Key {
    std::array<uint64_t, 6> bits{};

    static Key of(const Vec3& u, const Vec3& v) {
        Key key;
        const double values[6] = {u.x, u.y, u.z, v.x, v.y, v.z};
        std::memcpy(key.bits.data(), values, sizeof values);
        return key;
    }
    bool operator==(const Key&) const = default;
};

uint64_t hashOf(const Key& key) {
    uint64_t hash = 0x9e3779b97f4a7c15ULL;
    for (uint64_t word : key.bits) {
        hash ^= word + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        hash *= 0xff51afd7ed558ccdULL;
    }
    return hash ^ (hash >> 33);
}

// Where each chunk stands, null until it is made.
constinit std::atomic<TextureAxes*> chunks[kPlaceChunkCount]{};
constinit std::atomic<int32_t> pairCount{0};

const TextureAxes kZeroAxes{};

const TextureAxes& pairAt(int32_t place) {
    const PlaceSpot spot = placeSpotOf(place);
    return chunks[spot.chunk].load(std::memory_order_acquire)[spot.offset];
}

// The look-up from a pair to its place, taken under the lock: an open-addressing table of places, each slot
// -1 or a place whose pair is compared, kept at most half full.
struct Lookup {
    std::mutex mutex;
    std::vector<int32_t> slots;

    std::size_t slotOf(const Key& key) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hashOf(key)) & mask;; slot = (slot + 1) & mask) {
            const int32_t place = slots[slot];
            if (place < 0) return slot;
            const TextureAxes& pair = pairAt(place);
            if (Key::of(pair.u, pair.v) == key) return slot;
        }
    }

    void grow() {
        std::vector<int32_t> old(std::max<std::size_t>(1024, slots.size() * 2), -1);
        old.swap(slots);
        for (int32_t place : old)
            if (place >= 0) {
                const TextureAxes& pair = pairAt(place);
                slots[slotOf(Key::of(pair.u, pair.v))] = place;
            }
    }

    // The place of the pair, added at the next place when it is new; the caller holds the lock.
    int32_t find(const Key& key, const Vec3& u, const Vec3& v) {
        const int32_t count = pairCount.load(std::memory_order_relaxed);
        if (static_cast<std::size_t>(count) * 2 >= slots.size()) grow();
        const std::size_t slot = slotOf(key);
        if (slots[slot] >= 0) return slots[slot];
        // Two thousand million distinct pairs would take a hundred gigabytes before the places ran out.
        const PlaceSpot spot = placeSpotOf(count);
        TextureAxes* entries = chunks[spot.chunk].load(std::memory_order_relaxed);
        if (entries == nullptr) {
            entries = new TextureAxes[placeChunkSize(spot.chunk)];
            chunks[spot.chunk].store(entries, std::memory_order_release);
        }
        entries[spot.offset] = TextureAxes{u, v};
        pairCount.store(count + 1, std::memory_order_release);
        slots[slot] = count;
        return count;
    }
};

Lookup& lookup() {
    static Lookup* const instance = [] {
        auto* made = new Lookup;
        made->find(Key::of(Vec3{}, Vec3{}), Vec3{}, Vec3{});
        return made;
    }();
    return *instance;
}

// Each thread remembers the places it met last by the pair's hash, so a read on many cores seldom takes the
// lock; a remembered place is checked against the pair it holds, which never changes. 0 remembers nothing.
thread_local std::array<int32_t, 4096> recent{};

}  // namespace

int32_t internTextureAxes(const Vec3& u, const Vec3& v) {
    const Key key = Key::of(u, v);
    // The zero pair is place 0 from the start.
    if (key == Key{}) return 0;
    int32_t& remembered = recent[static_cast<std::size_t>(hashOf(key) >> 52)];
    if (remembered != 0) {
        const TextureAxes& pair = pairAt(remembered);
        if (Key::of(pair.u, pair.v) == key) return remembered;
    }
    Lookup& shared = lookup();
    std::lock_guard<std::mutex> lock(shared.mutex);
    remembered = shared.find(key, u, v);
    return remembered;
}

const TextureAxes& textureAxesAt(int32_t place) {
    // Before the first pair is added the count is 0, and place 0 gives the zero pair it is to hold.
    if (place < 0 || place >= pairCount.load(std::memory_order_acquire)) return kZeroAxes;
    return pairAt(place);
}

}  // namespace zd
