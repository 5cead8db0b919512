// Key and mouse events as views get them, and the text form of a key ("Ctrl+R").
#pragma once

#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace orvane {

// A key of the keyboard, whatever it types. Letter and digit keys are 'A' to 'Z' and '0' to '9'.
enum VirtualKey : int {
  kKeyNone = 0,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyShift = 16,
  kKeyCtrl = 17,
  kKeyAlt = 18,
  kKeyCapsLock = 20,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyPrintScreen = 44,
  kKeyInsert = 45,
  kKeyDelete = 46,
  kKeyPad0 = 96,
  kKeyPadPlus = 107,
  kKeyPadMinus = 109,
  kKeyF1 = 112,
  kKeyNumLock = 144,
  kKeyScrollLock = 145,
  kKeySemicolon = 186,  // The punctuation keys follow.
  kKeyEquals = 187,
  kKeyMinus = 189,
  kKeyOpenBracket = 219,
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;

  bool operator==(const Modifiers&) const = default;
};

// A key with its modifiers. The default is "no key".
struct KeyCode {
  int key = kKeyNone;
  Modifiers modifiers;

  bool operator==(const KeyCode&) const = default;
  explicit operator bool() const { return key != kKeyNone; }
};

struct KeyEvent : KeyCode {
  std::string text;  // What the key types; empty for control keys.
};

enum class MouseButton { kNone, kLeft, kMiddle, kRight };

struct MouseEvent {
  PixelPoint point;
  MouseButton button = MouseButton::kNone;  // The one that went down or up.
  bool leftHeld = false;
  bool middleHeld = false;
  bool rightHeld = false;
  bool doubleClick = false;  // The second press of a double click.
  Modifiers modifiers;
};

// "Alt+Ctrl+Shift+F5", or "(none)".
std::string FormatKeyCode(KeyCode code);
// The reverse, with the modifiers in any order and any letter case. Text that names no key gives no key.
KeyCode ParseKeyName(std::string_view text);
// For menus and hints: "Ctrl+R", "'T'", or nothing.
std::string KeyCodeDisplayText(KeyCode code);
// Whether a text editor needs the key, when neither Ctrl nor Alt is held, for typing or moving the caret.
bool IsTypingKey(int key);

// The modifier keys as of the event being handled.
Modifiers CurrentModifiers();

}  // namespace orvane
