#include "document/texture_axes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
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

// The look-up from a pair to its place: an open-addressing table of places, each slot -1 or a place whose pair
// is compared, kept at most half full. It is probed without the lock, so that threads reading a map at once
// do not queue for pairs the table holds already: a slot changes only once, from -1 to a place whose pair is
// stored before it, and a table that grows is replaced whole by a larger one while the old one stays (its
// places stay true), so a probe that finds no place takes the lock and looks again in the current table.
struct Slots {
    explicit Slots(std::size_t size) : mask(size - 1), places(new std::atomic<int32_t>[size]) {
        for (std::size_t i = 0; i < size; ++i) places[i].store(-1, std::memory_order_relaxed);
    }
    std::size_t mask;
    std::unique_ptr<std::atomic<int32_t>[]> places;
};

// Where a walk of the table from the pair's hash stopped: at the slot holding the pair, or at the free one
// where it would go, with the place the walk read there (-1 for a free slot). A walk without the lock must use
// that place and not read the slot again: a free slot may be taken by another pair the moment after.
struct Probe {
    std::atomic<int32_t>* slot;
    int32_t place;
};

Probe probe(const Slots& table, const Key& key, uint64_t hash) {
    for (std::size_t slot = static_cast<std::size_t>(hash) & table.mask;; slot = (slot + 1) & table.mask) {
        std::atomic<int32_t>& entry = table.places[slot];
        const int32_t place = entry.load(std::memory_order_acquire);
        if (place < 0) return Probe{&entry, -1};
        const TextureAxes& pair = pairAt(place);
        if (Key::of(pair.u, pair.v) == key) return Probe{&entry, place};
    }
}

struct Lookup {
    std::mutex mutex;
    std::atomic<const Slots*> current{nullptr};
    // Every table made, the current one last: a probe may still be going on in an older one.
    std::vector<std::unique_ptr<Slots>> tables;

    // The pair's place, or -1 when the table does not hold it yet; needs no lock.
    int32_t seek(const Key& key, uint64_t hash) const {
        const Slots* table = current.load(std::memory_order_acquire);
        return table != nullptr ? probe(*table, key, hash).place : -1;
    }

    // Only under the lock.
    void grow() {
        const Slots* old = current.load(std::memory_order_relaxed);
        auto larger = std::make_unique<Slots>(old != nullptr ? (old->mask + 1) * 2 : 1024);
        if (old != nullptr)
            for (std::size_t i = 0; i <= old->mask; ++i) {
                const int32_t place = old->places[i].load(std::memory_order_relaxed);
                if (place < 0) continue;
                const TextureAxes& pair = pairAt(place);
                const Key key = Key::of(pair.u, pair.v);
                probe(*larger, key, hashOf(key)).slot->store(place, std::memory_order_relaxed);
            }
        current.store(larger.get(), std::memory_order_release);
        tables.push_back(std::move(larger));
    }

    // The place of the pair, added at the next place when it is new; the caller holds the lock.
    int32_t find(const Key& key, uint64_t hash, const Vec3& u, const Vec3& v) {
        const int32_t count = pairCount.load(std::memory_order_relaxed);
        const Slots* table = current.load(std::memory_order_relaxed);
        if (table == nullptr || static_cast<std::size_t>(count) * 2 >= table->mask + 1) grow();
        // Under the lock no other thread fills a slot, so the walk's slot stays as it read it.
        const Probe found = probe(*current.load(std::memory_order_relaxed), key, hash);
        if (found.place >= 0) return found.place;
        // Two thousand million distinct pairs would take a hundred gigabytes before the places ran out.
        const PlaceSpot spot = placeSpotOf(count);
        TextureAxes* entries = chunks[spot.chunk].load(std::memory_order_relaxed);
        if (entries == nullptr) {
            entries = new TextureAxes[placeChunkSize(spot.chunk)];
            chunks[spot.chunk].store(entries, std::memory_order_release);
        }
        entries[spot.offset] = TextureAxes{u, v};
        pairCount.store(count + 1, std::memory_order_release);
        found.slot->store(count, std::memory_order_release);
        return count;
    }
};

Lookup& lookup() {
    static Lookup* const instance = [] {
        auto* made = new Lookup;
        const Key zero = Key::of(Vec3{}, Vec3{});
        made->find(zero, hashOf(zero), Vec3{}, Vec3{});
        return made;
    }();
    return *instance;
}

// Each thread remembers the places it met last by the pair's hash, so a read on many cores seldom probes the
// shared table; a remembered place is checked against the pair it holds, which never changes. 0 remembers nothing.
thread_local std::array<int32_t, 4096> recent{};

}  // namespace

int32_t internTextureAxes(const Vec3& u, const Vec3& v) {
    const Key key = Key::of(u, v);
    // The zero pair is place 0 from the start.
    if (key == Key{}) return 0;
    const uint64_t hash = hashOf(key);
    int32_t& remembered = recent[static_cast<std::size_t>(hash >> 52)];
    if (remembered != 0) {
        const TextureAxes& pair = pairAt(remembered);
        if (Key::of(pair.u, pair.v) == key) return remembered;
    }
    Lookup& shared = lookup();
    const int32_t held = shared.seek(key, hash);
    if (held >= 0) return remembered = held;
    std::lock_guard<std::mutex> lock(shared.mutex);
    remembered = shared.find(key, hash, u, v);
    return remembered;
}

const TextureAxes& textureAxesAt(int32_t place) {
    // Before the first pair is added the count is 0, and place 0 gives the zero pair it is to hold.
    if (place < 0 || place >= pairCount.load(std::memory_order_acquire)) return kZeroAxes;
    return pairAt(place);
}

}  // namespace zd
