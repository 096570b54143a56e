#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/file_result.h"
#include "document/read_report.h"

namespace zd {

// Scans map text into a new document, rebuilding every brush and refreshing every entity as it closes. It
// never rejects anything: whatever is recognised becomes records, everything else is skipped. When `report`
// is given, it is filled afresh with what could not be read.
MapDocument parseMapText(const char* text, int32_t length, ReadReport* report = nullptr);

// Converts the text of one plane line (everything after its first '(') into a copy of defaultPlane; what
// follows its y scale, up to the line's end, is its tail.
Plane parsePlaneLine(const char* text, int32_t length);

// Reads a whole file and parses it into `document`, and `report` when given. When the file cannot be opened or
// read, `document` and `report` are left untouched and the result says why.
FileResult readMapFile(const std::string& path, MapDocument& document, ReadReport* report = nullptr);

}  // namespace zd
