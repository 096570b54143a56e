#pragma once

// The in-memory map: entities with their key/value pairs and brushes, the brushes' planes, the document's
// views and its selection list. Records are named by index paths, never by pointer, because every table may
// move when it grows or shrinks. Texts are kept whole: nothing read from a file is ever cut.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/bounds_index.h"
#include "document/compact_text.h"
#include "document/numeric.h"
#include "document/table.h"
#include "document/texture_axes.h"
#include "document/vec3.h"
#include "document/view_record.h"

namespace zd {

struct Edge {
    Vec3 start;
    Vec3 end;
};

// A side of a brush: its two ends as places in the brush's vertex table, which holds the points already, so an
// edge costs two integers instead of six coordinates and a move translates the vertex table alone.
struct BrushEdge {
    int32_t start = 0;
    int32_t end = 0;
};

struct KeyValue {
    std::string key;
    std::string value;
};

// A texture offset or rotation. Every operation reads and sets it as the whole number a classic face line
// carries; a number read with a fraction, and every number of a Valve face, is also kept exactly as read, so
// that a save writes it back unchanged. Setting a whole number replaces the exact value.
class TextureNumber {
public:
    constexpr TextureNumber() = default;
    constexpr TextureNumber(int32_t whole) : real_(whole) {}
    // A fraction is only ever kept on purpose, through fromReal.
    TextureNumber(double) = delete;

    static constexpr TextureNumber fromReal(double real) {
        TextureNumber number;
        number.real_ = real;
        return number;
    }

