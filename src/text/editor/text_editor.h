// The caret, the selection, the edits and their undo history of a text editor, with no window.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "text/editor/line_store.h"

namespace orvane {

// Columns count bytes of the line's UTF-8 text, and never fall inside a character.
struct TextPosition {
  int column = 0;
  int line = 0;

  bool operator==(const TextPosition&) const = default;
  auto operator<=>(const TextPosition& other) const {
    return line != other.line ? line <=> other.line : column <=> other.column;
  }
};

// Letters, digits, ".", ":" and "_"; the bytes of characters beyond ASCII count as letters.
bool IsWordChar(char c);

enum class UndoKind { kLineInserted, kLineRemoved, kLineChanged };

struct UndoRecord {
  std::string text;  // The line before the change; empty for an insertion.
  UndoKind kind = UndoKind::kLineChanged;
  int line = 0;
  TextPosition caret;
  TextPosition anchor;
};
// The changes of one action, oldest first.
using UndoGroup = std::deque<UndoRecord>;

enum class CaretMove { kLeft, kRight, kUp, kDown, kHome, kEnd, kPageUp, kPageDown };

class TextEditor {
 public:
  // `changed` is called for every change of the text, undo included.
  TextEditor(TextLineStore& store, std::function<void()> changed);

  const TextLineStore& Store() const { return store_; }
  TextPosition Caret() const { return caret_; }
  TextPosition Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  TextPosition SelectionStart() const { return std::min(caret_, anchor_); }
  TextPosition SelectionEnd() const { return std::max(caret_, anchor_); }
  bool IsInSelection(int column, int line) const;
  // Where the caret shows and edits: its column no further than the line's end.
  int CaretColumnInLine() const;

  TextPosition ClampPosition(TextPosition position) const;
  void SetSelection(TextPosition anchor, TextPosition caret);
  void SelectAll();
  // The caret moves; the anchor stays when `extend`, else it follows. `pageLines` serves Page Up and Page Down.
  void Move(CaretMove move, bool ctrl, bool extend, int pageLines = 1);
  void MoveCaretTo(TextPosition position, bool extend);
  // The word at the column, with the caret at its start; a character of no word alone.
  void SelectWordAt(TextPosition position);

  // Each of these is one undo step.
  void Type(std::string_view character, bool overwrite);
  void Backspace();
  void Enter();
  void Delete();
  void Paste(std::string_view text);
  // Gives the text that it removed.
  std::string Cut();
  // Line ends are LF.
  std::string SelectedText() const;

  bool CanUndo() const { return !undoStack_.empty(); }
  bool CanRedo() const { return !redoStack_.empty(); }
  void Undo() { ApplyUndoGroup(undoStack_, redoStack_); }
  void Redo() { ApplyUndoGroup(redoStack_, undoStack_); }
  void ClearUndoHistory();

  // Forward from the caret, ignoring case. At the very end of the text it starts again at the top, and says so.
  struct FindResult {
    bool found = false;
    bool wrapped = false;
  };
  FindResult FindNext(std::string_view text);

 private:
  void BeginEdit();
  void CommitUndoGroup();
  void InsertLine(std::string text, int index, bool record = true);
  void ReplaceLine(std::string text, int index, bool record = true);
  void DeleteLine(int index, bool record = true);
  void Record(UndoKind kind, int line, std::string text);

  void InsertAtCaret(std::string_view text);
  void DeleteForward();
  void DeleteBackward();
  void SplitLine();
  void DeleteSelection();
  void InsertText(std::string_view text);
  void ApplyUndoGroup(std::deque<UndoGroup>& from, std::deque<UndoGroup>& to);

  int LineLength(int line) const { return static_cast<int>(store_.GetLine(line).size()); }
  int LastLine() const { return store_.GetLineCount() - 1; }
  int WordLeft() const;
  int WordRight() const;

  TextLineStore& store_;
  std::function<void()> changed_;
  TextPosition caret_;
  TextPosition anchor_;
  UndoGroup undoGroup_;
  std::deque<UndoGroup> undoStack_;
  std::deque<UndoGroup> redoStack_;
};

}  // namespace orvane
