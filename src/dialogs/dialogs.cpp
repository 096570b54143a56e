#include "dialogs/dialogs.h"

#include "document/number_format.h"
#include "document/number_scan.h"
#include "document/record_ops.h"
#include "geometry/entity_refresh.h"
#include "geometry/plane_equation.h"
#include "geometry/plane_from_normal.h"
#include "resources/dialog_resource.h"
#include "selection/picking.h"
#include "state/editor_state.h"
#include "textures/texture_catalog.h"

namespace zd {

DialogBuffers dialogBuffers;

namespace {

std::string itemText(HWND dialog, int32_t id) {
    std::string text;
    GetDlgItemText(dialog, id, text);
    return text;
}

void refuse(HWND dialog, const std::string& problem, const char* caption) {
    MessageBox(dialog, problem, caption, MB_OK | MB_ICONEXCLAMATION);
}

int32_t commandOf(WPARAM wParam) { return static_cast<int32_t>(LOWORD(wParam)); }

// The texture picture's longest side in pixels; a larger texture is scaled down to it.
constexpr int32_t kTexturePictureSide = 128;

// Shows texture `index` of the kept catalogue (-1: none) beside the list: its picture, its size, and under
// the list every WAD that gave no textures and why there is no picture.
void showTexture(HWND dialog, int32_t index) {
    const TextureCatalog& catalog = keptTextureCatalog();
    RgbPicture picture;
    std::string why;
    if (index >= 0 && catalogPicture(catalog, index, picture, why)) {
        picture = fitPicture(picture, kTexturePictureSide);
        const RGBIMAGE image{picture.width, picture.height, picture.rgb.data()};
        SendDlgItemMessage(dialog, IDC_TEXTURE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(&image));
    } else {
        SendDlgItemMessage(dialog, IDC_TEXTURE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0);
    }
    std::string size;
    if (index >= 0) {
        const CatalogTexture& texture = catalog.textures[static_cast<std::size_t>(index)];
        size = std::to_string(texture.width) + " x " + std::to_string(texture.height);
    }
    SetDlgItemText(dialog, IDC_TEXTURE_SIZE, size);
    std::string message;
    for (const std::string& problem : catalogProblems(catalog)) message += problem + "\n";
    message += why;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    SetDlgItemText(dialog, IDC_TEXTURE_MESSAGE, message);
}

// Selects the first texture whose name begins with what the field holds, or none.
void selectTypedTexture(HWND dialog) {
    const int32_t index = firstTextureWithPrefix(keptTextureCatalog(), itemText(dialog, IDC_TEXTURE));
    SendDlgItemMessage(dialog, IDC_TEXTURE_LIST, LB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)), 0);
    showTexture(dialog, index);
}

// The list item the user chose goes into the field; false when none is selected.
bool takeListedTexture(HWND dialog) {
    const LRESULT index = SendDlgItemMessage(dialog, IDC_TEXTURE_LIST, LB_GETCURSEL, 0, 0);
    const TextureCatalog& catalog = keptTextureCatalog();
    if (index < 0 || static_cast<std::size_t>(index) >= catalog.textures.size()) return false;
    SetDlgItemText(dialog, IDC_TEXTURE, catalog.textures[static_cast<std::size_t>(index)].name);
    showTexture(dialog, static_cast<int32_t>(index));
    return true;
}

// "%lg %lg %lg" read into the vector: the first number that cannot be read leaves it and every later
// component as they were.
void scanTriple(const std::string& text, Vec3& vector) {
    std::size_t pos = 0;
    for (double* component : {&vector.x, &vector.y, &vector.z})
        if (!scanDouble(text, pos, *component)) return;
}

}  // namespace

std::string pairTextProblem(const std::string& text) {
    // A line end inside quotes reads back as it was, so it is kept; a zero byte is not.
    if (text.find('\0') != std::string::npos)
        return "A key or a value cannot hold a zero byte (NUL): the saved map would read back cut short.";
    if (text.find('"') != std::string::npos)
        return "A key or a value cannot hold a double quote (\"): the map would not read back as it was.";
    return {};
}

std::string textureNameProblem(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        return "A texture name cannot hold a zero byte (NUL): the saved map would read back cut short.";
    for (char c : name)
        if (isScanSpace(c) || c == '"')
            return "A texture name cannot hold a blank, a tab or a double quote (\"): the plane line would not "
                   "read back as it was.";
    return {};
}

