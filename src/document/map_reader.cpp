#include "document/map_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/number_scan.h"
#include "document/parallel_work.h"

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
        std::string_view scanned;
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

// Converts a plane line (everything after its first '(', up to its end) into `plane`, which holds
// defaultPlane; true when the line was read through its y scale.
bool readPlaneLine(std::string_view text, Plane& plane);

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

// One stretch of the outline, read from its start until the scan stands between items at or past the stretch's
// end. The first stretch starts outside every entity; any other is read as if it started between the items
// of an entity's body, one begun before it (the carried entity, index -1 in its brush spans), and is kept
// only when the stretch before it ends exactly there in that state. Entity and brush indices are the
// stretch's own and problemsAfter counts its own brushes; stitching makes them the text's.
struct OutlinePiece {
    int32_t p = 0;
    bool inEntity = false;
    int32_t openEntity = -1;  // the entity whose body p is in, while inEntity
    bool clean = false;       // stopped exactly at its end, between the items of an entity's body
    Entity carried;           // the pairs and brush count of the carried entity found in this stretch
    std::vector<Entity> entities;
    std::vector<int32_t> openings;  // each entity's '{'
    std::vector<BrushSpan> brushes;
    std::vector<ScanProblem> problems;  // an entity left open that this stretch did not see begin has offset -1
    std::vector<int32_t> problemsAfter;
};

// Reads an outline stretch; run() may be called again with a later end to go on where it stopped.
class OutlineScanner {
public:
    OutlineScanner(const char* text, int32_t length, OutlinePiece& piece)
        : text_(text), length_(length < 0 ? 0 : length), piece_(piece), p_(piece.p) {}
    ~OutlineScanner() { piece_.p = p_; }
    OutlineScanner(const OutlineScanner&) = delete;
    OutlineScanner& operator=(const OutlineScanner&) = delete;

    void run(int32_t to) {
        piece_.clean = false;
        while (true) {
            if (!piece_.inEntity) {
                findCharIn(text_, length_, p_, '{');
                if (atEnd() || p_ >= to) return;
                int32_t count = 0;
                piece_.openEntity = appendElement(piece_.entities, count, defaultEntity);
                piece_.openings.push_back(p_);
                piece_.inEntity = true;
                ++p_;
                continue;
            }
            if (atEnd()) {
                noteProblem(ProblemEntityOpen, piece_.openEntity < 0 ? -1 : piece_.openings[piece_.openEntity]);
                closeEntity();
                return;
            }
            if (p_ >= to) {
                piece_.clean = p_ == to;
                keepPairs();
                return;
            }
            const char c = text_[p_];
            if (c == '{') {
                ++p_;
                if (skippedUnreadableBlock()) continue;
                Entity& entity = openEntity();
                // The brush slots are made once the entity's count is known.
                piece_.brushes.push_back(BrushSpan{piece_.openEntity, entity.brushCount++, p_});
                p_ = brushBodyEnd(text_, length_, p_);
            } else if (c == '"') {
                readKeyValue();
            } else if (c == '}') {
                ++p_;
                closeEntity();
            } else {
                ++p_;
            }
        }
    }

private:
    bool atEnd() const { return p_ >= length_; }

    Entity& openEntity() {
        return piece_.openEntity < 0 ? piece_.carried : piece_.entities[static_cast<std::size_t>(piece_.openEntity)];
    }

    void stepPast() {
        if (p_ < length_) ++p_;
    }

    // The pairs are gathered apart and moved into the entity's table at once, which so holds just what it
    // needs without a copy grown one pair at a time.
    void keepPairs() {
        if (pending_.empty()) return;
        Entity& entity = openEntity();
        entity.keyValues.reserve(entity.keyValues.size() + pending_.size());
        for (KeyValue& pair : pending_) entity.keyValues.push_back(std::move(pair));
        entity.keyValueCount = static_cast<int32_t>(entity.keyValues.size());
        pending_.clear();
    }

