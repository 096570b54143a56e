#include "infobar/info_bar.h"

#include <string>

#include "dialogs/dialogs.h"
#include "document/number_format.h"
#include "document/record_ops.h"
#include "geometry/plane_equation.h"
#include "selection/picking.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "state/undo_commands.h"
#include "textures/texture_catalog.h"

namespace zd {

namespace {
// Long enough to cross any window.
constexpr int32_t kFrameLineLength = 16000;
// A pair's clickable cell starts this far left of its text.
constexpr int32_t kPairCellLead = 48;

void text(DrawContext& context, int32_t column, int32_t row, const std::string& line) {
    drawEmbossedText(context, kInfoColumnX[column], infoRowY(row), line);
}

std::string numbered(const char* label, int32_t number) {
    std::string line = label;
    appendInteger(line, number);
    return line;
}

std::string point(const Vec3& p, int32_t digits) { return "( " + formatRealTriple(p.x, p.y, p.z, digits) + " )"; }

std::string classnameLine(const MapDocument& document, int32_t entityIndex) {
    const std::string* classname = findKeyValue(document, entityIndex, "classname");
    return classname != nullptr ? *classname : "(no classname)";
}

std::string textureLine(const MapDocument& document, int32_t e, int32_t b, int32_t filter, const char* label) {
    std::string summary;
    textureSummary(document, e, b, filter, summary);
    return label + (summary.empty() ? std::string("(multiple textures)") : summary);
}

bool paintedWarning(const char* first, bool multiple, DrawContext& context) {
    if (!multiple) return false;
    text(context, 0, 0, first);
    text(context, 0, 1, "Not a good idea...");
    text(context, 0, 2, "How did you do that, anyway?");
    return true;
}

std::string scalesLine(const Plane& plane) {
    return "Scales: " + formatReal(plane.xScale) + ", " + formatReal(plane.yScale);
}

// " (64 x 64)" when a WAD of the map has the texture. The kept catalogue reads no file while the map's WAD
// list stays as it is, so a repaint costs a lookup.
std::string textureSizeNote(const MapDocument& document, const std::string& name) {
    const TextureCatalog& catalog = keptCatalogFor(document, editor.currentFileName);
    const int32_t index = findCatalogTexture(catalog, name);
    if (index < 0) return {};
    const CatalogTexture& texture = catalog.textures[static_cast<std::size_t>(index)];
    return " (" + std::to_string(texture.width) + " x " + std::to_string(texture.height) + ")";
}

// The rest of a face line as read (Quake 2's contents, flags and value), from its first item on; empty when
// there is none.
std::string flagsLine(const Plane& plane) {
    const std::string_view tail = plane.tail;
    const std::size_t first = tail.find_first_not_of(" \t\n\v\f\r");
    return first == std::string_view::npos ? std::string() : "Flags: " + std::string(tail.substr(first));
}

// The lines a face and a plane point share: whose face it is, and its texture and derived numbers.
void paintFaceLines(const MapDocument& document, int32_t e, int32_t b, int32_t p, DrawContext& context) {
    const Brush& brush = document.entities[e].brushes[b];
    const Plane& plane = brush.planes[p];
    text(context, 0, 0, numbered("Entity #", e));
    text(context, 0, 1, classnameLine(document, e));
    text(context, 0, 2, numbered("Brush #", b));
    text(context, 0, 3, numbered("Plane #", p));
    text(context, 1, 1, "Texture: " + plane.texture + textureSizeNote(document, plane.texture.str()));
    const std::string flags = flagsLine(plane);
    if (plane.form == FormValve) {
        // A Valve face's offsets and rotation need not be whole, and fractional offsets run past the next
        // column, so its scales move down the last column to the bottom row, below the rotation: the normal's
        // row stays clear to its end, since a slanted face's normal can run past the last column's start
        // ("Normal: < -1.46602e+012 1 -2.66548e+011 >"). Its axes take the free cell right of the texture
        // line, in the last column, where a long line only runs on to the right.
        text(context, 1, 2, "Offsets: " + formatReal(plane.xOffset.real()) + ", " + formatReal(plane.yOffset.real()));
        text(context, 3, 2, "Rotation: " + formatReal(plane.rotation.real()));
        // The bottom cell of the last column holds the scales, so a Quake 2 face's flags follow them there.
        text(context, 3, 4, flags.empty() ? scalesLine(plane) : scalesLine(plane) + "   " + flags);
        const Vec3& u = uAxisOf(plane);
        const Vec3& v = vAxisOf(plane);
        text(context, 3, 1,
             "Axes: < " + formatRealTriple(u.x, u.y, u.z) + " >, < " + formatRealTriple(v.x, v.y, v.z) + " >");
    } else {
        std::string offsets = numbered("Offsets: ", plane.xOffset);
        offsets += ", ";
        appendInteger(offsets, plane.yOffset);
        text(context, 1, 2, offsets);
        text(context, 2, 2, scalesLine(plane));
        text(context, 3, 2, numbered("Rotation: ", plane.rotation));
        if (!flags.empty()) text(context, 3, 4, flags);
    }
    const Vec3 n = axisNormalOf(plane);
    text(context, 1, 3, "Normal: < " + formatRealTriple(n.x, n.y, n.z) + " >");
    text(context, 1, 4, "Center: " + point(faceCenter(brush, plane), 6));
}

// Band r: the 16 pixels from the top of text row r downwards.
bool inBand(int32_t y, int32_t row) { return infoRowY(row) - kInfoRowStep < y && y <= infoRowY(row); }

void selectOnly(MapDocument& document, int32_t kind, int32_t e, int32_t b) {
    clearSelection(document);
    const int32_t index = appendSelectionItem(document);
    SelectionItem& item = document.selection[index];
    item.kind = kind;
    item.entityIndex = e;
    item.brushIndex = b;
}

}  // namespace

void paintInfoBar(const MapDocument& document, int32_t h, DrawContext& context) {
    selectPen(context, PenTextWhite, 0, 0);
    drawLine(context, 0, 0, kFrameLineLength, 0);
    selectPen(context, PenTextGrey, 0, 0);
    drawLine(context, 0, 1 - h, kFrameLineLength, 1 - h);
    const int32_t kind = selectionKind(document);
    if (kind == KindNone) return;
    const SelectionItem& item = document.selection[0];
    const bool multiple = document.selectionCount > 1;
    switch (kind) {
        case KindEntity: paintEntityInfo(document, item.entityIndex, multiple, context); break;
        case KindBrush: paintBrushInfo(document, item.entityIndex, item.brushIndex, multiple, context); break;
        case KindPlane:
            paintPlaneInfo(document, item.entityIndex, item.brushIndex, item.planeIndex, multiple, context);
            break;
        case KindPoint:
            paintPointInfo(document, item.entityIndex, item.brushIndex, item.planeIndex, item.pointIndex, multiple,
                           context);
            break;
        default: break;
    }
}

void paintEntityInfo(const MapDocument& document, int32_t entityIndex, bool multiple, DrawContext& context) {
    selectPen(context, PenTextBlack, 0, 0);
    const Entity& entity = document.entities[entityIndex];
    if (multiple) {
        std::string line;
        appendInteger(line, document.selectionCount);
        text(context, 0, 0, line + " entities");
    } else {
        text(context, 0, 0, numbered("Entity #", entityIndex));
    }
    text(context, 0, 4, formatRealTriple(entity.origin.x, entity.origin.y, entity.origin.z, 5));
    // Columns of five pairs with no limit: those beyond the window's width are simply not seen.
    for (int32_t i = 0; i < entity.keyValueCount; ++i) {
        const KeyValue& pair = entity.keyValues[i];
        drawEmbossedText(context, kInfoColumnX[1] + kPairColumnStep * (i / kInfoRows), infoRowY(i % kInfoRows),
                         pair.key + " = " + pair.value);
    }
}

void paintBrushInfo(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, bool multiple,
                    DrawContext& context) {
    selectPen(context, PenTextBlack, 0, 0);
    if (multiple) {
        std::string line;
        appendInteger(line, document.selectionCount);
        text(context, 0, 0, line + " brushes");
    } else {
        text(context, 0, 0, numbered("Entity #", entityIndex));
        text(context, 0, 1, classnameLine(document, entityIndex));
        text(context, 0, 2, numbered("Brush #", brushIndex));
    }
    const Vec3& mins = document.entities[entityIndex].brushes[brushIndex].mins;
    text(context, 0, 4, formatRealTriple(mins.x, mins.y, mins.z, 5));
    text(context, 1, 0, textureLine(document, entityIndex, brushIndex, FilterSides, "Sides: "));
    text(context, 1, 1, textureLine(document, entityIndex, brushIndex, FilterFloors, "Floors: "));
    text(context, 1, 2, textureLine(document, entityIndex, brushIndex, FilterAll, "All: "));
}

void paintPlaneInfo(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                    bool multiple, DrawContext& context) {
    selectPen(context, PenTextBlack, 0, 0);
    if (paintedWarning("Multiple Planes???", multiple, context)) return;
    paintFaceLines(document, entityIndex, brushIndex, planeIndex, context);
    const Plane& plane = document.entities[entityIndex].brushes[brushIndex].planes[planeIndex];
    for (int32_t k = 0; k < 3; ++k) text(context, 1 + k, 0, point(plane.points[k], 4));
}

void paintPointInfo(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                    int32_t pointIndex, bool multiple, DrawContext& context) {
    selectPen(context, PenTextBlack, 0, 0);
    if (paintedWarning("Multiple Plane Points???", multiple, context)) return;
    paintFaceLines(document, entityIndex, brushIndex, planeIndex, context);
    text(context, 0, 4, numbered("Point #", pointIndex));
    const Plane& plane = document.entities[entityIndex].brushes[brushIndex].planes[planeIndex];
    text(context, 1, 0, point(plane.points[pointIndex], 5));
}

void infoBarClick(MapDocument& document, int32_t x, int32_t y) {
    const int32_t kind = selectionKind(document);
    if (kind == KindNone) return;
    const SelectionItem first = document.selection[0];
    const int32_t e = first.entityIndex;
    switch (kind) {
        case KindEntity:
            // The count is read afresh each step: a dialog may have removed pairs.
            for (int32_t i = 0; i < document.entities[e].keyValueCount; ++i) {
                const int32_t left = kInfoColumnX[1] - kPairCellLead + kPairColumnStep * (i / kInfoRows);
                if (left <= x && x < left + kPairColumnStep && inBand(y, i % kInfoRows)) {
                    const std::string key = document.entities[e].keyValues[i].key;
                    keyEditDialog(document, key);
                }
            }
            break;
        case KindBrush:
            if (document.selectionCount <= 1 && kInfoColumnX[0] <= x && x < kInfoColumnX[1] &&
                (inBand(y, 0) || inBand(y, 1))) {
                selectOnly(document, KindEntity, e, 0);
                break;
            }
            if (kInfoColumnX[1] <= x && x < kInfoColumnX[2]) {
                if (inBand(y, 0))
                    textureDialog(document, FilterSides);
                else if (inBand(y, 1))
                    textureDialog(document, FilterFloors);
                else if (inBand(y, 2))
                    textureDialog(document, FilterAll);
            }
            break;
        case KindPlane:
            planeInfoClick(document, x, y, e, first.brushIndex, first.planeIndex, document.selectionCount > 1);
            break;
        default:
            break;
    }
}

void planeInfoClick(MapDocument& document, int32_t x, int32_t y, int32_t entityIndex, int32_t brushIndex,
                    [[maybe_unused]] int32_t planeIndex, bool multiple) {
    if (multiple) return;
    if (kInfoColumnX[0] <= x && x < kInfoColumnX[1]) {
        if (inBand(y, 0) || inBand(y, 1))
            selectOnly(document, KindEntity, entityIndex, 0);
        else if (inBand(y, 2))
            selectOnly(document, KindBrush, entityIndex, brushIndex);
    } else if (kInfoColumnX[1] <= x && x < kInfoColumnX[2]) {
        if (inBand(y, 1))
            textureDialog(document, FilterAll);
        else if (inBand(y, 3))
            promptSurfaceNormal(document);  // the face of the first selection item, which is this one
    }
}

namespace {

LRESULT handleInfoBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            editor.infoBarDrawContext = newDrawContext();
            return DefWindowProc(window, message, wParam, lParam);
        case WM_DESTROY:
            freeDrawContext(editor.infoBarDrawContext);
            editor.infoBarDrawContext = nullptr;
            return DefWindowProc(window, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, paint);
            beginDrawing(*editor.infoBarDrawContext, dc);
            RECT client;
            GetClientRect(window, client);
            paintInfoBar(editor.document, client.bottom, *editor.infoBarDrawContext);
            EndPaint(window, paint);
            return 1;
        }
        case WM_CTLCOLOR: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkMode(dc, TRANSPARENT);
            SetBkColor(dc, kInfoBarBackgroundColor);
            return editor.infoBarBrush;
        }
        case WM_LBUTTONDOWN:
            infoBarClick(editor.document, GET_X_LPARAM(lParam), -GET_Y_LPARAM(lParam));
            repaintView();
            refreshInfoBar();
            return DefWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

// A click that opens a dialog answered OK is one undo step, like a command of the main window.
LRESULT infoBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return handleAsCommand(handleInfoBarMessage, window, message, wParam, lParam);
}

}  // namespace zd
