#pragma once

#include <string>

#include "document/document.h"
#include "document/file_result.h"

namespace zd {

// The whole document in .map layout.
std::string formatMapText(const MapDocument& document);

// Writes the document to `path` through a temporary file in the same folder that replaces the target only
// once it is complete, so a failed write never loses the previous file. The document is not changed.
FileResult writeMapFile(const MapDocument& document, const std::string& path);

}  // namespace zd