    // An entity begun in this stretch gets its brush slots once its count is known; the carried one gets
    // them when the stretches are stitched.
    void closeEntity() {
        keepPairs();
        if (piece_.openEntity >= 0) {
            Entity& entity = openEntity();
            entity.brushes.resize(static_cast<std::size_t>(entity.brushCount));
        }
        piece_.inEntity = false;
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
    void readKeyValue() {
        KeyValue& pair = pending_.emplace_back(defaultKeyValue);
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
        piece_.problems.push_back(ScanProblem{kind, offset, textEnd});
        piece_.problemsAfter.push_back(static_cast<int32_t>(piece_.brushes.size()));
    }

    const char* text_;
    int32_t length_;
    OutlinePiece& piece_;
    int32_t p_;
    std::vector<KeyValue> pending_;
};

// Where each stretch starts (the first at 0, outside every entity), from starts that may be in any order,
// repeated or out of the text.
std::vector<int32_t> pieceStarts(std::vector<int32_t> starts, int32_t length) {
    starts.push_back(0);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    starts.erase(std::remove_if(starts.begin(), starts.end(), [&](int32_t s) { return s < 0 || (s > 0 && s >= length); }),
                 starts.end());
    return starts;
}

// The stretches kept, in the order of the text, become one outline: every entity and brush span takes the
// text's indices, the carried entity of a stretch being the one left open by the stretch before it. Where each
// stretch's records go is counted first, in order; the stretches are then moved into place on up to `threads`
// threads, each freeing what it leaves behind.
MapOutline stitchOutline(const char* text, int32_t length, const std::vector<OutlinePiece*>& kept, int32_t threads) {
    MapOutline outline;
    MapDocument& document = outline.document;
    document.headerLines = headerLinesOf(text, length);
    struct Place {
        std::size_t entities = 0;
        std::size_t brushes = 0;
        std::size_t problems = 0;
        int32_t open = -1;  // the text's index of the entity the stretch carries
        int32_t carriedBrushBase = 0;
        int32_t openOpening = -1;  // where that entity's '{' stands
    };
    std::vector<Place> places(kept.size());
    Place next;
    // The entity left open so far, as the stretch that began it holds it until it is moved.
    Entity* openEntity = nullptr;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        OutlinePiece& piece = *kept[k];
        Place& place = places[k];
        place = next;
        if (openEntity != nullptr) {
            Entity& entity = *openEntity;
            place.carriedBrushBase = entity.brushCount;
            entity.brushCount += piece.carried.brushCount;
            entity.keyValues.reserve(entity.keyValues.size() + piece.carried.keyValues.size());
            for (const KeyValue& pair : piece.carried.keyValues)
                appendElement(entity.keyValues, entity.keyValueCount, pair);
        }
        next.entities += piece.entities.size();
        next.brushes += piece.brushes.size();
        next.problems += piece.problems.size();
        if (!piece.inEntity) {
            next.open = -1;
            next.openOpening = -1;
            openEntity = nullptr;
        } else if (piece.openEntity >= 0) {
            next.open = static_cast<int32_t>(place.entities) + piece.openEntity;
            next.openOpening = piece.openings[static_cast<std::size_t>(piece.openEntity)];
            openEntity = &piece.entities[static_cast<std::size_t>(piece.openEntity)];
        }
        next.carriedBrushBase = 0;
    }
    document.entities.resize(next.entities);
    outline.brushes.resize(next.brushes);
    outline.problems.resize(next.problems);
    outline.problemsAfter.resize(next.problems);
    parallelFor(static_cast<int32_t>(kept.size()), 1, threads, [&](int32_t begin, int32_t end) {
        for (int32_t k = begin; k < end; ++k) {
            OutlinePiece& piece = *kept[static_cast<std::size_t>(k)];
            const Place& place = places[static_cast<std::size_t>(k)];
            const auto entityBase = static_cast<int32_t>(place.entities);
            for (std::size_t j = 0; j < piece.entities.size(); ++j) {
                Entity& entity = document.entities[place.entities + j];
                entity = std::move(piece.entities[j]);
                // An entity that a later stretch carried, or that the text left open, has its brush slots
                // made here.
                if (entity.brushes.size() != static_cast<std::size_t>(entity.brushCount))
                    entity.brushes.resize(static_cast<std::size_t>(entity.brushCount));
            }
            for (std::size_t j = 0; j < piece.brushes.size(); ++j) {
                const BrushSpan& span = piece.brushes[j];
                outline.brushes[place.brushes + j] =
                    span.entity < 0 ? BrushSpan{place.open, place.carriedBrushBase + span.brush, span.start}
                                    : BrushSpan{entityBase + span.entity, span.brush, span.start};
            }
            for (std::size_t j = 0; j < piece.problems.size(); ++j) {
                ScanProblem problem = piece.problems[j];
                if (problem.offset < 0 && place.open >= 0) problem.offset = place.openOpening;
                outline.problems[place.problems + j] = problem;
                outline.problemsAfter[place.problems + j] = static_cast<int32_t>(place.brushes) + piece.problemsAfter[j];
            }
            piece = OutlinePiece{};
        }
    });
    document.entityCount = static_cast<int32_t>(document.entities.size());
    return outline;
}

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
bool readPlaneLine(std::string_view text, Plane& plane) {
    if (text.empty()) return false;
    LineCursor line{text};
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

// The items of a face line read straight from the text, each as LineCursor reads it: a short decimal in line,
// any other number by the general readers. The line's end is not looked for first: the text is read up to its
// end, but white space is skipped only up to a line feed, where every item fails as it would at the end of the
// line alone. No item takes white space, so none goes on past a line feed, nor takes a zero byte or looks past
// one. Every reader is put in line where it is used, so that the place in the line stays in a register.
struct UsualLine {
    const char* const start;
    const char* const end;
    const char* s;

    [[gnu::always_inline]] void blank() {
        while (s < end && *s != '\n' && isScanSpace(*s)) ++s;
    }

    // Whether the line ends here, having been skipped to its next item.
    [[gnu::always_inline]] bool lineEnds() const { return s == end || *s == '\n'; }

    [[gnu::always_inline]] bool literal(char c) {
        blank();
        if (s == end || *s != c) return false;
        ++s;
        return true;
    }

    [[gnu::always_inline]] bool real(double& out) {
        blank();
        if (s < end)
            if (const char* const next = number_scan_detail::shortDecimal(s, end, out)) {
                s = next;
                return true;
            }
        if (lineEnds()) return false;
        std::size_t pos = static_cast<std::size_t>(s - start);
        const bool read =
            number_scan_detail::scanOtherDouble(std::string_view(start, static_cast<std::size_t>(end - start)), pos, out);
        s = start + pos;
        return read;
    }

    // A classic offset or rotation: a whole number of at most nine digits in line, anything else as
    // scanWholeOrFraction reads it.
    [[gnu::always_inline]] bool whole(TextureNumber& out) {
        blank();
        const char* q = s;
        const bool negative = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+')) ++q;
        const char* const first = q;
        int32_t magnitude = 0;
        for (; q < end && number_scan_detail::isDigit(*q) && q - first < 9; ++q) magnitude = magnitude * 10 + (*q - '0');
        if (q > first && !(q < end && (number_scan_detail::isDigit(*q) || *q == '.' || *q == 'e' || *q == 'E'))) {
            out = TextureNumber(negative ? -magnitude : magnitude);
            s = q;
            return true;
        }
        if (lineEnds()) return false;
        std::size_t pos = static_cast<std::size_t>(s - start);
        double value = 0;
        if (!scanWholeOrFraction(std::string_view(start, static_cast<std::size_t>(end - start)), pos, value)) return false;
        out = TextureNumber::fromReal(value);
        s = start + pos;
        return true;
    }
};

// A face line of the usual shape read in one go from `start`, just past its '(', in a text that ends at `end`:
// the items of readPlaneLine in its order, up to a y scale and a tail without a zero byte. When the line was
// read through its y scale, `plane` holds what readPlaneLine gives for the line alone, and the line's end (its
// line feed or the text's end) is returned; null, `plane` then written in part, for anything else (a line cut
// short, a stray item, a zero byte in the name or the tail), which readPlaneLine then reads from the start. A
// zero byte ends the line for readPlaneLine, but no number or bracket takes one, so a line read through holds
// none before its tail.
const char* readUsualPlaneLine(const char* const start, const char* const end, Plane& plane) {
    UsualLine line{start, end, start};
    double points[9];
    for (int32_t k = 0; k < 9; ++k) {
        if ((k == 3 || k == 6) && !(line.literal(')') && line.literal('('))) return nullptr;
        if (!line.real(points[k])) return nullptr;
    }
    if (!line.literal(')')) return nullptr;
    line.blank();
    const char* const name = line.s;
    while (line.s < end && !isScanSpace(*line.s) && *line.s != '\0') ++line.s;
    if (line.s == name || (line.s < end && *line.s == '\0')) return nullptr;
    const std::string_view texture(name, static_cast<std::size_t>(line.s - name));
    line.blank();
    const bool valve = line.s < end && *line.s == '[';
    // "[ ux uy uz uoffset ] [ vx vy vz voffset ] rotation"
    double axes[9];
    if (valve) {
        ++line.s;
        for (int32_t k = 0; k < 9; ++k) {
            if (k == 4 && !(line.literal(']') && line.literal('['))) return nullptr;
            if (k == 8 && !line.literal(']')) return nullptr;
            if (!line.real(axes[k])) return nullptr;
        }
        plane.xOffset = TextureNumber::fromReal(axes[3]);
        plane.yOffset = TextureNumber::fromReal(axes[7]);
        plane.rotation = TextureNumber::fromReal(axes[8]);
    } else {
        TextureNumber* const numbers[] = {&plane.xOffset, &plane.yOffset, &plane.rotation};
        for (TextureNumber* number : numbers)
            if (!line.whole(*number)) return nullptr;
    }
    double scales[2];
    for (double& scale : scales)
        if (!line.real(scale)) return nullptr;
    // The tail, as LineCursor::rest takes it: mostly none, the line feed coming next.
    const char* const s = line.s;
    const char* lineEnd = s;
    if (lineEnd < end && *lineEnd != '\n') {
        const void* feed = std::memchr(lineEnd, '\n', static_cast<size_t>(end - lineEnd));
        lineEnd = feed ? static_cast<const char*>(feed) : end;
    }
    const char* tailEnd = lineEnd;
    while (tailEnd > s && isScanSpace(tailEnd[-1])) --tailEnd;
    if (tailEnd > s) {
        if (std::memchr(s, '\0', static_cast<size_t>(tailEnd - s)) != nullptr) return nullptr;
        if (isScanSpace(*s)) {
            plane.tail = std::string_view(s, static_cast<std::size_t>(tailEnd - s));
        } else {
            std::string glued = " ";
            glued.append(s, static_cast<std::size_t>(tailEnd - s));
            plane.tail = glued;
        }
    }
    for (int32_t i = 0; i < 3; ++i) plane.points[i] = Vec3{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    plane.xScale = scales[0];
    plane.yScale = scales[1];
    // The tables of names and axes gain only what a line read through holds.
    plane.texture = texture;
    if (valve) {
        plane.form = FormValve;
        setTextureAxes(plane, Vec3{axes[0], axes[1], axes[2]}, Vec3{axes[4], axes[5], axes[6]});
    }
    return lineEnd;
}

}  // namespace

Plane parsePlaneLine(const char* text, int32_t length, bool* readThrough) {
    Plane plane = defaultPlane;
    if (readThrough != nullptr) *readThrough = false;
    if (length <= 0) return plane;
    // A zero byte ends the line, as it ends C text.
    const void* zero = std::memchr(text, '\0', static_cast<size_t>(length));
    const char* const end = zero ? static_cast<const char*>(zero) : text + length;
    const bool read = readPlaneLine(std::string_view(text, static_cast<size_t>(end - text)), plane);
    if (readThrough != nullptr) *readThrough = read;
    return plane;
}

MapOutline outlineMapText(const char* text, int32_t length) { return outlineMapTextAt(text, length, {}, 1); }

MapOutline outlineMapTextAt(const char* text, int32_t length, std::vector<int32_t> starts, int32_t threads) {
    length = length < 0 ? 0 : length;
    starts = pieceStarts(std::move(starts), length);
    const auto count = static_cast<int32_t>(starts.size());
    const auto endOf = [&](int32_t i) { return i + 1 < count ? starts[static_cast<std::size_t>(i) + 1] : length; };
    std::vector<OutlinePiece> pieces(starts.size());
    parallelFor(count, 1, threads, [&](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i) {
            OutlinePiece& piece = pieces[static_cast<std::size_t>(i)];
            piece.p = starts[static_cast<std::size_t>(i)];
            piece.inEntity = i > 0;
            OutlineScanner(text, length, piece).run(endOf(i));
        }
    });
    // A stretch is kept when the one before it, itself kept, stopped exactly at its start inside an entity's
    // body, as it assumed; otherwise the stretch before it goes on over it, as the one-pass read would.
    std::vector<OutlinePiece*> kept{&pieces[0]};
    for (int32_t i = 1; i < count; ++i) {
        OutlinePiece& last = *kept.back();
        if (last.clean && last.p == starts[static_cast<std::size_t>(i)])
            kept.push_back(&pieces[static_cast<std::size_t>(i)]);
        else
            OutlineScanner(text, length, last).run(endOf(i));
    }
    return stitchOutline(text, length, kept, threads);
}

