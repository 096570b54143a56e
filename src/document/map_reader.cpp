#include "document/map_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/number_scan.h"

namespace zd {
namespace {

// The plane line conversion works like formatted input over a C string: a zero byte ends the input, every
// item first skips white space, and a failed item stops the whole conversion.
struct LineCursor {
    std::string_view text;
    std::size_t pos = 0;

    bool literal(char c) {
        skipScanSpace(text, pos);
        if (pos == text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    }

    bool real(double& out) { return scanDouble(text, pos, out); }

    // A classic offset or rotation: whole as "%ld" reads it, or exactly when written with a fraction.
    bool textureNumber(TextureNumber& out) {
        double value = 0;
        if (!scanWholeOrFraction(text, pos, value)) return false;
        out = TextureNumber::fromReal(value);
        return true;
    }

    // Every number of a Valve face is a real.
    bool realTextureNumber(TextureNumber& out) {
        double value = 0;
        if (!scanDouble(text, pos, value)) return false;
        out = TextureNumber::fromReal(value);
        return true;
    }

    bool vector(Vec3& out) { return real(out.x) && real(out.y) && real(out.z); }

    // Looks at the next item without taking anything.
    bool nextIs(char c) const {
        std::size_t at = pos;
        skipScanSpace(text, at);
        return at < text.size() && text[at] == c;
    }

    bool word(std::string& out) { return scanWord(text, pos, out); }
    bool word(CompactText& out) {
        thread_local std::string scanned;
        if (!scanWord(text, pos, scanned)) return false;
        out = scanned;
        return true;
    }

    // What is left of the line, up to its end, without trailing white space; a rest glued to the last item
    // gets one blank in front, so that it cannot run into that item's text when the face is written again.
    std::string rest() const {
        const std::size_t lineEnd = std::min(text.find('\n', pos), text.size());
        std::size_t end = lineEnd;
        while (end > pos && isScanSpace(text[end - 1])) --end;
        if (end == pos) return {};
        std::string out;
        if (!isScanSpace(text[pos])) out += ' ';
        out.append(text.substr(pos, end - pos));
        return out;
    }
};

// Stored texts end at a zero byte, as C text does; this also keeps the scan's terminating zero out of a
// quoted string that runs to the end.
std::string textUpTo(const char* from, const char* to) {
    const void* zero = std::memchr(from, '\0', static_cast<size_t>(to - from));
    return std::string(from, zero ? static_cast<const char*>(zero) : to);
}

// Whether the line, without its line end, is a comment: "//" after optional blanks and tabs.
bool isCommentLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first, 2) == "//";
}

// The comment lines in front of the first '{', verbatim with their line ends (a CRLF stays one), which other
// editors fill with the game and the format; other text there is not kept. A line that the '{' itself cuts
// is no whole line and is not kept either; the text ends at a zero byte, as C text does.
std::string headerLinesOf(const char* text, int32_t length) {
    std::string header;
    int32_t lineStart = 0;
    while (lineStart < length) {
        int32_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n' && text[lineEnd] != '{' && text[lineEnd] != '\0') ++lineEnd;
        if (lineEnd < length && text[lineEnd] == '{') break;
        const bool lineFeed = lineEnd < length && text[lineEnd] == '\n';
        const std::string_view line(text + lineStart, static_cast<std::size_t>(lineEnd - lineStart));
        if (isCommentLine(line)) {
            header += line;
            if (lineFeed) header += '\n';
        }
        if (!lineFeed) break;
        lineStart = lineEnd + 1;
    }
    return header;
}

// Converts a plane line (everything after its first '(') into `plane`, which holds defaultPlane; true when
// the line was read through its y scale.
bool readPlaneLine(const char* text, int32_t length, Plane& plane);

// Moves p to the next occurrence of c in the text, or to its end.
void findCharIn(const char* text, int32_t length, int32_t& p, char c) {
    if (p >= length) return;
    const void* found = std::memchr(text + p, c, static_cast<size_t>(length - p));
    p = found ? static_cast<int32_t>(static_cast<const char*>(found) - text) : length;
}

// Where a brush body that starts at p ends: past its closing brace, or at the text's end. The scan of a body
// takes a '(' as the start of a plane line that runs to its line end, and a '}' anywhere else as the end, so
// the end is the first '}' with no '(' in front of it on its line (the first line counted from p). Every
// byte is looked at a bounded number of times, however long the lines.
int32_t brushBodyEnd(const char* text, int32_t length, int32_t p) {
    int32_t at = p;
    int32_t checkedTo = p;  // the current line from its start up to here holds no '(' unless `opened`
    bool opened = false;
    while (true) {
        int32_t close = at;
        findCharIn(text, length, close, '}');
        if (close >= length) return length;
        if (const void* lineEnd = memrchr(text + at, '\n', static_cast<size_t>(close - at))) {
            checkedTo = static_cast<int32_t>(static_cast<const char*>(lineEnd) - text) + 1;
            opened = false;
        }
        if (!opened) opened = std::memchr(text + checkedTo, '(', static_cast<size_t>(close - checkedTo)) != nullptr;
        if (!opened) return close + 1;
        checkedTo = close;
        at = close + 1;
    }
}

// How many plane lines the brush body from p holds, found by the walk its scan takes, so that its plane
// table is sized once.
int32_t planeLinesFrom(const char* text, int32_t length, int32_t p) {
    int32_t count = 0;
    while (p < length) {
        const char c = text[p];
        if (c == '}') break;
        ++p;
        if (c != '(') continue;
        ++count;
        findCharIn(text, length, p, '\n');
    }
    return count;
}

// The outline of a scan: the entities with their pairs, every brush slot a default brush, and where each
// brush's body starts; the problems it meets are noted with how many brushes came before them.
class OutlineScanner {
public:
    OutlineScanner(const char* text, int32_t length, MapOutline& outline)
        : text_(text), length_(length < 0 ? 0 : length), outline_(outline) {}

    void run() {
        MapDocument& document = outline_.document;
        document.headerLines = headerLinesOf(text_, length_);
        while (true) {
            findCharIn(text_, length_, p_, '{');
            if (atEnd()) break;
            ++p_;
            const int32_t e = appendElement(document.entities, document.entityCount, defaultEntity);
            readEntityBody(document, e);
            Entity& entity = document.entities[e];
            entity.brushes.resize(static_cast<std::size_t>(entity.brushCount));
            // The pairs grew one at a time; the table keeps only what it holds.
            entity.keyValues.shrink_to_fit();
            if (atEnd()) break;
        }
        document.entities.shrink_to_fit();
    }

private:
    bool atEnd() const { return p_ >= length_; }

    void stepPast() {
        if (p_ < length_) ++p_;
    }

    // Entity body up to and past its closing brace, or to the end.
    void readEntityBody(MapDocument& document, int32_t e) {
        const int32_t opening = p_ - 1;
        while (p_ < length_) {
            const char c = text_[p_];
            if (c == '{') {
                ++p_;
                if (skippedUnreadableBlock()) continue;
                // The brush slots are made once the entity's count is known.
                outline_.brushes.push_back(BrushSpan{e, document.entities[e].brushCount++, p_});
                p_ = brushBodyEnd(text_, length_, p_);
            } else if (c == '"') {
                readKeyValue(document.entities[e]);
            } else if (c == '}') {
                ++p_;
                return;
            } else {
                ++p_;
            }
        }
        noteProblem(ProblemEntityOpen, opening);
    }

    // A brush whose body starts with a name and a block of its own ("brushDef {", "patchDef2 {") is another
    // game's, whose lines would read as faces that are not there and whose inner braces would close the
    // entity early. Such a brush, from just past its '{', is passed over whole, up to and past its closing
    // brace, and said; true when it was one.
    bool skippedUnreadableBlock() {
        const int32_t opening = p_ - 1;
        int32_t q = p_;
        while (q < length_ && isScanSpace(text_[q])) ++q;
        if (q == length_ || text_[q] == '(' || text_[q] == '{' || text_[q] == '}' || text_[q] == '"') return false;
        const int32_t name = q;
        while (q < length_ && !isScanSpace(text_[q])) ++q;
        const int32_t nameEnd = q;
        while (q < length_ && isScanSpace(text_[q])) ++q;
        if (q == length_ || text_[q] != '{') return false;
        noteProblem(ProblemUnreadableBlock, name, nameEnd);
        p_ = q;
        if (!skipToClosingBrace()) noteProblem(ProblemBrushOpen, opening);
        return true;
    }

    // Moves p past the brace that closes the brush whose body p is in, counting the braces of the blocks
    // inside it. Only a brace standing alone between blanks counts, and quoted texts and "//" comments are
    // passed over whole, so a texture named "{grate" or a quoted "}" cannot end the brush early. False when
    // the text ends first.
    bool skipToClosingBrace() {
        int32_t depth = 1;
        while (p_ < length_) {
            if (isScanSpace(text_[p_])) {
                ++p_;
            } else if (text_[p_] == '"') {
                ++p_;
                findCharIn(text_, length_, p_, '"');
                stepPast();
            } else {
                const int32_t item = p_;
                while (p_ < length_ && !isScanSpace(text_[p_])) ++p_;
                if (p_ - item >= 2 && text_[item] == '/' && text_[item + 1] == '/') {
                    findCharIn(text_, length_, p_, '\n');
                } else if (p_ - item == 1 && text_[item] == '{') {
                    ++depth;
                } else if (p_ - item == 1 && text_[item] == '}') {
                    if (--depth == 0) return true;
                }
            }
        }
        return false;
    }

    // A quoted key, anything up to the next quote, and a quoted value; no escapes, line ends allowed.
    void readKeyValue(Entity& entity) {
        const int32_t index = appendElement(entity.keyValues, entity.keyValueCount, defaultKeyValue);
        KeyValue& pair = entity.keyValues[index];
        ++p_;
        int32_t start = p_;
        findCharIn(text_, length_, p_, '"');
        pair.key = textUpTo(text_ + start, text_ + p_);
        stepPast();
        findCharIn(text_, length_, p_, '"');
        stepPast();
        start = p_;
        findCharIn(text_, length_, p_, '"');
        pair.value = textUpTo(text_ + start, text_ + p_);
        stepPast();
    }

    void noteProblem(int32_t kind, int32_t offset, int32_t textEnd = -1) {
        outline_.problems.push_back(ScanProblem{kind, offset, textEnd});
        outline_.problemsAfter.push_back(static_cast<int32_t>(outline_.brushes.size()));
    }

    const char* text_;
    int32_t length_;
    int32_t p_ = 0;
    MapOutline& outline_;
};

// The problems of a scan, in the order the scan meets them, become the report: every one is counted, the
// first kKeptProblems are kept (and every brace left open, as those come first in the text), and then they
// are put in the order of the text. Lines are counted only here, from the last problem counted, so a clean
// text costs nothing and a broken one at most a few passes over it.
class ReportWriter {
public:
    ReportWriter(const char* text, ReadReport& report) : text_(text), report_(report) {}

    void note(const ScanProblem& raw) {
        ++report_.count;
        const int32_t kind = raw.kind;
        if (kind != ProblemBrushOpen && kind != ProblemEntityOpen &&
            report_.problems.size() >= static_cast<size_t>(kKeptProblems))
            return;
        ReadProblem problem;
        problem.kind = kind;
        problem.offset = raw.offset;
        problem.line = lineAt(raw.offset);
        if (raw.textEnd > raw.offset) problem.text = problemText(raw.offset, raw.textEnd);
        report_.problems.push_back(std::move(problem));
    }

    void finish() {
        std::vector<ReadProblem>& problems = report_.problems;
        std::stable_sort(problems.begin(), problems.end(),
                         [](const ReadProblem& a, const ReadProblem& b) { return a.offset < b.offset; });
        if (problems.size() > static_cast<size_t>(kKeptProblems)) problems.resize(static_cast<size_t>(kKeptProblems));
    }

private:
    int32_t lineAt(int32_t offset) {
        if (offset >= countedTo_)
            countedLines_ += static_cast<int32_t>(std::count(text_ + countedTo_, text_ + offset, '\n'));
        else
            countedLines_ -= static_cast<int32_t>(std::count(text_ + offset, text_ + countedTo_, '\n'));
        countedTo_ = offset;
        return countedLines_ + 1;
    }

    // The text as stored texts are (up to a zero byte), without trailing white space, cut after
    // kProblemTextLength bytes on a character boundary.
    std::string problemText(int32_t from, int32_t to) const {
        std::string text = textUpTo(text_ + from, text_ + to);
        while (!text.empty() && isScanSpace(text.back())) text.pop_back();
        if (text.size() <= static_cast<size_t>(kProblemTextLength)) return text;
        size_t cut = static_cast<size_t>(kProblemTextLength);
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        return text + "...";
    }

    const char* text_;
    ReadReport& report_;
    int32_t countedTo_ = 0;
    int32_t countedLines_ = 0;
};

}  // namespace

namespace {

// The fields read replace the defaults; what follows the y scale is the plane's tail.
bool readPlaneLine(const char* text, int32_t length, Plane& plane) {
    if (length <= 0) return false;
    const void* zero = std::memchr(text, '\0', static_cast<size_t>(length));
    const char* const end = zero ? static_cast<const char*>(zero) : text + length;
    LineCursor line{std::string_view(text, static_cast<size_t>(end - text))};
    for (int32_t i = 0; i < 3; ++i) {
        Vec3& point = plane.points[i];
        if (i > 0 && !(line.literal(')') && line.literal('('))) return false;
        if (!line.real(point.x) || !line.real(point.y) || !line.real(point.z)) return false;
    }
    if (!line.literal(')') || !line.word(plane.texture)) return false;
    if (line.nextIs('[')) {
        // "[ ux uy uz uoffset ] [ vx vy vz voffset ] rotation xscale yscale": the axes start at (0, 0, 0).
        plane.form = FormValve;
        // A line cut among the axes keeps what it read of them, the rest at their defaults.
        Vec3 u = uAxisOf(plane);
        Vec3 v = vAxisOf(plane);
        const bool read = [&] {
            if (!line.literal('[') || !line.vector(u) || !line.realTextureNumber(plane.xOffset)) return false;
            if (!line.literal(']') || !line.literal('[')) return false;
            return line.vector(v) && line.realTextureNumber(plane.yOffset) && line.literal(']');
        }();
        setTextureAxes(plane, u, v);
        if (!read || !line.realTextureNumber(plane.rotation)) return false;
    } else {
        if (!line.textureNumber(plane.xOffset) || !line.textureNumber(plane.yOffset) ||
            !line.textureNumber(plane.rotation))
            return false;
    }
    if (!line.real(plane.xScale) || !line.real(plane.yScale)) return false;
    plane.tail = line.rest();
    return true;
}

}  // namespace

Plane parsePlaneLine(const char* text, int32_t length) {
    Plane plane = defaultPlane;
    readPlaneLine(text, length, plane);
    return plane;
}

MapOutline outlineMapText(const char* text, int32_t length) {
    MapOutline outline;
    OutlineScanner(text, length, outline).run();
    return outline;
}

void scanBrushBody(const char* text, int32_t length, const BrushSpan& span, Brush& brush,
                   std::vector<ScanProblem>* problems) {
    length = length < 0 ? 0 : length;
    int32_t p = span.start;
    const int32_t opening = p - 1;
    auto note = [&](int32_t kind, int32_t offset, int32_t textEnd) {
        if (problems != nullptr) problems->push_back(ScanProblem{kind, offset, textEnd});
    };
    bool strayNoted = false;
    brush.planes.reserve(static_cast<size_t>(planeLinesFrom(text, length, p)));
    while (p < length) {
        const char c = text[p];
        if (c == '(') {
            const int32_t index = appendElement(brush.planes, brush.planeCount, defaultPlane);
            ++p;
            const int32_t start = p;
            findCharIn(text, length, p, '\n');
            if (!readPlaneLine(text + start, p - start, brush.planes[index])) note(ProblemFaceLineCut, start - 1, p);
        } else if (c == '}') {
            return;
        } else {
            // Any other text, a '{' included, is skipped; the first '{' or quote of it is said, as it shows a
            // brace missing.
            if ((c == '{' || c == '"') && !strayNoted) {
                strayNoted = true;
                const void* lineEnd = std::memchr(text + p, '\n', static_cast<size_t>(length - p));
                note(ProblemStrayText, p, lineEnd ? static_cast<int32_t>(static_cast<const char*>(lineEnd) - text) : length);
            }
            ++p;
        }
    }
    note(ProblemBrushOpen, opening, -1);
}

void reportScan(const char* text, const MapOutline& outline,
                const std::vector<std::vector<ScanProblem>>& brushProblems, ReadReport& report) {
    report = ReadReport{};
    ReportWriter writer(text, report);
    std::size_t next = 0;
    const auto outlineProblemsUpTo = [&](std::size_t brushes) {
        for (; next < outline.problems.size() && static_cast<std::size_t>(outline.problemsAfter[next]) <= brushes; ++next)
            writer.note(outline.problems[next]);
    };
    for (std::size_t b = 0; b < outline.brushes.size(); ++b) {
        outlineProblemsUpTo(b);
        if (b < brushProblems.size())
            for (const ScanProblem& problem : brushProblems[b]) writer.note(problem);
    }
    outlineProblemsUpTo(outline.brushes.size());
    writer.finish();
}

MapDocument scanMapText(const char* text, int32_t length, ReadReport* report) {
    MapOutline outline = outlineMapText(text, length);
    std::vector<std::vector<ScanProblem>> brushProblems(report != nullptr ? outline.brushes.size() : 0);
    for (std::size_t b = 0; b < outline.brushes.size(); ++b) {
        const BrushSpan& span = outline.brushes[b];
        Brush& brush = outline.document.entities[static_cast<std::size_t>(span.entity)]
                           .brushes[static_cast<std::size_t>(span.brush)];
        scanBrushBody(text, length, span, brush, report != nullptr ? &brushProblems[b] : nullptr);
    }
    if (report != nullptr) reportScan(text, outline, brushProblems, *report);
    return std::move(outline.document);
}

}  // namespace zd
