#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/file_result.h"

namespace zd {

// Scans map text into a new document, rebuilding every brush and refreshing every entity as it closes. It
// never rejects anything: whatever is recognised becomes records, everything else is skipped.
MapDocument parseMapText(const char* text, int32_t length);

// Converts the text of one plane line (everything after its first '(') into a copy of defaultPlane.
Plane parsePlaneLine(const char* text, int32_t length);

// Reads a whole file and parses it into `document`. When the file cannot be opened or read, `document` is left
// untouched and the result says why.
FileResult readMapFile(const std::string& path, MapDocument& document);

}  // namespace zd
