#include "infobar/info_bar.h"

#include "shell/editor_state.h"

namespace zd {

namespace {
// Long enough to cross any window.
constexpr int32_t kFrameLineLength = 16000;
}  // namespace

void paintInfoBar([[maybe_unused]] const MapDocument& document, int32_t h, DrawContext& context) {
    selectPen(context, PenTextWhite, 0, 0);
    drawLine(context, 0, 0, kFrameLineLength, 0);
    selectPen(context, PenTextGrey, 0, 0);
    drawLine(context, 0, 1 - h, kFrameLineLength, 1 - h);
}

LRESULT infoBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace zd
