/*
 * Turns the main window's key presses into camera moves and changes of how view 0 shows the map.
 * With Ctrl held a key may go to the selection steps; otherwise the editing keys see it first, and
 * what they leave reaches the switch of view keys. The camera, the scale and the perspective base
 * are kept in the editor state and copied into view 0 by applyCamera, while projection and
 * orientation are written to view 0 directly. Each view command therefore changes its value first
 * and calls applyCamera last.
 */
#include "shell/view_keys.h"

#include "document/numeric.h"
#include "document/record_ops.h"
#include "shell/editing_keys.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "view/framing.h"
#include "view/pens.h"
#include "view/projection.h"

namespace zd {

namespace {

// Ten steps span the range from 1.0 to 1.005. At 1.0 the power of the base is 1 whatever its
// exponent, so the exponential divisor no longer grows with depth.
constexpr double kPerspectiveBaseStep = 0.0005;
constexpr double kMinPerspectiveBase = 1.0;
constexpr double kMaxPerspectiveBase = 1.005;

// Held means any bit but the toggle bit 0.
bool keyHeld(int32_t virtualKey) { return (static_cast<uint16_t>(GetKeyState(virtualKey)) & 0xFFFE) != 0; }

bool isSelectionStepKey(uint32_t key) {
    return key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

View& view0() { return editor.document.views[0]; }

void setOrientation(int32_t orientation) {
    view0().orientation = orientation;
    applyCamera({});
}

}  // namespace

// An empty step leaves the camera in place, so callers that have already set a value pass {} just
// to publish it. A real step is turned by view 0's orientation as it stands at the call.
void applyCamera(Vec3 step) {
    const Vec3 mapStep = toMap(step, view0());
    editor.cameraZ = truncToInt32(editor.cameraZ + mapStep.z);
    editor.cameraY = truncToInt32(editor.cameraY + mapStep.y);
    editor.cameraX = truncToInt32(editor.cameraX + mapStep.x);
    setViewEye(editor.document, 0, editor.cameraX, editor.cameraY, editor.cameraZ);
    setViewPerspectiveBase(editor.document, 0, editor.viewPerspectiveBase);
    view0().scale = editor.viewScale;
    repaintView();
    // Paints now instead of when the message queue runs empty, so a held key shows its steps one
    // by one.
    UpdateWindow(editor.mainWindow);
}

void frameView() {
    RECT client;
    if (GetClientRect(editor.mainWindow, client) == FALSE) return;
    // What the info bar covers is not in view.
    const int32_t top = editor.infoBarVisible != 0 ? kInfoBarHeight : 0;
    // Pixels from the view origin with y growing upward, hence the subtraction from the centre.
    // For an 800 by 600 client area with the info bar shown and the origin at (400, 324), the
    // sides are -400 and 400, the bottom is 324 - 600 = -276 and the top 324 - 96 = 228.
    const ScreenRect visible{static_cast<double>(client.left - editor.viewCenterX),
                             static_cast<double>(client.right - editor.viewCenterX),
                             static_cast<double>(editor.viewCenterY - client.bottom),
                             static_cast<double>(editor.viewCenterY - top)};
    Vec3 eye;
    // Without a usable eye position the camera stays where it was and nothing is repainted.
    if (!frameEye(view0(), framingBounds(editor.document), visible, eye)) return;
    editor.cameraX = truncToInt32(eye.x);
    editor.cameraY = truncToInt32(eye.y);
    editor.cameraZ = truncToInt32(eye.z);
    applyCamera({});
}

void toggleInfoBar() {
    editor.infoBarVisible = editor.infoBarVisible == 0 ? 1 : 0;
    const bool visible = editor.infoBarVisible != 0;
    // SW_SHOWNA shows the bar without activating it, so the keyboard stays with the main window.
    ShowWindow(editor.infoBarWindow, visible ? SW_SHOWNA : SW_HIDE);
    // The shift is relative, so it must be applied once for each change of visibility: 300 becomes
    // 324 on showing and 300 again on hiding. The draw origin has to be set after it.
    editor.viewCenterY += visible ? kInfoBarCenterShift : -kInfoBarCenterShift;
    setDrawOrigin(editor.viewDrawContext, editor.viewCenterX, editor.viewCenterY);
    repaintView();
    applyCamera({});
}

LRESULT mainWindowKeyDown(HWND window, WPARAM wParam, LPARAM lParam) {
    const uint32_t key = static_cast<uint32_t>(wParam);
    const bool control = keyHeld(VK_CONTROL);
    const bool shift = keyHeld(VK_SHIFT);

    // With Ctrl these keys are the selection steps and do nothing else; no other command may run for them.
    if (control && isSelectionStepKey(key)) return selectionStepKey(key);
    LRESULT result = 0;
    if (editingKey(window, wParam, lParam, control, shift, result)) return result;

    switch (key) {
        case VK_LEFT: applyCamera({-kCameraStep, 0, 0}); break;
        case VK_RIGHT: applyCamera({+kCameraStep, 0, 0}); break;
        case VK_UP: applyCamera({0, +kCameraStep, 0}); break;
        case VK_DOWN: applyCamera({0, -kCameraStep, 0}); break;
        case VK_PRIOR: applyCamera({0, 0, -kCameraStep}); break;
        case VK_NEXT: applyCamera({0, 0, +kCameraStep}); break;
        case '1':
        case '2':
        case '3':
        case '4':
            // The digit keys have the codes of their characters, so '1' to '4' give projections 1
            // to 4.
            view0().projection = static_cast<int32_t>(key - '0');
            applyCamera({});
            break;
        case 'T': toggleInfoBar(); break;
        case 'F': frameView(); break;
        case 'X': setOrientation(shift ? 4 : 1); break;
        case 'Y': setOrientation(shift ? 5 : 2); break;
        case 'Z': setOrientation(shift ? 6 : 3); break;
        case VK_MULTIPLY:
        case VK_OEM_5:
            editor.viewScale = 1.0;
            applyCamera({});
            break;
        case VK_ADD:
        case VK_OEM_PLUS:
            editor.viewScale += kScaleStep;
            // The limit is checked after the step because sums of 0.1 are not exact and may land
            // just beside it.
            if (editor.viewScale > kMaxViewScale) editor.viewScale = kMaxViewScale;
            applyCamera({});
            break;
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            editor.viewScale -= kScaleStep;
            if (editor.viewScale < kMinViewScale) editor.viewScale = kMinViewScale;
            applyCamera({});
            break;
        case VK_OEM_COMMA:
            editor.viewPerspectiveBase -= kPerspectiveBaseStep;
            if (editor.viewPerspectiveBase < kMinPerspectiveBase) editor.viewPerspectiveBase = kMinPerspectiveBase;
            applyCamera({});
            break;
        case VK_OEM_PERIOD:
            editor.viewPerspectiveBase += kPerspectiveBaseStep;
            if (editor.viewPerspectiveBase > kMaxPerspectiveBase) editor.viewPerspectiveBase = kMaxPerspectiveBase;
            applyCamera({});
            break;
        case VK_OEM_2:
            editor.viewPerspectiveBase = kStartPerspectiveBase;
            applyCamera({});
            break;
        default:
            return 0;
    }
    return DefWindowProc(window, WM_KEYDOWN, wParam, lParam);
}

}  // namespace zd
