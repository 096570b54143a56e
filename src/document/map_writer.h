#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// How a save shares out its text: pieces of `stepsPerPiece` steps (a brush is one, an entity's pairs and its
// closing brace one each) formatted on `threads` threads, at most `window` pieces held at a time (0: twice the
// threads).
struct SaveSplit {
    int32_t threads = 1;
    int32_t stepsPerPiece = 256;
    int32_t window = 0;
};

// formatMapText's text in pieces, formatted as `split` says and handed to `take` one after the other in order on
// the calling thread, while the other threads format the pieces after it; the text of all of them is exactly
// formatMapText's. Stops, and gives false, as soon as `take` does. The document is only read.
bool formatMapPieces(const MapDocument& document, const SaveSplit& split,
                     const std::function<bool(const std::string&)>& take);

// Writes the document to `path` through a temporary file in the same folder that replaces the target only
// once it is complete, so a failed write never loses the previous file. The document is not changed. The text
// is formatted on every usable core while the finished pieces are written, or as `split` says.
FileResult writeMapFile(const MapDocument& document, const std::string& path);
FileResult writeMapFile(const MapDocument& document, const std::string& path, const SaveSplit& split);

// The same safe write of a text already formatted, given whole or in parts written one after the other; it
// touches no document, so it may run on any thread.
FileResult writeMapText(const std::string& text, const std::string& path);
FileResult writeMapText(const std::vector<std::string>& parts, const std::string& path);

// The text of a document formatted a slice at a time, as the document was when the job started, while edits
// go on between the slices (change_journal.h keeps the slots they replace until the job has read them).
struct MapTextJob {
    uint64_t generation = 0;
    bool valveMap = false;
    int32_t brushCount = 0;  // of the entity being formatted, as it was frozen
    bool done = false;
    // The text in parts of about a megabyte, so that it grows without ever being copied to a larger block.
    std::vector<std::string> parts;
    std::size_t size = 0;
};

// The job's text as one string.
std::string mapTextOf(const MapTextJob& job);

// Freezes the document and starts the job's text.
void startMapText(MapDocument& document, MapTextJob& job);

// Formats on from where the job stopped until `budget` has passed (at least one brush or entity) or the text is
// complete, which sets `done` and ends the freeze. False when the document is not the one the job froze any
// more (it was destroyed, replaced or frozen anew): the job is to be dropped.
bool continueMapText(MapDocument& document, MapTextJob& job, std::chrono::steady_clock::duration budget);

}  // namespace zd
