/*
 * Translates keys between Qt's events, the program's own key numbers and readable names by
 * searching the rows that ListKeys builds. FromQt finds the row by Qt key and takes its number,
 * and ToQt goes the other way. FormatKeyCode and ParseKeyName do the same between number and name,
 * so what the one writes the other can read. The first matching row wins.
 */
#include "platform/input.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <vector>

#include "foundation/text.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

struct KeyRow {
  int key;
  std::string name;
  int qtKey;
  int shiftedQtKey = 0;  // Qt names a key by what it types.
  bool keypad = false;
};

std::vector<KeyRow> ListKeys() {
  // The second Qt key is not always a shifted one: Key_Enter makes the keypad's Enter count as
  // Return.
  std::vector<KeyRow> rows = {
      {kKeyBackspace, "Back Space", Qt::Key_Backspace},
      {kKeyTab, "Tab", Qt::Key_Tab, Qt::Key_Backtab},
      {12, "Center", Qt::Key_Clear},
      {kKeyReturn, "Return", Qt::Key_Return, Qt::Key_Enter},
      {kKeyShift, "Shift", Qt::Key_Shift},
      {kKeyCtrl, "Ctrl", Qt::Key_Control},
      {kKeyAlt, "Alt", Qt::Key_Alt},
      {19, "Break", Qt::Key_Pause},
      {kKeyCapsLock, "Cap Lock", Qt::Key_CapsLock},
      {kKeyEscape, "ESC", Qt::Key_Escape},
      {kKeySpace, "Space", Qt::Key_Space},
      {kKeyPageUp, "Pg Up", Qt::Key_PageUp},
      {kKeyPageDown, "Pg Dn", Qt::Key_PageDown},
      {kKeyEnd, "End", Qt::Key_End},
      {kKeyHome, "Home", Qt::Key_Home},
      {kKeyLeft, "Left", Qt::Key_Left},
      {kKeyUp, "Up", Qt::Key_Up},
      {kKeyRight, "Right", Qt::Key_Right},
      {kKeyDown, "Down", Qt::Key_Down},
      {kKeyPrintScreen, "Print Scrn", Qt::Key_Print},
      {kKeyInsert, "Insert", Qt::Key_Insert},
      {kKeyDelete, "Del", Qt::Key_Delete},
      {91, "L. Windows", Qt::Key_Super_L, Qt::Key_Meta},
      {92, "R. Windows", Qt::Key_Super_R},
      {93, "Menu", Qt::Key_Menu},
      {106, "Num. Pad *", '*', 0, true},
      {kKeyPadPlus, "Num. Pad +", '+', 0, true},
      {kKeyPadMinus, "Num. Pad -", '-', 0, true},
      {110, "Num. Pad .", '.', 0, true},
      {111, "Num. Pad /", '/', 0, true},
      {kKeyNumLock, "Num Lock", Qt::Key_NumLock},
      {kKeyScrollLock, "Scroll Lock", Qt::Key_ScrollLock},
  };
  // The name holds both characters, as in "1 !"; KeyCodeDisplayText knows such a name by the space
  // in second place.
  const auto addPair = [&](int key, char plain, char shifted) {
    rows.push_back({key, {plain, ' ', shifted}, plain, shifted});
  };
  for (char digit = 0; digit < 10; ++digit) {
    addPair('0' + digit, '0' + digit, ")!@#$%^&*("[static_cast<int>(digit)]);
    rows.push_back({kKeyPad0 + digit, "Num. Pad " + std::to_string(digit), '0' + digit, 0, true});
  }
  // The index is the offset from the first key number: '-' with '_' stands at 3, and 186 + 3 is
  // kKeyMinus.
  for (int i = 0; i < 7; ++i) addPair(kKeySemicolon + i, ";=,-./`"[i], ":+<_>?~"[i]);
  for (int i = 0; i < 4; ++i) addPair(kKeyOpenBracket + i, "[\\]'"[i], "{|}\""[i]);
  for (char letter = 'A'; letter <= 'Z'; ++letter) rows.push_back({letter, {letter}, letter});
  for (int i = 0; i < 12; ++i) rows.push_back({kKeyF1 + i, "F" + std::to_string(i + 1), Qt::Key_F1 + i});
  return rows;
}

template <class Match>
const KeyRow* FindKey(Match match) {
  // The rows do not change once built, so the pointers handed out stay valid.
  static const std::vector<KeyRow> kRows = ListKeys();
  const auto row = std::ranges::find_if(kRows, match);
  return row == kRows.end() ? nullptr : &*row;
}

