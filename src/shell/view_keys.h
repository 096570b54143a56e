#pragma once

#include "document/vec3.h"
#include "platform/platform.h"

namespace zd {

// The camera's step (the arrow keys, Page Up and Down, a wheel notch) and the scale's step and range (the zoom
// keys and the wheel's zoom).
inline constexpr double kCameraStep = 16.0;
inline constexpr double kScaleStep = 0.1;
inline constexpr double kMinViewScale = 0.2;
inline constexpr double kMaxViewScale = 2.0;

// The main window's WM_KEYDOWN: the selection-step keys under Ctrl first, then the main key table (the
// editing keys, then the view keys).
LRESULT mainWindowKeyDown(HWND window, WPARAM wParam, LPARAM lParam);

// Moves the camera by a step in view 0's axes, copies the camera, the perspective base and the scale into
// view 0, then repaints the view at once. Every key command ends here, so view 0 stays in step with them.
void applyCamera(Vec3 step);

// Key F: moves the camera, without turning it, so that the selection (or the whole map when nothing is
// selected) lies in front of it and fits the visible part of the view; projection, direction and scale stay.
void frameView();

// Key T: shows or hides the info bar and moves the view origin with it.
void toggleInfoBar();

}  // namespace zd
