/*
 * Holds the one platform pointer that the free window calls go through, plus the behaviour shared
 * by every platform: default message handling and the selection of stock pens and brushes.
 */
#include "platform/platform.h"

namespace zd {

namespace {
Platform* installed = nullptr;
}

void installPlatform(Platform* platform) { installed = platform; }

// Dereferences without a check, so installPlatform must run before the first window call.
Platform& currentPlatform() { return *installed; }

LRESULT Platform::DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_PAINT: {
            // A paint nobody handles still validates the window.
            PAINTSTRUCT paint;
            BeginPaint(window, paint);
            EndPaint(window, paint);
            return 0;
        }
        default: return 0;
    }
}

void SelectObject(HDC dc, HGDIOBJ object) {
    if (dc == nullptr) return;
    switch (object) {
        case WHITE_PEN: dc->selectStockPen(StockPen::White); break;
        case BLACK_PEN: dc->selectStockPen(StockPen::Black); break;
        case NULL_PEN: dc->selectStockPen(StockPen::Null); break;
        case NULL_BRUSH: dc->selectHollowBrush(); break;
        // Other handles leave the device as it was; HOLLOW_BRUSH is handled above, since it equals
        // NULL_BRUSH (5).
        default: break;
    }
}

}  // namespace zd
