#pragma once

#include <cstdint>

#include "document/document.h"
#include "platform/platform.h"
#include "view/pens.h"

namespace zd {

// The window procedure of the info bar (class "ZDTOOLB").
LRESULT infoBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the info bar of client height h: a white line along the top pixel row and a grey one along the
// bottom row.
void paintInfoBar(const MapDocument& document, int32_t h, DrawContext& context);

}  // namespace zd
