#include "shell/view_mouse.h"

#include <algorithm>
#include <cmath>

#include "document/numeric.h"
#include "shell/view_keys.h"
#include "state/editor_state.h"
#include "view/projection.h"

namespace zd {

namespace {

constexpr int32_t kShiftNotches = 4;
// Perspective divides by the depth over 256 times the scale.
constexpr double kFocalDepth = 256.0;

// What the wheel turned short of a whole notch (a fine-grained wheel or a touch pad sends parts of one).
int32_t wheelRemainder = 0;

struct MiddleDrag {
    bool running = false;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t cameraX = 0;
    int32_t cameraY = 0;
    int32_t cameraZ = 0;
};
MiddleDrag middleDrag;

const View& view0() { return editor.document.views[0]; }

int32_t roundToInt32(double value) { return truncToInt32(std::round(value)); }

// Moves the camera by a step in view axes from (x, y, z) in map axes, rounding to whole units.
void placeCamera(int32_t x, int32_t y, int32_t z, Vec3 viewStep) {
    const Vec3 mapStep = toMap(viewStep, view0());
    editor.cameraX = roundToInt32(x + mapStep.x);
    editor.cameraY = roundToInt32(y + mapStep.y);
    editor.cameraZ = roundToInt32(z + mapStep.z);
    applyCamera({});
}

// Zooms by `steps` (negative: out), keeping the map under the client point (x, y) where it is: at scale s, a
// point u pixels from the view origin lies u / s units across from the eye, in both flat projections.
void zoomAt(int32_t x, int32_t y, int32_t steps) {
    const double before = editor.viewScale;
    double after = before;
    for (int32_t i = 0; i < std::abs(steps); ++i) after += steps > 0 ? kScaleStep : -kScaleStep;
    after = std::clamp(after, kMinViewScale, kMaxViewScale);
    if (after == before) return;
    editor.viewScale = after;
    const double u = x - editor.viewCenterX;
    const double v = editor.viewCenterY - y;
    placeCamera(editor.cameraX, editor.cameraY, editor.cameraZ, {u / before - u / after, v / before - v / after, 0});
}

}  // namespace

double unitsPerPixel(int32_t projection, double scale, double perspectiveBase) {
    if (!(scale > 0.0)) return 1.0;
    // The focal depth of the deep projections is where perspective shows one unit as one pixel.
    const double focalDepth = kFocalDepth * scale;
    switch (projection) {
        case 3: return 1.0;
        case 4: {
            const double divisor = std::pow(perspectiveBase, focalDepth) / scale;
            return std::isfinite(divisor) && divisor > 0.0 ? divisor : 1.0;
        }
        default: return 1.0 / scale;
    }
}

LRESULT mainWindowMouseWheel(HWND window, WPARAM wParam, LPARAM lParam) {
    const int32_t total = wheelRemainder + GET_WHEEL_DELTA_WPARAM(wParam);
    const int32_t notches = total / WHEEL_DELTA;
    wheelRemainder = total % WHEEL_DELTA;
    if (notches == 0) return 0;
    const int32_t steps = notches * ((GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0 ? kShiftNotches : 1);
    const int32_t projection = view0().projection;
    if (projection == 1 || projection == 2) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, at);
        zoomAt(at.x, at.y, steps);
    } else {
        applyCamera({0, 0, -kCameraStep * steps});
    }
    return 0;
}

LRESULT mainWindowMiddleButtonDown(HWND window, WPARAM wParam, LPARAM lParam) {
    if (editor.dragActive != 0 || middleDrag.running) return DefWindowProc(window, WM_MBUTTONDOWN, wParam, lParam);
    middleDrag = MiddleDrag{true, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), editor.cameraX, editor.cameraY,
                            editor.cameraZ};
    SetCapture(editor.mainWindow);
    return DefWindowProc(window, WM_MBUTTONDOWN, wParam, lParam);
}

LRESULT mainWindowMiddleButtonUp(HWND window, WPARAM wParam, LPARAM lParam) {
    if (middleDrag.running) {
        middleDrag.running = false;
        ReleaseCapture();
    }
    return DefWindowProc(window, WM_MBUTTONUP, wParam, lParam);
}

bool middleDragRunning() { return middleDrag.running; }

bool middleDragMove(int32_t x, int32_t y) {
    if (!middleDrag.running) return false;
    const View& view = view0();
    const double units = unitsPerPixel(view.projection, view.scale, view.perspectiveBase);
    // The map follows the hand, so the camera goes the other way: right on the screen is +u, and down -v.
    const double du = -(x - middleDrag.anchorX) * units;
    const double dv = (y - middleDrag.anchorY) * units;
    placeCamera(middleDrag.cameraX, middleDrag.cameraY, middleDrag.cameraZ, {du, dv, 0});
    return true;
}

}  // namespace zd