const KeyRow* FindKeyNumber(int key) {
  return FindKey([&](const KeyRow& row) { return row.key == key; });
}

const KeyRow* FindQtKey(int qtKey, bool keypad) {
  return FindKey([&](const KeyRow& row) {
    // Without the test for 0, an event with Qt key 0 would match the unset shiftedQtKey of the
    // first row and pass for Backspace.
    return qtKey != 0 && row.keypad == keypad && (row.qtKey == qtKey || row.shiftedQtKey == qtKey);
  });
}

bool TakeModifier(std::string_view& text, std::string_view prefix, bool& flag) {
  if (!IsPrefixNoCase(prefix, text)) return false;
  text.remove_prefix(prefix.size());
  flag = true;
  return true;
}

}  // namespace

std::string FormatKeyCode(KeyCode code) {
  const KeyRow* row = FindKeyNumber(code.key);
  if (!row) return "(none)";
  std::string text;
  if (code.modifiers.alt) text += "Alt+";
  if (code.modifiers.ctrl) text += "Ctrl+";
  if (code.modifiers.shift) text += "Shift+";
  return text + row->name;
}

KeyCode ParseKeyName(std::string_view text) {
  Modifiers held;
  // Each round strips one prefix until none fits: "shift+ctrl+f5" leaves "f5" with both flags set.
  // The rest must be a whole row name, so "1 !" is found but "1" is not.
  while (TakeModifier(text, "Alt+", held.alt) || TakeModifier(text, "Ctrl+", held.ctrl) ||
         TakeModifier(text, "Shift+", held.shift)) {
  }
  const KeyRow* row = FindKey([&](const KeyRow& candidate) { return EqualsNoCase(candidate.name, text); });
  return row ? KeyCode{row->key, held} : KeyCode{};
}

std::string KeyCodeDisplayText(KeyCode code) {
  if (!code) return {};
  const std::string text = FormatKeyCode(code);
  // "T" becomes "'T'" and "1 !" becomes "'1'". With a modifier in front the name stays whole, as
  // in "Ctrl+1 !".
  return text.size() == 1 || text[1] == ' ' ? std::string{'\'', text[0], '\''} : text;
}

bool IsTypingKey(int key) {
  // The gap between 'Z' (90) and 186 leaves out the function keys, 112 to 123, and the lock keys.
  return key == kKeyBackspace || key == kKeyTab || key == kKeyReturn || key == kKeyInsert ||
         (key >= kKeySpace && key <= kKeyDown) || (key >= '0' && key <= 'Z') || key >= kKeySemicolon;
}

Modifiers CurrentModifiers() { return FromQt(QGuiApplication::keyboardModifiers()); }

Modifiers FromQt(Qt::KeyboardModifiers modifiers) {
  return {.shift = modifiers.testFlag(Qt::ShiftModifier),
          .ctrl = modifiers.testFlag(Qt::ControlModifier),
          .alt = modifiers.testFlag(Qt::AltModifier)};
}

KeyEvent FromQt(const QKeyEvent& event) {
  // Keypad rows go first, so that '+' there is not taken for the shifted '=' key. Keypad keys
  // without such a row, like Home with Num Lock off, are found by the second search.
  const KeyRow* row = event.modifiers().testFlag(Qt::KeypadModifier) ? FindQtKey(event.key(), true) : nullptr;
  if (!row) row = FindQtKey(event.key(), false);
  KeyEvent key{{row ? row->key : kKeyNone, FromQt(event.modifiers())}, {}};
  // The text does not depend on a row: a letter missing from the list still types, with kKeyNone
  // as its key.
  const bool types = !event.text().isEmpty() && event.text()[0].isPrint() && !key.modifiers.ctrl && !key.modifiers.alt;
  if (types) key.text = FromQt(event.text());
  return key;
}

QKeyCombination ToQt(KeyCode code) {
  const KeyRow* row = FindKeyNumber(code.key);
  if (!row) return {};
  Qt::KeyboardModifiers modifiers;
  modifiers.setFlag(Qt::ShiftModifier, code.modifiers.shift);
  modifiers.setFlag(Qt::ControlModifier, code.modifiers.ctrl);
  modifiers.setFlag(Qt::AltModifier, code.modifiers.alt);
  modifiers.setFlag(Qt::KeypadModifier, row->keypad);
  return QKeyCombination(modifiers, static_cast<Qt::Key>(row->qtKey));
}

}  // namespace orvane
