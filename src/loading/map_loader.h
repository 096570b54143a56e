#pragma once

// Loading a map: the scan turns its text into records, and the loader then derives what the editor draws and
// picks from them (every brush rebuilt, every entity refreshed).

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/file_result.h"
#include "document/read_report.h"

namespace zd {

// Scans map text into a new document, rebuilds every brush and then refreshes every entity, on every usable
// core: the text's outline (its entities, pairs and where each brush lies) is read in one pass, and the
// brushes are then read and rebuilt in pieces on all cores. It never rejects anything: whatever the scan
// recognises becomes records, everything else is skipped. When `report` is given, it is filled afresh with
// what could not be read.
MapDocument loadMapText(const char* text, int32_t length, ReadReport* report = nullptr);

// The same on at most `threads` threads (loadMapText takes every usable core), the brushes handed out in
// pieces of `grain`: whatever the threads and pieces, the document and report are the one-thread read's.
MapDocument loadMapTextOn(const char* text, int32_t length, ReadReport* report, int32_t threads,
                          int32_t grain = 64);

// Reads a whole file and loads it into `document`, and `report` when given. When the file cannot be opened or
// read, `document` and `report` are left untouched and the result says why.
FileResult readMapFile(const std::string& path, MapDocument& document, ReadReport* report = nullptr);

}  // namespace zd