BOOL keyEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemText(dialog, IDC_KEY, dialogBuffers.key);
            SetDlgItemText(dialog, IDC_VALUE, dialogBuffers.value);
            if (dialogBuffers.key.empty()) return TRUE;
            // A known key: the value is what is being edited.
            SetFocus(GetDlgItem(dialog, IDC_VALUE));
            SendDlgItemMessage(dialog, IDC_VALUE, EM_SETSEL, 0, -1);
            return FALSE;
        case WM_COMMAND:
            if (commandOf(wParam) == IDOK) {
                const std::string key = itemText(dialog, IDC_KEY);
                const std::string value = itemText(dialog, IDC_VALUE);
                std::string problem = pairTextProblem(key);
                if (problem.empty()) problem = pairTextProblem(value);
                if (!problem.empty()) {
                    // The dialog stays open with the text as typed.
                    refuse(dialog, problem, "Edit Key/Value Pair");
                    return TRUE;
                }
                dialogBuffers.key = key;
                dialogBuffers.value = value;
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (commandOf(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL textureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemText(dialog, IDC_TEXTURE, dialogBuffers.texture);
            // The catalogue is sorted already; the list keeps its order, so an item's index is the catalogue's.
            for (const CatalogTexture& texture : keptTextureCatalog().textures)
                SendDlgItemMessage(dialog, IDC_TEXTURE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texture.name.c_str()));
            selectTypedTexture(dialog);
            return TRUE;
        case WM_COMMAND:
            if (commandOf(wParam) == IDC_TEXTURE && HIWORD(wParam) == EN_CHANGE) {
                selectTypedTexture(dialog);
                return TRUE;
            }
            if (commandOf(wParam) == IDC_TEXTURE_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
                takeListedTexture(dialog);
                return TRUE;
            }
            // A double click takes the name as OK does.
            if ((commandOf(wParam) == IDC_TEXTURE_LIST && HIWORD(wParam) == LBN_DBLCLK && takeListedTexture(dialog)) ||
                (commandOf(wParam) == IDOK && HIWORD(wParam) == 0)) {
                const std::string name = itemText(dialog, IDC_TEXTURE);
                const std::string problem = textureNameProblem(name);
                if (!problem.empty()) {
                    refuse(dialog, problem, "Select Texture");
                    return TRUE;
                }
                dialogBuffers.texture = name;
                EndDialog(dialog, name.empty() ? 0 : 1);
                return TRUE;
            }
            if (commandOf(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL textDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowText(dialog, dialogBuffers.caption);
            SetDlgItemText(dialog, IDC_TEXT, dialogBuffers.text);
            return TRUE;
        case WM_COMMAND:
            if (commandOf(wParam) == IDOK) {
                const std::string text = itemText(dialog, IDC_TEXT);
                if (dialogBuffers.textProblem != nullptr) {
                    const std::string problem = dialogBuffers.textProblem(text);
                    if (!problem.empty()) {
                        refuse(dialog, problem, dialogBuffers.caption.c_str());
                        return TRUE;
                    }
                }
                dialogBuffers.text = text;
                EndDialog(dialog, dialogBuffers.text.empty() ? 0 : 1);
                return TRUE;
            }
            if (commandOf(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

int32_t promptText(const std::string& caption, std::string& text) {
    dialogBuffers.caption = caption;
    dialogBuffers.text = text;
    if (DialogBox(editor.appInstance, kGenericEditDialog, editor.mainWindow, textDialogProc) <= 0) return 0;
    text = dialogBuffers.text;
    return 1;
}

int32_t promptLong(const std::string& caption, int32_t& value) {
    std::string text;
    appendInteger(text, value);
    if (promptText(caption, text) == 0) return 0;
    // Beyond the 32-bit range the number saturates rather than wrapping.
    value = leadingInt32(text);
    return 1;
}

namespace {

// The step at the start of the text, as "%ld" reads it; false when there is none or it is out of range. The
// number saturates, so a step typed far too large is refused rather than wrapped into range.
bool readGridStep(const std::string& text, int32_t& step) {
    std::size_t pos = 0;
    return scanInt32(text, pos, step) && step >= 0 && step <= kLargestGridStep;
}

}  // namespace

std::string gridStepProblem(const std::string& text) {
    int32_t step = 0;
    // An empty text is taken as a cancel, as in every prompt.
    if (text.empty() || readGridStep(text, step)) return {};
    return "The grid step is a whole number from 0 (no snapping) to " + std::to_string(kLargestGridStep) + ".";
}

int32_t promptGridStep(int32_t& step) {
    std::string text;
    appendInteger(text, step);
    dialogBuffers.textProblem = gridStepProblem;
    const int32_t result = promptText("Gridsnap", text);
    dialogBuffers.textProblem = nullptr;
    int32_t typed = 0;
    if (result == 0 || !readGridStep(text, typed)) return 0;
    step = typed;
    return 1;
}

namespace {

// Exactly three numbers and nothing else but white space; false when the text is anything other than that or a
// number is not a storable size.
bool readBrushSize(const std::string& text, Vec3& size) {
    std::size_t pos = 0;
    Vec3 typed;
    for (double* component : {&typed.x, &typed.y, &typed.z}) {
        if (!scanDouble(text, pos, *component)) return false;
        if (!(*component > 0.0 && *component <= kLargestCoordinate)) return false;
    }
    skipScanSpace(text, pos);
    if (pos != text.size()) return false;
    size = typed;
    return true;
}

}  // namespace

std::string brushSizeProblem(const std::string& text) {
    Vec3 size;
    if (text.empty() || readBrushSize(text, size)) return {};
    return "The brush size is three numbers, x, y and z, each above 0 and at most " +
           std::to_string(static_cast<int32_t>(kLargestCoordinate)) + ", such as \"64 64 32\".";
}

int32_t promptBrushSize(Vec3& size) {
    std::string text = formatRealTriple(size.x, size.y, size.z);
    dialogBuffers.textProblem = brushSizeProblem;
    const int32_t result = promptText("Brush Size", text);
    dialogBuffers.textProblem = nullptr;
    Vec3 typed;
    if (result == 0 || !readBrushSize(text, typed)) return 0;
    size = typed;
    return 1;
}

int32_t promptVector(const std::string& caption, Vec3& vector) {
    std::string text = formatRealTriple(vector.x, vector.y, vector.z);
    if (promptText(caption, text) == 0) return 0;
    scanTriple(text, vector);
    return 1;
}

void promptSurfaceNormal(MapDocument& document) {
    if (selectionKind(document) != KindPlane) return;
    const SelectionItem item = document.selection[0];
    Vec3 normal = axisNormalOf(document.entities[item.entityIndex].brushes[item.brushIndex].planes[item.planeIndex]);
    std::string text = formatRealTriple(normal.x, normal.y, normal.z);
    if (promptText("Surface Normal", text) == 0) return;
    scanTriple(text, normal);
    if (!setPlaneFromNormal(document, item.entityIndex, item.brushIndex, item.planeIndex, normal.x, normal.y,
                            normal.z, 0))
        MessageBeep(0);
}

void keyEditDialog(MapDocument& document, const std::string& key) {
    if (selectionKind(document) != KindEntity) return;
    dialogBuffers.key = key;
    const std::string* current = findKeyValue(document, document.selection[0].entityIndex, key);
    dialogBuffers.value = current != nullptr ? *current : std::string();
    if (DialogBox(editor.appInstance, kKeyEditDialog, editor.mainWindow, keyEditDialogProc) <= 0) return;
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const int32_t e = document.selection[i].entityIndex;
        if (!dialogBuffers.value.empty()) {
            if (std::string* value = findKeyValue(document, e, dialogBuffers.key)) {
                *value = dialogBuffers.value;
            } else {
                KeyValue& pair = keyValueForWrite(document, e, addKeyValue(document, e));
                pair.key = dialogBuffers.key;
                pair.value = dialogBuffers.value;
            }
        } else {
            removeKeyValue(document, e, findKeyIndex(document, e, dialogBuffers.key));
        }
        refreshEntity(document, e);
    }
}

void textureDialog(MapDocument& document, int32_t filter) {
    const int32_t kind = selectionKind(document);
    if (kind != KindBrush && kind != KindPlane) return;
    const SelectionItem first = document.selection[0];
    if (kind == KindBrush)
        textureSummary(document, first.entityIndex, first.brushIndex, filter, dialogBuffers.texture);
    else
        dialogBuffers.texture = document.entities[first.entityIndex].brushes[first.brushIndex].planes[first.planeIndex].texture;
    // The WAD files are looked at again each time, so a changed "wad" value or file shows at once.
    refreshKeptCatalog(document, editor.currentFileName);
    if (DialogBox(editor.appInstance, kTextureDialog, editor.mainWindow, textureDialogProc) <= 0) return;
    // Nothing is rebuilt: texture names have no derived data.
    switch (selectionKind(document)) {
        case KindBrush:
            for (int32_t i = 0; i < document.selectionCount; ++i) {
                const SelectionItem& item = document.selection[i];
                Brush& brush = brushForWrite(document, item.entityIndex, item.brushIndex);
                for (int32_t p = 0; p < brush.planeCount; ++p)
                    if (takesPlane(filter, brush.planes[p].dominantAxis)) brush.planes[p].texture = dialogBuffers.texture;
            }
            break;
        case KindPlane:
            planeForWrite(document, first.entityIndex, first.brushIndex, first.planeIndex).texture =
                dialogBuffers.texture;
            break;
        default:
            break;
    }
}

}  // namespace zd
