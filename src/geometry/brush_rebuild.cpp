#include "geometry/brush_rebuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/plane_equation.h"

namespace zd {
namespace {

constexpr double kStartSquareHalfSize = 16384.0;
constexpr double kMinsStart = 200000.0;

// A polygon being clipped: corners in a buffer that only ever grows. The rebuild runs on every mouse move of a
// face drag, so a face is clipped back and forth between two of these and only the finished polygon is
// copied into the face's own table: once they have grown to the largest polygon seen, clipping allocates
// nothing, and each face's table holds just its corners.
struct ClipPolygon {
    std::vector<Vec3> storage;
    std::size_t size = 0;

    const Vec3* begin() const { return storage.data(); }
    const Vec3* end() const { return storage.data() + size; }

    // Room for `corners` corners; what the buffer held is not kept.
    Vec3* room(std::size_t corners) {
        if (storage.size() < corners) storage.resize(std::max(corners, 2 * storage.size()));
        return storage.data();
    }
};

thread_local ClipPolygon clipInput;
thread_local ClipPolygon clipOutput;

// Planes that clip the faces of a brush: each distinct equation once. A plane whose normal and distance
// equal those of an earlier plane of the brush cuts nothing the earlier one did not, so clipping by it again
// is skipped; without that, a file of thousands of copies of one plane line takes hours to read.
// The tables only ever grow, so that a drag's rebuilds allocate nothing; the first `distinct` places of
// `first` and `second` and the first planes' places of `classOf` are the brush's.
struct Clippers {
    std::vector<int32_t> first;   // the first plane of each distinct equation, in plane order
    std::vector<int32_t> second;  // per equation, its second plane, or -1
    std::vector<int32_t> classOf; // per plane, the index of its equation in `first`, or -1 when invalid
    std::size_t distinct = 0;
};

thread_local Clippers clipperScratch;

// A brush of a few dozen planes is searched linearly for its distinct equations, which allocates nothing
// during a drag; only larger ones, which no real map holds, use a hash table.
constexpr std::size_t kLinearSearchLimit = 64;

// The most distinct planes that clip a face: a brush of up to this many is drawn whole (real brushes that the
// compiler takes reach a few hundred, a cylinder of 360 sides for one). Clipping costs the number of faces
// times the number of clippers times the polygon's size, so a crafted brush of a hundred thousand distinct
// planes would take hours; a brush beyond the limit is marked broken, so it shows in the warning colour, and
// its faces are clipped by its first kBrokenBrushClippers planes only, which keeps it as quick to read as
// before; its planes are all kept and saved.
constexpr std::size_t kMostClippers = 512;
constexpr std::size_t kBrokenBrushClippers = 64;

// The most clipping work, in polygon corners visited, that the faces of a brush clipped by `count` distinct
// planes may take. A convex brush's faces have six corners on average, so a real one takes a few corners per
// clip (the 362-sided cylinder about 0.7 M in all, against 1.6 M allowed); a crafted one whose planes all pass
// through one line grows every face by a corner a clip, and a file of such brushes took seconds a megabyte.
// Past the budget the brush is broken and its faces are clipped by its first kBrokenBrushClippers planes, as a
// brush of too many planes is.
std::uint64_t clipWorkBudget(std::size_t count) { return 12 * static_cast<std::uint64_t>(count) * count; }

// How a face step ended: its polygon built, the face keeping the polygon it had, or the clipping work
// budget spent, with nothing appended.
enum class FaceBuild { Built, Kept, OverBudget };

// How many distinct planes clip each face of a brush with these clippers.
std::size_t clipperCount(const Clippers& clippers) {
    return clippers.distinct <= kMostClippers ? clippers.distinct : kBrokenBrushClippers;
}

std::uint64_t mixBits(std::uint64_t bits) {
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    bits *= 0xc4ceb9fe1a85ec53ULL;
    bits ^= bits >> 33;
    return bits;
}

// Hash of a coordinate that agrees with ==: 0.0 and -0.0 hash alike.
std::uint64_t hashOf(double value) {
    if (value == 0.0) value = 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return mixBits(bits);
}

std::uint64_t hashOf(Vec3 v) {
    return mixBits(mixBits(hashOf(v.x) ^ (hashOf(v.y) + 0x9e3779b97f4a7c15ULL)) ^ hashOf(v.z));
}

bool hasNaN(Vec3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

bool sameEquation(const Plane& a, const Plane& b) { return a.normal == b.normal && a.distance == b.distance; }

struct EquationHash {
    const std::vector<Plane>* planes;
    std::size_t operator()(int32_t i) const {
        const Plane& plane = (*planes)[static_cast<std::size_t>(i)];
        return static_cast<std::size_t>(mixBits(hashOf(plane.normal) ^ hashOf(plane.distance)));
    }
};

struct EquationEqual {
    const std::vector<Plane>* planes;
    bool operator()(int32_t a, int32_t b) const {
        return sameEquation((*planes)[static_cast<std::size_t>(a)], (*planes)[static_cast<std::size_t>(b)]);
    }
};

// Sorts the valid planes of the brush into distinct equations. A NaN never equals anything, so a plane with
// one is an equation of its own, as the comparison of its coordinates would have it.
void findClippers(const std::vector<Plane>& planes, Clippers& clippers) {
    const std::size_t planeCount = planes.size();
    if (clippers.classOf.size() < planeCount) {
        const std::size_t size = std::max(planeCount, 2 * clippers.classOf.size());
        clippers.first.resize(size);
        clippers.second.resize(size);
        clippers.classOf.resize(size);
    }
    int32_t* const first = clippers.first.data();
    int32_t* const second = clippers.second.data();
    int32_t* const classOf = clippers.classOf.data();
    std::size_t distinct = 0;
    // Only a brush of more than kLinearSearchLimit equations makes the hash table.
    std::optional<std::unordered_set<int32_t, EquationHash, EquationEqual>> known;
    for (std::size_t q = 0; q < planeCount; ++q) {
        const Plane& plane = planes[q];
        classOf[q] = -1;
        if (plane.invalid != 0) continue;
        const int32_t index = static_cast<int32_t>(q);
        int32_t found = -1;
        if (!hasNaN(plane.normal) && !std::isnan(plane.distance)) {
            if (distinct < kLinearSearchLimit) {
                for (std::size_t c = 0; c < distinct; ++c)
                    if (sameEquation(planes[static_cast<std::size_t>(first[c])], plane)) {
                        found = static_cast<int32_t>(c);
                        break;
                    }
            } else {
                if (!known) {
                    known.emplace(0, EquationHash{&planes}, EquationEqual{&planes});
                    for (std::size_t c = 0; c < distinct; ++c)
                        if (!hasNaN(planes[static_cast<std::size_t>(first[c])].normal) &&
                            !std::isnan(planes[static_cast<std::size_t>(first[c])].distance))
                            known->insert(first[c]);
                }
                const auto hit = known->find(index);
                if (hit != known->end()) found = classOf[static_cast<std::size_t>(*hit)];
            }
        }
        if (found >= 0) {
            classOf[q] = found;
            if (second[static_cast<std::size_t>(found)] < 0) second[static_cast<std::size_t>(found)] = index;
            continue;
        }
        classOf[q] = static_cast<int32_t>(distinct);
        first[distinct] = index;
        second[distinct] = -1;
        ++distinct;
        if (known && !hasNaN(plane.normal) && !std::isnan(plane.distance)) known->insert(index);
    }
    clippers.distinct = distinct;
}

// The edge table's look-up: an open-addressing table of edge indices, keyed by a hash that both directions of
// a side share, so each side costs one probe or a few instead of a search through every stored edge. Slots
// carry the stamp of the rebuild that filled them, so starting a brush clears nothing.
class EdgeIndex {
public:
    // Prepares for a brush of at most `sides` polygon sides.
    void begin(std::size_t sides) {
        std::size_t size = 32;
        int bits = 5;
        while (size < 2 * sides) {
            size *= 2;
            ++bits;
        }
        if (slots_.size() < size || ++stamp_ == 0) {
            slots_.assign(std::max(size, slots_.size()), Slot{});
            stamp_ = 1;
        }
        mask_ = size - 1;
        shift_ = 64 - bits;
    }

    // A corner's key, which agrees with == (0 and -0 alike).
    static std::uint64_t keyOf(Vec3 v) {
        // Adding 0 turns -0 into 0 and leaves every other value as it is.
        return bitsOf(v.x + 0.0) * 0x9e3779b97f4a7c15ULL ^ bitsOf(v.y + 0.0) * 0xc2b2ae3d27d4eb4fULL ^
               bitsOf(v.z + 0.0) * 0x165667b19e3779f9ULL;
    }

    // Appends the side from place `from` to place `to` of the vertex table `points` to `edges` unless a stored
    // edge equals it in either direction, comparing all six coordinates exactly; the keys are keyOf the two
    // points.
    void addSide(std::vector<BrushEdge>& edges, const Vec3* points, int32_t from, int32_t to,
                 std::uint64_t fromKey, std::uint64_t toKey) {
        // The sum is the same both ways round. Its halves are folded together and multiplied: the product's
        // high bits depend on all of it, so they pick the slot, and the bits below check a slot's edge before
        // its points are compared.
        const std::uint64_t sum = fromKey + toKey;
        const std::uint64_t hash = (sum ^ (sum >> 32)) * 0xff51afd7ed558ccdULL;
        const std::uint32_t check = static_cast<std::uint32_t>(hash >> 16);
        const Vec3 start = points[static_cast<std::size_t>(from)];
        const Vec3 end = points[static_cast<std::size_t>(to)];
        for (std::size_t slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask_) {
            Slot& entry = slots_[slot];
            if (entry.stamp != stamp_) {
                entry = Slot{stamp_, check, static_cast<int32_t>(edges.size())};
                edges.push_back(BrushEdge{from, to});
                return;
            }
            if (entry.check == check) {
                if (sameEdge(edges[static_cast<std::size_t>(entry.index)], points, start, end)) return;
                // A NaN never equals anything, so a side with one is new; it is not stored either, or every
                // copy of one NaN side would lengthen the same chain of slots.
                if (hasNaN(start) || hasNaN(end)) {
                    edges.push_back(BrushEdge{from, to});
                    return;
                }
            }
        }
    }

private:
    struct Slot {
        std::uint32_t stamp = 0;
        std::uint32_t check = 0;
        int32_t index = 0;
    };

    static std::uint64_t bitsOf(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    static bool sameEdge(const BrushEdge& edge, const Vec3* points, Vec3 start, Vec3 end) {
        const Vec3 a = points[static_cast<std::size_t>(edge.start)];
        const Vec3 b = points[static_cast<std::size_t>(edge.end)];
        return (a == start && b == end) || (a == end && b == start);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 0;
    std::uint32_t stamp_ = 0;
};

thread_local EdgeIndex edgeScratch;
thread_local std::vector<BrushEdge> edgeList;

enum class Clip { Unchanged, Cut, Emptied };

// Writes the part of polygon v on the inner side of `clipper` into `output`. A clipper that leaves every
// corner inside (as most do once a face has been cut down to its brush) gives back v itself, so nothing is
// copied. Each corner keeps at most itself and adds at most one crossing, so 2n corners always suffice.
Clip clipPolygon(const ClipPolygon& v, const Plane& clipper, ClipPolygon& output) {
    const std::size_t n = v.size;
    if (n == 0) return Clip::Emptied;
    const Vec3* const in = v.begin();
    const Vec3 normal = clipper.normal;
    const double distance = clipper.distance;
    // The corners up to the first one outside are inside: the cut copies them as they are and starts at the
    // crossing before that corner, with the levels (dot products with the normal) already found, so no level
    // is computed twice.
    const double firstLevel = dot(normal, in[0]);
    double previous = firstLevel;
    double level = firstLevel;
    std::size_t k = 0;
    if (firstLevel <= distance) {
        for (k = 1; k < n; ++k) {
            level = dot(normal, in[k]);
            if (!(level <= distance)) break;
            previous = level;
        }
        if (k == n) return Clip::Unchanged;
    }
    Vec3* const out = output.room(2 * n);
    std::size_t m = 0;
    if (k > 0) {
        for (; m < k; ++m) out[m] = in[m];
        const double t = (distance - previous) / (level - previous);
        out[m++] = in[k - 1] + (in[k] - in[k - 1]) * t;
        previous = level;
    }
    for (; k < n; ++k) {
        const std::size_t next = k + 1 == n ? 0 : k + 1;
        const double following = next == 0 ? firstLevel : dot(normal, in[next]);
        const bool inside = previous <= distance;
        const bool nextInside = following <= distance;
        if (inside) out[m++] = in[k];
        if (inside != nextInside) {
            const double t = (distance - previous) / (following - previous);
            out[m++] = in[k] + (in[next] - in[k]) * t;
        }
        previous = following;
    }
    output.size = m;
    // A plane cuts a convex polygon in two places at most, so it adds one corner at most; more means corners
    // so close to the plane that rounding flips them in and out (crafted planes through one line do that at
    // every clip), and the clip is dropped as an emptied one is.
    if (m > n + 1) return Clip::Emptied;
    return m == 0 ? Clip::Emptied : Clip::Cut;
}

// Builds one face's polygon, clipped by every other plane of the brush in plane order, each distinct
// equation once: a plane of the face's own equation clips it where the first such plane other than the face
// stands; the first `count` equations clip. The corners are appended to `corners` and counted in
// polygonCount; the caller places them. Nothing is appended for a face that keeps the polygon it had, nor when
// `work`, the corners visited so far, passes the brush's clipping budget.
FaceBuild buildFacePolygon(Brush& brush, int32_t planeIndex, const Clippers& clippers, std::vector<Vec3>& corners,
                           std::size_t count, std::uint64_t& work) {
    Plane& face = brush.planes[static_cast<std::size_t>(planeIndex)];
    face.keepsBuiltCenter = 0;
    if (face.invalid != 0) return FaceBuild::Kept;
    face.dominantAxis = dominantAxisOf(face.normal);
    if (face.dominantAxis == -1) {
        face.invalid = 1;
        return FaceBuild::Kept;
    }
    const Vec3 up = face.dominantAxis == 2 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    const Vec3 r = cross(up, face.normal);
    const Vec3 u = cross(r, face.normal);
    const Vec3 bigR = r * kStartSquareHalfSize;
    const Vec3 bigU = u * kStartSquareHalfSize;
    const Vec3 o = face.points[0];
    ClipPolygon* polygon = &clipInput;
    ClipPolygon* output = &clipOutput;
    Vec3* const square = polygon->room(4);
    square[0] = o - bigR + bigU;
    square[1] = o + bigR + bigU;
    square[2] = o + bigR - bigU;
    square[3] = o - bigR - bigU;
    polygon->size = 4;

    const std::uint64_t budget = clipWorkBudget(count);
    const auto clipBy = [&](int32_t q) {
        const Plane& clipper = brush.planes[static_cast<std::size_t>(q)];
        // A face marked invalid by an earlier face step of this rebuild no longer clips.
        if (clipper.invalid != 0 || work > budget) return;
        // The first kBrokenBrushClippers planes always clip: the budget bounds only what lies beyond them.
        if (count > kBrokenBrushClippers) work += polygon->size;
        // An empty result is dropped: the face keeps the polygon it had before this clip.
        const Clip clip = clipPolygon(*polygon, clipper, *output);
        if (clip == Clip::Cut) std::swap(polygon, output);
        else if (clip == Clip::Emptied) brush.broken = 1;
    };
    // When the face is the first plane of its equation, a copy of it clips at the copy's place.
    const int32_t own = clippers.classOf[static_cast<std::size_t>(planeIndex)];
    int32_t pending = -1;
    if (own >= 0 && static_cast<std::size_t>(own) < count &&
        clippers.first[static_cast<std::size_t>(own)] == planeIndex)
        pending = clippers.second[static_cast<std::size_t>(own)];
    for (std::size_t c = 0; c < count; ++c) {
        const int32_t q = clippers.first[c];
        if (pending >= 0 && pending < q) {
            clipBy(pending);
            pending = -1;
        }
        if (q != planeIndex) clipBy(q);
    }
    if (pending >= 0) clipBy(pending);
    if (work > budget) return FaceBuild::OverBudget;
    if (count < clippers.distinct) brush.broken = 1;
    corners.insert(corners.end(), polygon->begin(), polygon->end());
    face.polygonCount = static_cast<int32_t>(polygon->size);
    return FaceBuild::Built;
}

// A face step within the work budget, or else with the first kBrokenBrushClippers planes, which breaks the
// brush; `work` carries the budget across the faces of one rebuild.
FaceBuild buildFaceWithinBudget(Brush& brush, int32_t planeIndex, const Clippers& clippers,
                                std::vector<Vec3>& corners, std::size_t& count, std::uint64_t& work) {
    const FaceBuild built = buildFacePolygon(brush, planeIndex, clippers, corners, count, work);
    if (built != FaceBuild::OverBudget) return built;
    count = std::min(count, kBrokenBrushClippers);
    work = 0;
    return buildFacePolygon(brush, planeIndex, clippers, corners, count, work);
}

// Every side of every face's polygon, plane by plane, once: a side equal to one gathered already in either
// direction is left out. The edges point into the brush's vertex table as it stands.
void gatherEdges(Brush& brush) {
    std::vector<BrushEdge>& edges = edgeList;
    edges.clear();
    EdgeIndex& edgeIndex = edgeScratch;
    const Vec3* const points = brush.vertices.data();
    edgeIndex.begin(brush.vertices.size());
    for (const Plane& plane : brush.planes) {
        const std::size_t n = static_cast<std::size_t>(plane.polygonCount);
        if (n == 0 || polygonOf(brush, plane).size() != n) continue;
        const auto start = static_cast<int32_t>(plane.polygonStart);
        const auto last = start + static_cast<int32_t>(n) - 1;
        // Each corner is keyed once, though it starts one side and ends another.
        const std::uint64_t firstKey = EdgeIndex::keyOf(points[static_cast<std::size_t>(start)]);
        std::uint64_t fromKey = firstKey;
        for (int32_t j = start; j < last; ++j) {
            const std::uint64_t toKey = EdgeIndex::keyOf(points[static_cast<std::size_t>(j) + 1]);
            edgeIndex.addSide(edges, points, j, j + 1, fromKey, toKey);
            fromKey = toKey;
        }
        edgeIndex.addSide(edges, points, last, start, fromKey, firstKey);
    }
    brush.edges.assign(edges.begin(), edges.end());
    brush.edgeCount = static_cast<int32_t>(brush.edges.size());
}

// The corners of every face of the brush being rebuilt, plane by plane, before they become its vertex table:
// the faces that keep their polygons read them from the old table meanwhile.
thread_local std::vector<Vec3> cornerPool;

// Takes the centre c into the box from low to high. A NaN centre makes the box NaN, which a pick never passes
// by.
void widenCenterBox(Vec3& low, Vec3& high, Vec3 c) {
    low = Vec3{c.x < low.x || std::isnan(c.x) ? c.x : low.x, c.y < low.y || std::isnan(c.y) ? c.y : low.y,
               c.z < low.z || std::isnan(c.z) ? c.z : low.z};
    high = Vec3{c.x > high.x || std::isnan(c.x) ? c.x : high.x, c.y > high.y || std::isnan(c.y) ? c.y : high.y,
                c.z > high.z || std::isnan(c.z) ? c.z : high.z};
}

}  // namespace

void computeFacePolygon(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex) {
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    Plane& face = brush.planes[static_cast<std::size_t>(planeIndex)];
    const std::span<const Vec3> old = polygonOf(brush, face);
    const bool placed = !old.empty();
    const auto oldStart = static_cast<std::ptrdiff_t>(placed ? face.polygonStart : 0);
    const auto oldCount = static_cast<std::ptrdiff_t>(old.size());
    Clippers clippers;
    findClippers(brush.planes, clippers);
    std::vector<Vec3> corners;
    std::size_t count = clipperCount(clippers);
    std::uint64_t work = 0;
    if (buildFaceWithinBudget(brush, planeIndex, clippers, corners, count, work) != FaceBuild::Built) return;
    // The new corners take the old ones' place in the vertex table, and the faces after them move along.
    std::vector<Vec3>& vertices = brush.vertices;
    if (!placed) {
        face.polygonStart = static_cast<int32_t>(vertices.size());
        vertices.insert(vertices.end(), corners.begin(), corners.end());
    } else {
        vertices.erase(vertices.begin() + oldStart, vertices.begin() + oldStart + oldCount);
        vertices.insert(vertices.begin() + oldStart, corners.begin(), corners.end());
        const auto shift = static_cast<int32_t>(static_cast<std::ptrdiff_t>(corners.size()) - oldCount);
        for (std::size_t p = 0; p < brush.planes.size(); ++p)
            if (p != static_cast<std::size_t>(planeIndex) && brush.planes[p].polygonStart > oldStart)
                brush.planes[p].polygonStart += shift;
    }
    brush.vertexCount = static_cast<int32_t>(vertices.size());
    // The edges point into the vertex table, whose places have just moved.
    gatherEdges(brush);
}

void computeCenterBounds(Brush& brush) {
    if (brush.planes.empty()) {
        brush.centerMins = brush.centerMaxs = Vec3{};
        return;
    }
    Vec3 low = faceCenter(brush, brush.planes[0]);
    Vec3 high = low;
    for (const Plane& plane : brush.planes) widenCenterBox(low, high, faceCenter(brush, plane));
    brush.centerMins = low;
    brush.centerMaxs = high;
}

void rebuildBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex) {
    Brush& brush = brushForWrite(document, entityIndex, brushIndex);
    brush.broken = 0;
    for (Plane& plane : brush.planes) computePlaneEquation(plane);
    Clippers& clippers = clipperScratch;
    findClippers(brush.planes, clippers);
    const int32_t planeCount = static_cast<int32_t>(brush.planes.size());
    // A face step reads only the planes, so all faces are built before the sides are gathered. A face that
    // keeps its polygon (an invalid one) brings its corners over from the old vertex table.
    std::vector<Vec3>& corners = cornerPool;
    corners.clear();
    std::size_t count = clipperCount(clippers);
    std::uint64_t work = 0;
    // The lowest corner and the box around the faces' centres are taken as each face's corners come, while
    // they are at hand: the same comparisons, in the same order, as a pass over the finished tables makes.
    Vec3 low{kMinsStart, kMinsStart, kMinsStart};
    Vec3 centerLow{};
    Vec3 centerHigh{};
    for (int32_t i = 0; i < planeCount; ++i) {
        Plane& face = brush.planes[static_cast<std::size_t>(i)];
        const std::size_t start = corners.size();
        // Once the budget has run out on a face, that face and the ones after it are clipped by the first
        // kBrokenBrushClippers planes.
        const bool built = buildFaceWithinBudget(brush, i, clippers, corners, count, work) != FaceBuild::Kept;
        if (!built) {
            const std::span<const Vec3> kept = polygonOf(brush, face);
            corners.insert(corners.end(), kept.begin(), kept.end());
            face.polygonCount = static_cast<int32_t>(kept.size());
        }
        face.polygonStart = static_cast<int32_t>(start);
        Vec3 sum{0, 0, 0};
        for (std::size_t k = start; k < corners.size(); ++k) {
            const Vec3 corner = corners[k];
            sum = sum + corner;
            if (corner.x < low.x) low.x = corner.x;
            if (corner.y < low.y) low.y = corner.y;
            if (corner.z < low.z) low.z = corner.z;
        }
        // A built face is valid and has corners, so its centre is their mean; a face that keeps its polygon is
        // invalid, and its centre is its first point (see centerOf).
        const double n = face.polygonCount;
        const Vec3 center = built ? Vec3{sum.x / n, sum.y / n, sum.z / n} : face.points[0];
        if (i == 0) centerLow = centerHigh = center;
        widenCenterBox(centerLow, centerHigh, center);
    }
    // assign keeps the capacity a drag's earlier rebuilds left, and otherwise takes exactly what is needed.
    brush.vertices.assign(corners.begin(), corners.end());
    brush.vertexCount = static_cast<int32_t>(brush.vertices.size());
    gatherEdges(brush);
    // A brush without corners keeps the minimum it had.
    if (!brush.vertices.empty()) brush.mins = low;
    brush.mins = Vec3{static_cast<double>(truncToInt32(brush.mins.x)),
                      static_cast<double>(truncToInt32(brush.mins.y)),
                      static_cast<double>(truncToInt32(brush.mins.z))};
    brush.centerMins = centerLow;
    brush.centerMaxs = centerHigh;
    noteBrushChanged(document, entityIndex, brushIndex);
}

}  // namespace zd
