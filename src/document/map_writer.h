#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/file_result.h"

namespace zd {

// The whole document in .map layout.
std::string formatMapText(const MapDocument& document);

// One entity's share of a chosen set of objects: the brushes chosen, in order. The world (entity 0) gives its
// brushes alone; any other entity its pairs too.
struct ObjectChoice {
    int32_t entityIndex = 0;
    std::vector<int32_t> brushIndices;
};

// The chosen objects in .map layout, as a map file holds them, for the clipboard: each entity but the world as
// a block of its pairs and its chosen brushes, each brush of the world as a bare brush block, as other editors
// copy them. Faces are written as formatMapText writes them; no header lines. Indices out of range are passed
// over.
std::string formatMapObjects(const MapDocument& document, const std::vector<ObjectChoice>& choices);

// Writes the document to `path` through a temporary file in the same folder that replaces the target only
// once it is complete, so a failed write never loses the previous file. The document is not changed.
FileResult writeMapFile(const MapDocument& document, const std::string& path);

}  // namespace zd
