#pragma once

// Loading a map: the scan turns its text into records, and the loader then derives what the editor draws and
// picks from them (every brush rebuilt, every entity refreshed).

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/file_result.h"
#include "document/read_report.h"
#include "document/work_progress.h"

namespace zd {

// Scans map text into a new document, rebuilds every brush and then refreshes every entity, on every usable
// core: the text's outline (its entities, pairs and where each brush lies) is read in one pass, and the
// brushes are then read and rebuilt in pieces on all cores. It never rejects anything: whatever the scan
// recognises becomes records, everything else is skipped. When `report` is given, it is filled afresh with
// what could not be read.
MapDocument loadMapText(const char* text, int32_t length, ReadReport* report = nullptr);

// The same on at most `threads` threads (loadMapText takes every usable core), the brushes handed out in
// pieces of `grain`: whatever the threads and pieces, the document and report are the one-thread read's.
// When `progress` is given, its whole is set to `length` and its done counts the bytes of text read so far:
// the text before the first brush once the outline is found, then the text of each piece of brushes as it is
// rebuilt, so that it rises to the whole. Its cancel flag is looked at after the outline and before each
// brush; once it is seen the read stops, its half-built document is dropped, `report` is left untouched and
// a document without entities is returned.
inline constexpr int32_t kBrushPieceGrain = 64;
MapDocument loadMapTextOn(const char* text, int32_t length, ReadReport* report, int32_t threads,
                          int32_t grain = kBrushPieceGrain, WorkProgress* progress = nullptr);

// Reads a whole file and loads it into `document`, and `report` when given. When the file cannot be opened or
// read, `document` and `report` are left untouched and the result says why. With `progress`, the load counts
// and checks it as loadMapTextOn does (the reading of the file checks its cancel flag too); a read whose
// cancel flag is set by the time it ends leaves `document` and `report` untouched and returns cancelled.
FileResult readMapFile(const std::string& path, MapDocument& document, ReadReport* report = nullptr,
                       WorkProgress* progress = nullptr);

}  // namespace zd
