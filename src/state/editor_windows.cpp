/*
 * Requests repaints, which wait for the window's next WM_PAINT, and draws the selection at once
 * through a borrowed device context.
 */
#include "state/editor_windows.h"

#include "platform/platform.h"
#include "state/editor_state.h"
#include "view/pens.h"
#include "view/scene_render.h"

namespace zd {

void repaintView() { InvalidateRect(editor.mainWindow, nullptr, TRUE); }

void redrawView() { InvalidateRect(editor.mainWindow, nullptr, FALSE); }

void refreshInfoBar() { InvalidateRect(editor.infoBarWindow, nullptr, TRUE); }

void drawSelectionOnView(int32_t mode) {
    HDC dc = GetDC(editor.mainWindow);
    beginDrawing(*editor.viewDrawContext, dc);
    drawSelection(editor.document, mode, 0);
    // A pen cannot be deleted while a device context holds it, so a stock pen takes its place.
    SelectObject(dc, GetStockObject(NULL_PEN));
    ReleaseDC(editor.mainWindow, dc);
}

}  // namespace zd
