#pragma once

#include <cstdint>

#include "document/document.h"
#include "document/read_report.h"

namespace zd {

// Scans map text into a new document of records alone: nothing is derived from them (no plane equations,
// polygons or entity origins; the loader above does that). It never rejects anything: whatever is recognised
// becomes records, everything else is skipped. Every table is sized to what it holds. When `report` is given,
// it is filled afresh with what could not be read.
MapDocument scanMapText(const char* text, int32_t length, ReadReport* report = nullptr);

// Converts the text of one plane line (everything after its first '(') into a copy of defaultPlane; what
// follows its y scale, up to the line's end, is its tail.
Plane parsePlaneLine(const char* text, int32_t length);

}  // namespace zd
