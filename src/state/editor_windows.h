#pragma once

// What every window of the editor asks of the two windows it shares: the repaint requests and the selection
// drawn straight onto the view.

#include <cstdint>

namespace zd {

// The repaint requests, each on the whole client area.
void repaintView();     // with background erase
void redrawView();      // over the old picture
void refreshInfoBar();  // with background erase

// Draws the selection in `mode` straight onto the main window, outside any paint: the device context is
// taken for this drawing only and given back with no table pen selected in it.
void drawSelectionOnView(int32_t mode);

}  // namespace zd
