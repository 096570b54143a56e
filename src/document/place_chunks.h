#pragma once

// Where a place of a table that only grows stands: the table keeps its entries in chunks that never move
// once made, so a reader needs no lock while a writer adds more. Chunk k holds 1024 << k entries, so 22 chunks
// hold every place an int32_t can name and the chunks made are never more than twice what is used.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zd {

constexpr int32_t kFirstPlaceChunkBits = 10;
constexpr int32_t kPlaceChunkCount = 22;

struct PlaceSpot {
    int32_t chunk;
    std::size_t offset;
};

inline PlaceSpot placeSpotOf(int32_t place) {
    const uint64_t shifted = static_cast<uint64_t>(place) + (uint64_t{1} << kFirstPlaceChunkBits);
    const int32_t width = static_cast<int32_t>(std::bit_width(shifted)) - 1;
    return PlaceSpot{width - kFirstPlaceChunkBits, static_cast<std::size_t>(shifted - (uint64_t{1} << width))};
}

inline std::size_t placeChunkSize(int32_t chunk) { return std::size_t{1} << (chunk + kFirstPlaceChunkBits); }

}  // namespace zd
