// What a user does with keyboard and mouse, sent as real events. Each function lets the events that follow be handled.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/input.h"
#include "platform/picture.h"

class QWidget;

namespace orvane {

// Makes the QApplication on the first call. WindowTest does this by itself.
void StartQt();
// Paints, runs the timers that are due and destroys closed windows.
void ProcessEvents();
// How long a wait may take before it counts as a hang. The sanitizers slow a run down several times.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kHangMilliseconds = 240000;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kHangMilliseconds = 90000;
#else
inline constexpr int kHangMilliseconds = 30000;
#endif
// Handles events until the condition holds. False when the time is up.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, int milliseconds = kHangMilliseconds);

// These go to the focused widget of the window on top. Keys are named as in the shortcut map: "Ctrl+R", "ESC".
void PressKey(std::string_view name);
void KeyDown(std::string_view name);
void KeyUp(std::string_view name);
void TypeText(std::string_view text);

inline constexpr Modifiers kShift{.shift = true};
inline constexpr Modifiers kCtrl{.ctrl = true};
inline constexpr Modifiers kAlt{.alt = true};

void MouseMove(QWidget& widget, PixelPoint point, Modifiers modifiers = {});
void MouseDown(QWidget& widget, PixelPoint point, Modifiers modifiers = {}, MouseButton button = MouseButton::kLeft);
void MouseUp(QWidget& widget, PixelPoint point, Modifiers modifiers = {}, MouseButton button = MouseButton::kLeft);
// These move the pointer there first.
void Click(QWidget& widget, PixelPoint point, Modifiers modifiers = {});
void RightClick(QWidget& widget, PixelPoint point, Modifiers modifiers = {});
void DoubleClick(QWidget& widget, PixelPoint point);
void Drag(QWidget& widget, PixelPoint from, PixelPoint to, Modifiers modifiers = {});
void TurnWheel(QWidget& widget, PixelPoint point, int notches, Modifiers modifiers = {});
// Positive to the right.
void TiltWheel(QWidget& widget, PixelPoint point, int notches);

// As it shows, with all drawing finished.
Picture Grab(QWidget& widget);
// Writes NAME.png into the folder named by the environment variable ORVANE_SHOTS, when that is set.
void SaveShot(QWidget& widget, const std::string& name);

}  // namespace orvane
