#pragma once

// The three modal dialogs (the pair editor, the texture dialog and the one-line prompt) and the editing
// operations built on them. Nothing touches the document before the user presses OK.

#include <cstdint>
#include <string>

#include "document/document.h"
#include "platform/platform.h"

namespace zd {

// The exchange buffers the dialogs start from and, on OK, write back: whole texts of any length, so a long
// value survives a trip through the pair editor unchanged.
struct DialogBuffers {
    std::string key;
    std::string value;
    std::string texture;
    std::string caption;
    std::string text;
    // Why the one-line prompt's text cannot be taken (empty when it can); none: every text is taken.
    std::string (*textProblem)(const std::string& text) = nullptr;
};
extern DialogBuffers dialogBuffers;

BOOL keyEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL textureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL textDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Edits the pair with that key (empty: a new pair) on every selected entity; an empty value removes it.
void keyEditDialog(MapDocument& document, const std::string& key);
void textureDialog(MapDocument& document, int32_t filter);  // a TextureFilter, or -1 for all faces
int32_t promptText(const std::string& caption, std::string& text);   // 1 on OK, 0 on Cancel
int32_t promptLong(const std::string& caption, int32_t& value);
int32_t promptVector(const std::string& caption, Vec3& vector);
// The "Gridsnap" prompt: a step from 0 to kLargestGridStep; any other text is refused with a message and
// the prompt stays open.
int32_t promptGridStep(int32_t& step);
inline constexpr int32_t kLargestGridStep = 8192;
std::string gridStepProblem(const std::string& text);
// The "Brush Size" prompt: three numbers, each above 0 and at most kLargestCoordinate (a box from the origin
// to them stays within the coordinates an edit may store); any other text is refused with a message and the
// prompt stays open. `size` starts the prompt and, on OK, takes the typed size.
int32_t promptBrushSize(Vec3& size);
std::string brushSizeProblem(const std::string& text);
// Re-lays the selected face through its polygon point 0 with a typed normal.
void promptSurfaceNormal(MapDocument& document);

// Why a key or value cannot be stored as typed (a double quote would end its string early when the map is
// read back, a zero byte would end the whole text); empty when it can.
std::string pairTextProblem(const std::string& text);
// Why a texture name cannot be stored as typed (white space or a double quote would split the plane line, a
// zero byte would end it); empty when it can.
std::string textureNameProblem(const std::string& name);

}  // namespace zd
