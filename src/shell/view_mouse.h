#pragma once

// The mouse moving the camera: the wheel moves it into or out of the screen, or zooms in the flat projections;
// a drag with the middle button moves it across the screen so the map follows the hand. Neither touches the
// map, so neither is an undo step.

#include <cstdint>

#include "platform/platform.h"

namespace zd {

// One notch moves the camera by the step of Page Up and Page Down (with Shift, four): forward into the screen.
// In the orthographic and oblique projections a notch zooms by the step of + and - instead, the map point
// under the mouse staying where it is on the screen.
LRESULT mainWindowMouseWheel(HWND window, WPARAM wParam, LPARAM lParam);

// The middle button starts a move of the camera across the screen, unless a drag or a placement runs; while it
// is held every mouse move puts the camera where the map has followed the mouse from the press, one screen
// pixel for one pixel: in the orthographic and oblique projections at every depth; in perspective and the
// exponential projection at the focal depth, 256 times the scale in front of the camera, where perspective
// shows one map unit as one pixel.
LRESULT mainWindowMiddleButtonDown(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT mainWindowMiddleButtonUp(HWND window, WPARAM wParam, LPARAM lParam);
bool middleDragRunning();
// A mouse move during the middle drag; false when none runs.
bool middleDragMove(int32_t x, int32_t y);

// The map units one screen pixel covers where the middle drag measures it: 1 / scale in the flat projections,
// 1 in perspective, the exponential divisor at the focal depth.
double unitsPerPixel(int32_t projection, double scale, double perspectiveBase);

}  // namespace zd
