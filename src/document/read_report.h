#pragma once

// What the map scan could not read. The scan still opens every text; this only lets the editor tell the
// mapper which lines to look at before a save writes them back as the editor understood them.

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

enum ReadProblemKind : int32_t {
    // A face line that ends (or holds something else) before its y scale; the fields not read keep the
    // defaults, so the face is written back with them.
    ProblemFaceLineCut = 0,
    // The text ends inside a brush or an entity: its closing brace is missing.
    ProblemBrushOpen = 1,
    ProblemEntityOpen = 2,
    // A brush that holds a named block, such as another game's "brushDef", "brushDef3" or "patchDef2": the
    // brush is left out whole rather than read as faces it does not hold.
    ProblemUnreadableBlock = 3,
    // A '{' or a quoted text inside a brush, where only face lines belong: most often a closing brace is
    // missing before it. It is skipped, as all such text is; only the first of a brush is said.
    ProblemStrayText = 4,
};

struct ReadProblem {
    int32_t kind = ProblemFaceLineCut;
    int32_t line = 0;    // 1-based: the face line, the block's name, or the brace that is never closed
    int32_t offset = 0;  // where in the text that is, in bytes
    // The face line from its first '(', the block's name, or the stray text to its line's end, without the
    // line end; cut after
    // kProblemTextLength bytes, and then ending in "...". Empty for a brush or entity left open.
    std::string text;
};

inline constexpr int32_t kProblemTextLength = 100;
// A text of garbage can hold a problem on every line; the report keeps the first few and counts the rest.
inline constexpr int32_t kKeptProblems = 100;

struct ReadReport {
    std::vector<ReadProblem> problems;  // the first kKeptProblems, in the order of the text
    int32_t count = 0;                  // every problem found
};

// The message File > Open gives for a report: the first `shown` problems, one a line, and how many more
// there are; empty when the report holds none.
std::string describeReadReport(const ReadReport& report, const std::string& path, int32_t shown = 5);

}  // namespace zd
