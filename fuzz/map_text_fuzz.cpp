// A map text is read (every brush rebuilt), formatted, read again and formatted again: the two texts must be
// equal, since whatever the editor writes it must read back unchanged; the header lines read back must be the
// ones read the first time, and every face read back must hold the very numbers read the first time.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/map_writer.h"
#include "fuzz_check.h"
#include "kept_numbers.h"
#include "loading/map_loader.h"

namespace {

zd::MapDocument read(const std::string& text) {
    // The reader takes the terminating zero byte as part of the text, as it does for a file.
    return zd::loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
}

// Every face of the read map against the same face of the map read back, or the first that differs.
const char* firstLoss(const zd::MapDocument& read, const zd::MapDocument& back) {
    // A header whose last line had no line end is written with one.
    const std::string& header = read.headerLines;
    const bool ended = header.empty() || header.back() == '\n';
    if (back.headerLines != (ended ? header : header + '\n')) return "the header lines read back are others";
    if (back.entityCount != read.entityCount) return "the entities read back are not as many";
    for (int32_t e = 0; e < read.entityCount; ++e) {
        const zd::Entity& a = read.entities[e];
        const zd::Entity& z = back.entities[e];
        if (z.brushCount != a.brushCount) return "the brushes read back are not as many";
        for (int32_t b = 0; b < a.brushCount; ++b) {
            if (z.brushes[b].planeCount != a.brushes[b].planeCount) return "the faces read back are not as many";
            for (int32_t p = 0; p < a.brushes[b].planeCount; ++p)
                if (!zd::fuzz::keptExactly(a.brushes[b].planes[p], z.brushes[b].planes[p]))
                    return "a number of a face reads back as another double";
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const zd::MapDocument document = read(std::string(reinterpret_cast<const char*>(data), size));
    const std::string first = zd::formatMapText(document);
    const zd::MapDocument again = read(first);
    const std::string second = zd::formatMapText(again);
    if (first != second) zd::fuzz::fail("formatting a read map and reading it back differ", first, second);
    if (const char* loss = firstLoss(document, again)) zd::fuzz::fail(loss, first, second);
    return 0;
}
