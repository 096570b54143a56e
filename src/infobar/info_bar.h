#pragma once

// The information bar across the top of the main window: what the first selection item is, with its numbers,
// texture and key/value pairs, in five text rows 16 pixels apart. Some lines open a dialog or change the
// selection when clicked.

#include <cstdint>

#include "document/document.h"
#include "platform/platform.h"
#include "view/pens.h"

namespace zd {

// The window procedure of the info bar (class "ZDTOOLB").
LRESULT infoBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The text grid, in the bar's screen-plane coordinates (y is 0 at the top edge and negative downwards).
inline constexpr int32_t kInfoRowY0 = -4;
inline constexpr int32_t kInfoRowStep = 16;
inline constexpr int32_t kInfoRows = 5;
inline constexpr int32_t kInfoColumnX[4] = {8, 136, 264, 392};
// The key/value pairs fill columns of five rows, this far apart, from the second column on.
inline constexpr int32_t kPairColumnStep = 192;
constexpr int32_t infoRowY(int32_t row) { return kInfoRowY0 - kInfoRowStep * row; }

// Paints the info bar of client height h: a white line along the top pixel row, a grey one along the bottom
// row, then the lines of the selection.
void paintInfoBar(const MapDocument& document, int32_t h, DrawContext& context);
void paintEntityInfo(const MapDocument& document, int32_t entityIndex, bool multiple, DrawContext& context);
void paintBrushInfo(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, bool multiple,
                    DrawContext& context);
void paintPlaneInfo(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                    bool multiple, DrawContext& context);
void paintPointInfo(const MapDocument& document, int32_t entityIndex, int32_t brushIndex, int32_t planeIndex,
                    int32_t pointIndex, bool multiple, DrawContext& context);

// A left click at (x, y), y = -(client y): opens the dialog of the line under it or selects its entity or brush.
void infoBarClick(MapDocument& document, int32_t x, int32_t y);
void planeInfoClick(MapDocument& document, int32_t x, int32_t y, int32_t entityIndex, int32_t brushIndex,
                    int32_t planeIndex, bool multiple);

}  // namespace zd