    // The whole number: the exact value truncated toward zero, saturated at the int32_t bounds.
    operator int32_t() const { return truncToInt32(real_); }
    double real() const { return real_; }
    // True when the whole number says it all: the value is an int32_t and not a negative zero.
    bool isWhole() const {
        return real_ >= -2147483648.0 && real_ <= 2147483647.0 && real_ == static_cast<double>(truncToInt32(real_)) &&
               !(real_ == 0 && std::signbit(real_));
    }

private:
    double real_ = 0;
};

// The two forms of a face line: the classic one, whose texture axes follow from the face's direction, and
// the Valve 220 one, which carries its own axes and offsets after the texture name in brackets.
enum PlaneForm : int32_t {
    FormClassic = 0,
    FormValve = 1,
};

struct Plane {
    std::array<Vec3, 3> points{};
    // The two texts stand side by side, so that they fill 8 bytes between the 8-byte fields.
    CompactText texture;
    // The rest of the face line after its numbers, as read, without the line end: Quake 2's contents, flags
    // and value, say. Trailing white space (a CR of a CRLF line among it) is not kept, and a rest glued to the
    // last number gets one blank in front, so the text is empty or starts with white space and is written
    // back right after the numbers.
    CompactText tail;
    TextureNumber xOffset;  // the offset along the u axis for a Valve face
    TextureNumber yOffset;  // the offset along the v axis for a Valve face
    TextureNumber rotation;
    double xScale = 1.0;
    double yScale = 1.0;
    // Derived by rebuildBrush; never written to a file.
    Vec3 normal;
    double distance = 0.0;
    // The face polygon is held in its brush's vertex table (see polygonOf): polygonCount corners from
    // polygonStart on, so that a brush keeps all its corners in one table instead of one table per face.
    int32_t polygonStart = 0;
    int32_t polygonCount = 0;
    // The texture's axes of a Valve face, as read, by their place in the table of distinct pairs (see
    // uAxisOf, setTextureAxes); unused by a classic face.
    int32_t textureAxes = 0;
    // The small integers stand together at the end, where they leave no gaps between the 8-byte fields.
    int8_t invalid = 0;
    int8_t dominantAxis = 0;  // 0, 1 or 2, or -1 for none
    int8_t form = FormClassic;
    // Set when a valid face is marked invalid between rebuilds (a typed normal without a direction): until the
    // next rebuild its centre stays the mean of the polygon it was built with, where an invalid face's centre
    // is otherwise its first point.
    int8_t keepsBuiltCenter = 0;
};

inline const Vec3& uAxisOf(const Plane& plane) { return textureAxesAt(plane.textureAxes).u; }
inline const Vec3& vAxisOf(const Plane& plane) { return textureAxesAt(plane.textureAxes).v; }
inline void setTextureAxes(Plane& plane, const Vec3& u, const Vec3& v) {
    plane.textureAxes = internTextureAxes(u, v);
}

// A brush's drag anchors by plane index, in one block on the heap with the count in front of the anchors.
// Most brushes are never dragged, and their empty table is a null pointer, where a std::vector takes three.
// A copy copies the anchors, as a vector's would.
class AnchorTable {
public:
    AnchorTable() noexcept = default;
    AnchorTable(const AnchorTable& other);
    AnchorTable(AnchorTable&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    AnchorTable& operator=(const AnchorTable& other);
    AnchorTable& operator=(AnchorTable&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~AnchorTable() { clear(); }

    std::size_t size() const noexcept { return block_ == nullptr ? 0 : *block_; }
    bool empty() const noexcept { return block_ == nullptr; }
    const Vec3& operator[](std::size_t place) const noexcept { return anchors()[place]; }
    Vec3& operator[](std::size_t place) noexcept { return anchors()[place]; }
    // New places hold (0, 0, 0); a count of 0 frees the block.
    void resize(std::size_t count);
    void push_back(Vec3 anchor);
    void clear() noexcept;
    // What the table holds on the heap.
    std::size_t heapBytes() const noexcept {
        return block_ == nullptr ? 0 : sizeof(std::size_t) + size() * sizeof(Vec3);
    }

private:
    Vec3* anchors() const noexcept { return reinterpret_cast<Vec3*>(block_ + 1); }
    std::size_t* block_ = nullptr;
};

struct Brush {
    std::vector<Plane> planes;
    // Derived by rebuildBrush. The vertices are every face's polygon, plane by plane, corner by corner.
    std::vector<Vec3> vertices;
    std::vector<BrushEdge> edges;
    Vec3 mins;
    // Derived by rebuildBrush and kept by a brush move: the box around every face's centre, so that a face
    // pick can pass by a brush whose faces are all too far off without reading them.
    Vec3 centerMins;
    Vec3 centerMaxs;
    // Where an interactive move last put each face (see movePlaneTo), by plane index. Most faces are never
    // dragged, so the table stays empty until one is; a face beyond its end has the anchor (0, 0, 0).
    AnchorTable dragAnchors;
    // The counts stand together, where they leave no gaps between the 8-byte fields.
    int32_t planeCount = 0;
    int32_t vertexCount = 0;
    int32_t edgeCount = 0;
    int32_t broken = 0;
};

inline Vec3 dragAnchorOf(const Brush& brush, int32_t planeIndex) {
    if (planeIndex < 0 || static_cast<std::size_t>(planeIndex) >= brush.dragAnchors.size()) return Vec3{};
    return brush.dragAnchors[static_cast<std::size_t>(planeIndex)];
}

// Callers write through brushForWrite, as for any other field of the brush.
inline void setDragAnchor(Brush& brush, int32_t planeIndex, Vec3 anchor) {
    if (planeIndex < 0) return;
    const auto place = static_cast<std::size_t>(planeIndex);
    if (place >= brush.dragAnchors.size()) brush.dragAnchors.resize(std::max(brush.planes.size(), place + 1));
    brush.dragAnchors[place] = anchor;
}

// The corners of a face's polygon, read from its brush's vertex table; empty when the plane's corners do not
// lie within that table (a plane copied from elsewhere before its brush is rebuilt).
inline std::span<const Vec3> polygonOf(const Brush& brush, const Plane& plane) {
    const std::size_t size = brush.vertices.size();
    if (plane.polygonStart < 0 || plane.polygonCount <= 0) return {};
    const auto start = static_cast<std::size_t>(plane.polygonStart);
    const auto count = static_cast<std::size_t>(plane.polygonCount);
    if (start > size || count > size - start) return {};
    return {brush.vertices.data() + start, count};
}

// The two ends of a brush edge, read from the vertex table; false when either place lies outside it (an edge
// table that does not belong to the vertex table beside it), and such an edge is drawn nowhere.
inline bool edgePoints(const Brush& brush, const BrushEdge& edge, Vec3& start, Vec3& end) {
    const std::size_t size = brush.vertices.size();
    if (static_cast<std::size_t>(static_cast<uint32_t>(edge.start)) >= size ||
        static_cast<std::size_t>(static_cast<uint32_t>(edge.end)) >= size)
        return false;
    start = brush.vertices[static_cast<std::size_t>(edge.start)];
    end = brush.vertices[static_cast<std::size_t>(edge.end)];
    return true;
}

struct Entity {
    std::vector<KeyValue> keyValues;
    std::vector<Brush> brushes;
    // Derived by refreshEntity.
    Vec3 origin;
    // The counts stand together after the 8-byte fields, where they leave no gap between them.
    int32_t keyValueCount = 0;
    int32_t brushCount = 0;
    int32_t entityBoxIndex = -1;  // derived by refreshEntity
};

// A map holds an entity record for every light and monster, and a read moves each one twice: the two tables,
// the origin, the three counts and the four bytes that round the record up to 8.
static_assert(sizeof(Entity) == 2 * sizeof(std::vector<KeyValue>) + sizeof(Vec3) + 4 * sizeof(int32_t));

enum SelectionKind : int32_t {
    KindNone = 0,
    KindEntity = 1,
    KindBrush = 3,
    KindPlane = 4,
    KindPoint = 5,
};

struct SelectionItem {
    int32_t kind = KindNone;
    int32_t entityIndex = 0;
    int32_t brushIndex = 0;
    int32_t planeIndex = 0;
    int32_t pointIndex = 0;
    Vec3 dragReference;
};

// The old contents of one slot, as it was when the command going on began: an entity record (its pairs and
// derived data with the brush count it had, its own brush table empty) or one brush. A slot beyond its table
// then holds the default record.
struct NotedEntity {
    int32_t entityIndex = 0;
    Entity record;
};

struct NotedBrush {
    int32_t entityIndex = 0;
    int32_t brushIndex = 0;
    Brush brush;
};

// The slots written since the last command ended (change_journal.h): every write to an entity record or a
// brush goes through a function that notes the slot here first, once per command, so that the undo history
// records a step in time proportional to what the command changed. It notes nothing until a history takes
// the document, so loading and tests that keep no history pay nothing.
// The document as it was at one moment, for a reader that goes through it slot by slot while edits go on
// between its slices (an autosave copy formatted a slice at a time): the first write after that moment to a
// slot the reader has not reached yet keeps the slot's old contents here. The reader's place is an entity and
// a brush of it (brush -1: the entity's record is still to be read).
struct FrozenSlots {
    bool active = false;
    uint64_t generation = 0;  // which freeze this is, so that a reader never takes another one's slots
    int32_t entityCount = 0;
    int32_t readerEntity = 0;
    int32_t readerBrush = -1;
    std::vector<NotedEntity> entities;
    std::vector<NotedBrush> brushes;
    std::unordered_map<int32_t, std::size_t> entityPlaces;  // where each kept slot is in its table
    std::unordered_map<int64_t, std::size_t> brushPlaces;
};

struct ChangeJournal {
    bool recording = false;
    int32_t entityCount = 0;  // the entity count when the journal was last cleared
    std::vector<NotedEntity> entities;
    std::vector<NotedBrush> brushes;
    std::unordered_set<int32_t> notedEntities;
    std::unordered_set<int64_t> notedBrushes;
    FrozenSlots frozen;
};

struct MapDocument {
    // The comment lines before the first entity of the file read ("// Game: Quake"), verbatim with their line
    // ends, written back at the top on save; a new map has none.
    std::string headerLines;
    std::vector<Entity> entities;
    int32_t entityCount = 0;
    std::vector<View> views;
    int32_t viewCount = 0;
    std::vector<SelectionItem> selection;
    int32_t selectionCount = 0;
    // Where the figures lie, for paints and picks: derived, never written to a file, and brought up to date
    // by whoever reads it next (hence mutable), from what the writers noted.
    mutable BoundsIndex boundsIndex;
    ChangeJournal journal;
};

inline const Entity defaultEntity{};
inline const KeyValue defaultKeyValue{};
inline const Brush defaultBrush{};
inline const Plane defaultPlane = [] {
    Plane plane;
    plane.points = {Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 0, 0}};
    return plane;
}();
inline const SelectionItem defaultSelectionItem{};

// The six planes of the 64-unit cube from (0, 0, 0) to (64, 64, 64) that new brushes start from.
const std::array<Plane, 6>& cubePlanes();

// The document of a new map: only the world entity, no views, an empty selection.
MapDocument newDocument();

}  // namespace zd
