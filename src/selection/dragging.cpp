/*
 * Moves the selected entities, brushes, faces and defining points together. beginMove stores a
 * reference position in each selection item; dragSelection turns a mouse offset into a
 * displacement along the view axes, and moveSelection adds that displacement to the references.
 * beginMove has to run before the first step of a move and again when the selection changes,
 * because the later steps read the stored references and not the current positions.
 */
#include "selection/dragging.h"

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "geometry/index_checks.h"
#include "geometry/moves.h"
#include "view/projection.h"

namespace zd {
namespace {

// The reference of an item that moves nothing; it lies below any map, so it never raises the upper corner
// that a drag measures its depth at.
constexpr double kNoReference = -200000.0;
// The start of the search for the upper corner of the references.
constexpr double kLowestCorner = -2000000000.0;

// Guards the subscripts into planes and points: a plane has three defining points, 0 to 2, and an
// item may name something that is no longer there.
bool namesPoint(const MapDocument& document, const SelectionItem& item) {
    return hasPlane(document, item.entityIndex, item.brushIndex, item.planeIndex) && item.pointIndex >= 0 &&
           item.pointIndex <= 2;
}

// A whole number of grid steps, rounded toward zero; computed in 64 bits so that no quotient overflows.
double snapToGrid(double value, int32_t grid) {
    // The grid must not be 0. With a grid of 8, a value of 13 gives 13 / 8 = 1 and so 8, and -13
    // gives -1 and so -8, not -16.
    const int64_t whole = truncToInt32(value);
    return static_cast<double>(grid * (whole / grid));
}

// Asks whether one item could be placed at the target, without changing the document.
bool itemMoveFits(const MapDocument& document, const SelectionItem& item, Vec3 target) {
    switch (item.kind) {
        case KindEntity: return entityOriginFits(document, item.entityIndex, target.x, target.y, target.z);
        case KindBrush: return brushMoveFits(document, item.entityIndex, item.brushIndex, target.x, target.y, target.z);
        case KindPlane:
            return planeMoveFits(document, item.entityIndex, item.brushIndex, item.planeIndex, target.x, target.y,
                                 target.z);
        case KindPoint:
            // An item that names no existing point counts as fitting, so it does not block the
            // rest of the selection; moveSelection skips it later.
            return !namesPoint(document, item) || (isStorableCoordinate(target.x) &&
                                                   isStorableCoordinate(target.y) && isStorableCoordinate(target.z));
        default: return true;
    }
}

}  // namespace

void beginMove(MapDocument& document) {
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        SelectionItem& item = document.selection[i];
        Vec3 reference{kNoReference, kNoReference, kNoReference};
        if (item.kind == KindEntity && hasEntity(document, item.entityIndex)) {
            reference = document.entities[item.entityIndex].origin;
        } else if (item.kind == KindBrush && hasBrush(document, item.entityIndex, item.brushIndex)) {
            reference = document.entities[item.entityIndex].brushes[item.brushIndex].mins;
        } else if (item.kind == KindPlane && hasPlane(document, item.entityIndex, item.brushIndex, item.planeIndex)) {
            // Starting a move on a face already writes to its brush, since the anchor is stored
            // there.
            Brush& brush = brushForWrite(document, item.entityIndex, item.brushIndex);
            setDragAnchor(brush, item.planeIndex, brush.mins);
            reference = dragAnchorOf(brush, item.planeIndex);
        } else if (item.kind == KindPoint && namesPoint(document, item)) {
            const Plane& plane = document.entities[item.entityIndex].brushes[item.brushIndex].planes[item.planeIndex];
            reference = plane.points[item.pointIndex];
        }
        // Stored even when the item names nothing, so that no reference from an earlier move is
        // left in it.
        item.dragReference = reference;
    }
}

bool dragSelection(MapDocument& document, const View& view, int32_t dx, int32_t dy) {
    resetUnprojection();
    // The largest value is taken on each axis separately, so the corner need not be the position
    // of an item: references (0, 64, 0) and (32, 0, 16) give (32, 64, 16).
    Vec3 corner{kLowestCorner, kLowestCorner, kLowestCorner};
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const Vec3 reference = document.selection[i].dragReference;
        if (reference.x > corner.x) corner.x = reference.x;
        if (reference.y > corner.y) corner.y = reference.y;
        if (reference.z > corner.z) corner.z = reference.z;
    }
    const double depth = toView(corner, view).z;

    double tu = 0.0;
    double tv = 0.0;
    Vec3 unprojected;
    // When the unprojection fails, the displacement stays zero and the items go back to their
    // references.
    if (unprojectPoint(Vec3{static_cast<double>(dx), static_cast<double>(dy), depth}, view, unprojected)) {
        const Vec3 eye = toView(view.eye, view);
        tu = unprojected.x - eye.x;
        tv = unprojected.y - eye.y;
    }
    // A grid of 0 means no snapping, and the test also keeps snapToGrid from dividing by zero. The
    // displacement is snapped and not the position, so an item that starts off the grid is not
    // pulled onto it.
    if (view.gridSnap != 0) {
        tu = snapToGrid(tu, view.gridSnap);
        tv = snapToGrid(tv, view.gridSnap);
    }
    // A drag never moves along the viewing direction.
    return moveSelection(document, view, tu, tv, 0.0);
}

bool moveSelection(MapDocument& document, const View& view, double tu, double tv, double tw) {
    const Vec3 delta = toMap(Vec3{tu, tv, tw}, view);
    // Every item is checked before any moves, so a refused move never leaves some of the selection moved.
    for (int32_t i = 0; i < document.selectionCount; ++i)
        if (!itemMoveFits(document, document.selection[i], document.selection[i].dragReference + delta)) return false;
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const SelectionItem item = document.selection[i];
        // The target is counted from the reference: one that starts at 100 and is moved by 8 and
        // then by 16 ends at 116, not 124.
        const Vec3 target = item.dragReference + delta;
        switch (item.kind) {
            case KindEntity:
                setEntityOrigin(document, item.entityIndex, target.x, target.y, target.z);
                break;
            case KindBrush:
                moveBrushTo(document, item.entityIndex, item.brushIndex, target.x, target.y, target.z);
                break;
            case KindPlane:
                movePlaneTo(document, item.entityIndex, item.brushIndex, item.planeIndex, target.x, target.y,
                            target.z);
                break;
            case KindPoint:
                // An item that names no point passed the check above, so it has to be caught here
                // before the subscripts are used.
                if (!namesPoint(document, item) || !isStorableCoordinate(target.x) ||
                    !isStorableCoordinate(target.y) || !isStorableCoordinate(target.z))
                    break;
                // This case writes the geometry directly, so it must also call the rebuild and the
                // refresh itself. The point is stored first, as the rebuild could not take account
                // of it otherwise.
                planeForWrite(document, item.entityIndex, item.brushIndex, item.planeIndex).points[item.pointIndex] =
                    target;
                rebuildBrush(document, item.entityIndex, item.brushIndex);
                refreshEntity(document, item.entityIndex);
                break;
            default:
                break;
        }
    }
    // Also the result for an empty selection or for skipped items, so true means that the move was
    // not refused, not that something changed.
    return true;
}

}  // namespace zd
