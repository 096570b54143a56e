#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "document/read_report.h"

namespace zd {

// Scans map text into a new document of records alone: nothing is derived from them (no plane equations,
// polygons or entity origins; the loader above does that). It never rejects anything: whatever is recognised
// becomes records, everything else is skipped. Every table is sized to what it holds. When `report` is given,
// it is filled afresh with what could not be read.
MapDocument scanMapText(const char* text, int32_t length, ReadReport* report = nullptr);

// The same scan in parts, so that the brushes can be read apart, on several threads and in any order, and
// still give what scanMapText gives. The outline reads the entities and their pairs and finds where each
// brush's body lies, leaving every brush slot a copy of defaultBrush; scanBrushBody then reads one brush
// body into its slot; reportScan puts the problems of both in the order the one scan meets them.
struct BrushSpan {
    int32_t entity = 0;
    int32_t brush = 0;
    int32_t start = 0;  // just past the brush's '{'
};

// A problem as the scan meets it, before its line is counted: where it is and the end of its text (none
// when not past the offset).
struct ScanProblem {
    int32_t kind = 0;
    int32_t offset = 0;
    int32_t textEnd = -1;
};

struct MapOutline {
    MapDocument document;
    std::vector<BrushSpan> brushes;  // in the order of the text
    // The problems of the outline itself, each met after the first problemsAfter[i] brushes.
    std::vector<ScanProblem> problems;
    std::vector<int32_t> problemsAfter;
};

MapOutline outlineMapText(const char* text, int32_t length);
// The same outline read in stretches, each from one of `starts` to the next, on up to `threads` threads. A
// stretch is read as if it began between the items of an entity's body; one whose start the read before it
// does not reach in that state is read again from where that read stands, so any starts give what
// outlineMapText gives, and good ones (see outlineSplits) let every stretch be read once, apart.
MapOutline outlineMapTextAt(const char* text, int32_t length, std::vector<int32_t> starts, int32_t threads);
// About `pieces` starts for outlineMapTextAt, spread evenly over the text, each at the '{' that opens a
// line (after blanks or tabs) and a brush's body (the next item a '('), found with little more than a look for braces.
std::vector<int32_t> outlineSplits(const char* text, int32_t length, int32_t pieces);
// Reads the brush body the span names into `brush` (a default brush) and appends its problems, when
// `problems` is given. Brushes of one outline may be read at the same time.
void scanBrushBody(const char* text, int32_t length, const BrushSpan& span, Brush& brush,
                   std::vector<ScanProblem>* problems);
// Fills `report` afresh from the outline's problems and those of every brush (brushProblems[i] of span i).
void reportScan(const char* text, const MapOutline& outline,
                const std::vector<std::vector<ScanProblem>>& brushProblems, ReadReport& report);

// Converts the text of one plane line (everything after its first '(') into a copy of defaultPlane; what
// follows its y scale, up to the line's end, is its tail. `readThrough`, when given, says whether the line was
// read through its y scale (a brush body's scan reports a line that was not). This is the general reading of a
// line; the scan of a brush body reads a line of the usual shape a quicker way that gives the same.
Plane parsePlaneLine(const char* text, int32_t length, bool* readThrough = nullptr);

}  // namespace zd
