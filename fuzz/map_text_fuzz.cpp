// A map text is read (every brush rebuilt), formatted, read again and formatted again: the two texts must be
// equal, since whatever the editor writes it must read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/map_reader.h"
#include "document/map_writer.h"
#include "fuzz_check.h"

namespace {

std::string readAndFormat(const std::string& text) {
    // The reader takes the terminating zero byte as part of the text, as it does for a file.
    const zd::MapDocument document = zd::parseMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
    return zd::formatMapText(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string first = readAndFormat(text);
    const std::string second = readAndFormat(first);
    if (first != second) zd::fuzz::fail("formatting a read map and reading it back differ", first, second);
    return 0;
}
