/*
 * Builds the message shown after a map was read with problems: a headline with the path, one line
 * for each listed problem, a tally of the rest and a closing sentence about saving. An empty
 * string means there is nothing to tell.
 */
#include "document/read_report.h"

#include <algorithm>

#include "document/number_format.h"

namespace zd {

namespace {

void appendProblem(std::string& out, const ReadProblem& problem) {
    out += "line ";
    appendInteger(out, problem.line);
    switch (problem.kind) {
        case ProblemFaceLineCut: out += ": the face line ends before its scales: " + problem.text; break;
        case ProblemBrushOpen: out += ": the file ends before this brush is closed"; break;
        case ProblemEntityOpen: out += ": the file ends before this entity is closed"; break;
        case ProblemUnreadableBlock:
            out += ": a " + problem.text + " block, which the editor cannot read, is left out";
            break;
        case ProblemStrayText:
            out += ": a brush holds what is no face line (is a closing brace missing?): " + problem.text;
            break;
        default: out += ": the text cannot be read"; break;
    }
    out += '\n';
}

}  // namespace

std::string describeReadReport(const ReadReport& report, const std::string& path, int32_t shown) {
    if (report.count <= 0) return "";
    std::string out = path + " is open, but parts of it could not be read:\n";
    // A negative shown lists nothing, and a large one stops at the problems kept, which can be
    // fewer than those counted.
    const int32_t listed = std::min(std::max(shown, 0), static_cast<int32_t>(report.problems.size()));
    for (int32_t i = 0; i < listed; ++i) appendProblem(out, report.problems[static_cast<size_t>(i)]);
    // Measured against the full count: with 250 found, 100 kept and 5 shown, this says "and 245
    // more".
    if (report.count > listed) {
        out += "and ";
        appendInteger(out, report.count - listed);
        out += " more\n";
    }
    out += "A save writes the map as it is read here.";
    return out;
}

}  // namespace zd
