/*
 * Turns a reference point into whole-number texture offsets for faces, or sets those offsets to
 * zero. Both selection-wide alignments run through one pass that walks the selection, breaks
 * entities and brushes down into planes and hands each plane to alignPlaneTexture, where the
 * offsets are worked out and stored. The common variant first scans the selection for a single
 * corner, then gives that point to the same pass. Stale selection items are skipped, and planes
 * are changed through the ForWrite accessors.
 */
#include "geometry/texture_alignment.h"

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/index_checks.h"

namespace zd {
namespace {

// The common kind of the selection: 0 when it is empty or the kinds differ.
int32_t commonKind(const MapDocument& document) {
    // Must come first, since the next line reads item 0.
    if (document.selectionCount == 0) return KindNone;
    const int32_t kind = document.selection[0].kind;
    for (int32_t i = 1; i < document.selectionCount; ++i)
        if (document.selection[i].kind != kind) return KindNone;
    return kind;
}

void clearOffsets(Plane& plane) {
    plane.yOffset = 0;
    plane.xOffset = 0;
}

// The reference point of an entity, brush or plane item, or false for any other kind or a stale item.
bool itemReference(const MapDocument& document, const SelectionItem& item, Vec3& reference) {
    if (item.kind == KindEntity) {
        if (!hasEntity(document, item.entityIndex)) return false;
        reference = document.entities[item.entityIndex].origin;
        return true;
    }
    // A plane item stands at the mins of its brush, so the entity and brush indices are enough
    // here.
    if (item.kind == KindBrush || item.kind == KindPlane) {
        if (!hasBrush(document, item.entityIndex, item.brushIndex)) return false;
        reference = document.entities[item.entityIndex].brushes[item.brushIndex].mins;
        return true;
    }
    return false;
}

// Indexes the entity and brush directly, so callers must have checked both. The point matters only
// when mode is AlignToPoint.
void alignBrush(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t mode, Vec3 point) {
    const int32_t planeCount = document.entities[entityIndex].brushes[brushIndex].planeCount;
    for (int32_t p = 0; p < planeCount; ++p)
        alignPlaneTexture(document, entityIndex, brushIndex, p, mode, point.x, point.y, point.z);
}

// Each item is aligned with its own mode unless a common mode and point are given; an item of any other kind
// ends the pass, so the items after it stay as they were.
void alignSelection(MapDocument& document, bool common, Vec3 point) {
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const SelectionItem item = document.selection[i];
        switch (item.kind) {
            case KindEntity: {
                // This break leaves the switch, not the loop: a stale item is passed over and the
                // pass goes on.
                if (!hasEntity(document, item.entityIndex)) break;
                const int32_t brushCount = document.entities[item.entityIndex].brushCount;
                for (int32_t b = 0; b < brushCount; ++b)
                    alignBrush(document, item.entityIndex, b, common ? AlignToPoint : AlignToEntityOrigin, point);
                break;
            }
            case KindBrush:
                if (!hasBrush(document, item.entityIndex, item.brushIndex)) break;
                alignBrush(document, item.entityIndex, item.brushIndex, common ? AlignToPoint : AlignToBrushMins,
                           point);
                break;
            case KindPlane:
                // No check is needed before this call, because alignPlaneTexture tests all three
                // indices itself.
                alignPlaneTexture(document, item.entityIndex, item.brushIndex, item.planeIndex,
                                  common ? AlignToPoint : AlignToBrushMins, point.x, point.y, point.z);
                break;
            default:
                return;
        }
    }
}

}  // namespace

void alignPlaneTexture(MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                       int32_t mode, double x, double y, double z) {
    if (!hasPlane(document, entityIndex, brushIndex, planeIndex)) return;
    const Entity& entity = document.entities[entityIndex];
    Vec3 p;
    // The point is copied into p before the plane is opened for writing, and an unknown mode
    // returns without asking for write access.
    switch (mode) {
        case AlignToBrushMins: p = entity.brushes[brushIndex].mins; break;
        case AlignToEntityOrigin: p = entity.origin; break;
        case AlignToPoint: p = Vec3{x, y, z}; break;
        default: return;
    }
    Plane& plane = planeForWrite(document, entityIndex, brushIndex, planeIndex);
    if (plane.form == FormValve) {
        // The face's own axes; with the classic base axes this is the rule below.
        plane.xOffset = truncToInt32(-dot(p, uAxisOf(plane)));
        plane.yOffset = truncToInt32(-dot(p, vAxisOf(plane)));
        return;
    }
    // The signs follow the base axes: u runs along a positive axis and v along a negative one, so
    // negating the dot product leaves v's coordinate positive. For p = (10, 20, 30), axis 0 gives
    // offsets -20 and 30, axis 1 gives -10 and 30, and axis 2 gives -10 and 20.
    switch (plane.dominantAxis) {
        case 0:
            plane.xOffset = truncToInt32(-p.y);
            plane.yOffset = truncToInt32(p.z);
            break;
        case 1:
            plane.xOffset = truncToInt32(-p.x);
            plane.yOffset = truncToInt32(p.z);
            break;
        case 2:
            plane.xOffset = truncToInt32(-p.x);
            plane.yOffset = truncToInt32(p.y);
            break;
        // Reached, for example, with the -1 that setPlaneFromNormal stores for a normal without
        // direction; the offsets stay.
        default: break;
    }
}

void clearTextureOffsets(MapDocument& document) {
    const int32_t kind = commonKind(document);
    if (kind == KindBrush) {
        for (int32_t i = 0; i < document.selectionCount; ++i) {
            const SelectionItem& item = document.selection[i];
            if (!hasBrush(document, item.entityIndex, item.brushIndex)) continue;
            for (Plane& plane : brushForWrite(document, item.entityIndex, item.brushIndex).planes)
                clearOffsets(plane);
        }
    } else if (kind == KindPlane) {
        // Item 0 exists here, because commonKind returns KindNone for an empty selection.
        const SelectionItem& item = document.selection[0];
        if (!hasPlane(document, item.entityIndex, item.brushIndex, item.planeIndex)) return;
        clearOffsets(planeForWrite(document, item.entityIndex, item.brushIndex, item.planeIndex));
    }
}

void alignTexturesEach(MapDocument& document) { alignSelection(document, false, Vec3{}); }

void alignTexturesCommon(MapDocument& document) {
    // Every entity, brush and plane item counts towards the corner, also those after an item that ends the
    // alignment pass.
    Vec3 corner;
    // The first usable reference seeds the corner, so that a starting value cannot win over it.
    // The minimum is then taken per coordinate: (64, 0, 32) and (16, 48, 0) give (16, 0, 0), which
    // is neither of the two.
    bool first = true;
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        Vec3 reference;
        if (!itemReference(document, document.selection[i], reference)) continue;
        if (first) {
            corner = reference;
            first = false;
            continue;
        }
        if (reference.x < corner.x) corner.x = reference.x;
        if (reference.y < corner.y) corner.y = reference.y;
        if (reference.z < corner.z) corner.z = reference.z;
    }
    // If no item gave a reference, all are stale or of another kind, so the pass finds no face to
    // align.
    alignSelection(document, true, corner);
}

}  // namespace zd
