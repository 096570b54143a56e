#include "document/compact_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "document/place_chunks.h"

namespace zd {
namespace {

// Where each chunk of texts stands, null until it is made.
constinit std::atomic<std::string*> chunks[kPlaceChunkCount]{};
// Place 0, the empty text, needs no entry: it stands before the first text added.
constinit std::atomic<int32_t> textCount{1};

uint64_t hashOf(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ULL ^ text.size();
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return hash ^ (hash >> 29);
}

std::string_view entryAt(int32_t place) {
    const PlaceSpot spot = placeSpotOf(place);
    return chunks[spot.chunk].load(std::memory_order_acquire)[spot.offset];
}

// The look-up from a text to its place, taken under the lock: an open-addressing table of places, each slot
// 0 (no text: the empty one never enters it) or a place whose text is compared, kept at most half full.
struct Lookup {
    std::mutex mutex;
    std::vector<int32_t> slots;

    std::size_t slotOf(std::string_view text, uint64_t hash) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            const int32_t place = slots[slot];
            if (place == 0 || entryAt(place) == text) return slot;
        }
    }

    void grow() {
        std::vector<int32_t> old(std::max<std::size_t>(1024, slots.size() * 2), 0);
        old.swap(slots);
        for (int32_t place : old)
            if (place != 0) {
                const std::string_view text = entryAt(place);
                slots[slotOf(text, hashOf(text))] = place;
            }
    }

    int32_t find(std::string_view text, uint64_t hash) {
        const int32_t count = textCount.load(std::memory_order_relaxed);
        if (static_cast<std::size_t>(count) * 2 >= slots.size()) grow();
        const std::size_t slot = slotOf(text, hash);
        if (slots[slot] != 0) return slots[slot];
        // Two thousand million distinct texts would take far more memory than a machine has first.
        const PlaceSpot spot = placeSpotOf(count);
        std::string* entries = chunks[spot.chunk].load(std::memory_order_relaxed);
        if (entries == nullptr) {
            entries = new std::string[placeChunkSize(spot.chunk)];
            chunks[spot.chunk].store(entries, std::memory_order_release);
        }
        entries[spot.offset].assign(text);
        textCount.store(count + 1, std::memory_order_release);
        slots[slot] = count;
        return count;
    }
};

Lookup& lookup() {
    static Lookup* const instance = new Lookup;
    return *instance;
}

// Each thread remembers the places it met last, so a read on many cores seldom takes the lock.
thread_local std::array<int32_t, 4096> recent{};

// The place each thread met last: the faces of a brush mostly share one texture, so the next text is most
// often that one again, found without hashing it.
thread_local int32_t lastPlace = 0;

}  // namespace

int32_t internText(std::string_view text) {
    if (text.empty()) return 0;
    if (lastPlace != 0 && entryAt(lastPlace) == text) return lastPlace;
    const uint64_t hash = hashOf(text);
    int32_t& remembered = recent[static_cast<std::size_t>(hash >> 52)];
    if (remembered == 0 || entryAt(remembered) != text) {
        Lookup& shared = lookup();
        std::lock_guard<std::mutex> lock(shared.mutex);
        remembered = shared.find(text, hash);
    }
    lastPlace = remembered;
    return remembered;
}

std::string_view textAt(int32_t place) {
    if (place <= 0 || place >= textCount.load(std::memory_order_acquire)) return {};
    return entryAt(place);
}

}  // namespace zd