std::vector<int32_t> outlineSplits(const char* text, int32_t length, int32_t pieces) {
    std::vector<int32_t> splits;
    if (pieces <= 1 || length <= 0) return splits;
    // Looking further than this for a brush's brace would make a piece's start cost more than it saves.
    constexpr int32_t kLongestLook = 1 << 20;
    int32_t after = 0;
    for (int32_t i = 1; i < pieces; ++i) {
        int32_t p = std::max(after, static_cast<int32_t>(int64_t{length} * i / pieces));
        const int32_t lookTo = static_cast<int32_t>(std::min<int64_t>(length, int64_t{p} + kLongestLook));
        while (true) {
            findCharIn(text, lookTo, p, '{');
            if (p >= lookTo) break;
            int32_t q = p + 1;
            while (q < length && isScanSpace(text[q])) ++q;
            int32_t lineStart = p;
            while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) --lineStart;
            if (lineStart > 0 && text[lineStart - 1] == '\n' && q < length && text[q] == '(') {
                splits.push_back(p);
                after = p + 1;
                break;
            }
            ++p;
        }
    }
    return splits;
}

void scanBrushBody(const char* text, int32_t length, const BrushSpan& span, Brush& brush,
                   std::vector<ScanProblem>* problems) {
    length = length < 0 ? 0 : length;
    const int32_t opening = span.start - 1;
    auto note = [&](int32_t kind, int32_t offset, int32_t textEnd) {
        if (problems != nullptr) problems->push_back(ScanProblem{kind, offset, textEnd});
    };
    // A '(' starts a plane line that runs to its line end, a '}' ends the body, and any other text, a '{'
    // included, is passed over. The lines are not counted first: the brush's table is made for as many faces
    // as the thread's brush before had, which the brushes of a map mostly share, and is fitted to its size
    // when it has not.
    thread_local int32_t facesBefore = 6;
    std::vector<Plane>& planes = brush.planes;
    planes.reserve(planes.size() + static_cast<size_t>(facesBefore));
    const std::size_t firstFace = planes.size();
    bool closed = false;
    bool strayNoted = false;  // only the first '{' or quote passed over is said: it shows a brace missing
    int32_t p = span.start;
    while (p < length) {
        const char c = text[p];
        if (c == '(') {
            const int32_t start = p + 1;
            Plane& plane = planes.emplace_back(defaultPlane);
            if (const char* const lineEnd = readUsualPlaneLine(text + start, text + length, plane)) {
                p = static_cast<int32_t>(lineEnd - text);
                continue;
            }
            p = start;
            findCharIn(text, length, p, '\n');
            // Any other line is read the general way, which a zero byte ends, as it ends C text.
            plane = defaultPlane;
            const void* zero = std::memchr(text + start, '\0', static_cast<size_t>(p - start));
            const int32_t cut = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - text) : p;
            if (!readPlaneLine(std::string_view(text + start, static_cast<size_t>(cut - start)), plane))
                note(ProblemFaceLineCut, start - 1, p);
        } else if (c == '}') {
            closed = true;
            break;
        } else {
            if ((c == '{' || c == '"') && !strayNoted) {
                strayNoted = true;
                int32_t lineEnd = p;
                findCharIn(text, length, lineEnd, '\n');
                note(ProblemStrayText, p, lineEnd);
            }
            ++p;
        }
    }
    if (planes.capacity() != planes.size()) planes.shrink_to_fit();
    brush.planeCount = static_cast<int32_t>(planes.size());
    // A brush without faces, or one of a great many, says little about the next.
    const auto faces = static_cast<int32_t>(planes.size() - firstFace);
    if (faces > 0) facesBefore = std::min(faces, 256);
    if (!closed) note(ProblemBrushOpen, opening, -1);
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
