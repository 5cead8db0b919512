/*
 * Turns caret moves, typing, deleting and pasting into changes of whole lines in a line store, and
 * keeps the history that reverses them. Each public edit opens a group with BeginEdit, works
 * through helpers that end in InsertLine, ReplaceLine or DeleteLine, and closes the group with
 * CommitUndoGroup. Those three record the old state first, then change the store, then call
 * `changed_`. Undo and redo run the same three without recording and build the opposite group
 * themselves. The caret and the anchor are the state that all of this shares, and the selection is
 * the stretch between them.
 */
#include "text/editor/text_editor.h"

#include <algorithm>
#include <cctype>

#include "foundation/text.h"

namespace orvane {
namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx: "é" is C3 A9, and A9 &
// C0 gives 80.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character after the one at `column`.
int NextBoundary(std::string_view line, int column) {
  // At the end of a line the result is one more than its length, so callers test for the end first
  // or limit the result.
  int next = column + 1;
  while (next < static_cast<int>(line.size()) && IsContinuationByte(line[next])) ++next;
  return next;
}

int PreviousBoundary(std::string_view line, int column) {
  int previous = column - 1;
  while (previous > 0 && IsContinuationByte(line[previous])) --previous;
  return std::max(previous, 0);
}

// Typed and pasted: printable ASCII, tabs and every character beyond ASCII.
bool IsTypeable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte != 0x7F) || c == '\t';
}

// Left and Mid accept a position past the end: Left then gives the whole text and Mid nothing. The
// two parts always add up to the text for the same position.
std::string Left(std::string_view text, int count) {
  return std::string(text.substr(0, static_cast<size_t>(std::clamp(count, 0, static_cast<int>(text.size())))));
}

std::string Mid(std::string_view text, int from) {
  return from >= static_cast<int>(text.size()) ? std::string() : std::string(text.substr(std::max(from, 0)));
}

}  // namespace

bool IsWordChar(char c) {
  return !IsAscii(c) || std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '_';
}

// The store is held by reference and must outlive the editor. `changed` must hold a function, as
// it is called without a test.
TextEditor::TextEditor(TextLineStore& store, std::function<void()> changed)
    : store_(store), changed_(std::move(changed)) {}

bool TextEditor::IsInSelection(int column, int line) const {
  if (!HasSelection()) return false;
  const TextPosition at{column, line};
  // Half open: a selection from column 2 to 5 of a line covers 2, 3 and 4.
  return SelectionStart() <= at && at < SelectionEnd();
}

// Moving up or down keeps the column, which may then lie beyond a shorter line.
int TextEditor::CaretColumnInLine() const { return std::min(caret_.column, LineLength(caret_.line)); }

TextPosition TextEditor::ClampPosition(TextPosition position) const {
  // The line comes first, since it decides how far the column may go. The store must have at least
  // one line.
  position.line = std::clamp(position.line, 0, LastLine());
  position.column = std::clamp(position.column, 0, LineLength(position.line));
  const std::string& line = store_.GetLine(position.line);
  // Back to the first byte of a character: in "é" column 1 becomes 0. The end of the line is a
  // valid position and is left alone.
  while (position.column > 0 && position.column < static_cast<int>(line.size()) &&
         IsContinuationByte(line[position.column]))
    --position.column;
  return position;
}

void TextEditor::SetSelection(TextPosition anchor, TextPosition caret) {
  anchor_ = ClampPosition(anchor);
  caret_ = ClampPosition(caret);
}

void TextEditor::SelectAll() { SetSelection({0, 0}, {LineLength(LastLine()), LastLine()}); }

void TextEditor::MoveCaretTo(TextPosition position, bool extend) {
  caret_ = ClampPosition(position);
  if (!extend) anchor_ = caret_;
}

// Skips blanks to the left, then a word, and stops after the character that ends it. In "r1 = 5k"
// the stops from the end are 5, 4, 3 and 0.
int TextEditor::WordLeft() const {
  const std::string& line = store_.GetLine(caret_.line);
  const int from = CaretColumnInLine();
  bool passedInk = false;
  int i = from - 1;
  for (; i >= 0; --i) {
    if (!IsSpace(line[i])) passedInk = true;
    if (!IsWordChar(line[i]) && passedInk) break;
  }
  if (i < 0) return 0;
  // The caret stood right after a character that belongs to no word, such as "=". It is stepped
  // over alone, or the caret would not move.
  return i == from - 1 ? PreviousBoundary(line, from) : i + 1;
}

// The mirror of WordLeft, so it stops at the end of a word and not at the start of the next. In
// "r1 = 5k" the stops from 0 are 2, 3, 4 and 7. Move calls it only with the caret before the end
// of the line.
int TextEditor::WordRight() const {
  const std::string& line = store_.GetLine(caret_.line);
  const int from = caret_.column;
  bool passedInk = false;
  for (int i = from; i < static_cast<int>(line.size()); ++i) {
    if (!IsSpace(line[i])) passedInk = true;
    if (!IsWordChar(line[i]) && passedInk) return i == from ? NextBoundary(line, i) : i;
  }
  return static_cast<int>(line.size());
}

void TextEditor::Move(CaretMove move, bool ctrl, bool extend, int pageLines) {
  // Taken before the move, so it belongs to the line that the caret leaves.
  const int length = LineLength(caret_.line);
  switch (move) {
    case CaretMove::kLeft:
      if (ctrl && caret_.column > 0 && length > 0) {
        caret_.column = WordLeft();
      } else if (const int column = CaretColumnInLine(); column > 0) {
        caret_.column = PreviousBoundary(store_.GetLine(caret_.line), column);
      } else if (caret_.line > 0) {
        // From the start of a line the caret goes to the end of the one above, with or without
        // Ctrl.
        --caret_.line;
        caret_.column = LineLength(caret_.line);
      } else {
        caret_.column = 0;
      }
      break;
    case CaretMove::kRight:
      if (caret_.column >= length) {
        if (caret_.line < LastLine()) {
          caret_ = {0, caret_.line + 1};
        } else {
          caret_.column = length;
        }
      } else {
        caret_.column = ctrl ? WordRight() : NextBoundary(store_.GetLine(caret_.line), caret_.column);
      }
      break;
    case CaretMove::kUp:
      // The column is not limited here, so that a short line on the way does not lose it: from
      // column 20 through a line of 5 bytes to one of 30, the caret is at 20 again.
      if (caret_.line > 0) --caret_.line;
      break;
    case CaretMove::kDown:
      if (caret_.line < LastLine()) ++caret_.line;
      break;
    case CaretMove::kHome: caret_ = ctrl ? TextPosition{0, 0} : TextPosition{0, caret_.line}; break;
    case CaretMove::kEnd:
      caret_ = ctrl ? TextPosition{LineLength(LastLine()), LastLine()} : TextPosition{length, caret_.line};
      break;
    case CaretMove::kPageUp: caret_.line = std::max(0, caret_.line - pageLines); break;
    case CaretMove::kPageDown: caret_.line = std::min(caret_.line + pageLines, LastLine()); break;
  }
  if (!extend) anchor_ = caret_;
}

void TextEditor::SelectWordAt(TextPosition position) {
  position.line = std::clamp(position.line, 0, LastLine());
  const std::string& line = store_.GetLine(position.line);
  const int length = static_cast<int>(line.size());
  // Both ends are searched from here: `start` runs left to the byte before the word, then one
  // forward, and `end` runs right. In "r1 = 5k" column 6 gives start 5 and end 7. Past the end of
  // the line, the search begins at the last character.
  const int k = std::clamp(position.column, 0, length);
  int start = k;
  while (start >= 0 && (start >= length || IsWordChar(line[start]))) --start;
  start = std::max(start + 1, 0);
  int end = k;
  while (end < length && IsWordChar(line[end])) ++end;
  // On a character of no word neither loop moves, which leaves `start` one beyond `end`. For "="
  // at column 3 that is 4 and 3, and the selection becomes that one character, with the caret
  // after it.
  if (start > end && start <= length) start = std::min(NextBoundary(line, end), length);
  SetSelection({end, position.line}, {start, position.line});
}

// Editing.

void TextEditor::BeginEdit() {
  undoGroup_.clear();
  // Redo records name lines by index in the text as undo left it, so a new edit makes them
  // useless. This happens even when the edit then changes nothing.
  redoStack_.clear();
}

void TextEditor::CommitUndoGroup() {
  // An edit without effect, such as Backspace at the start of the text, adds no undo step.
  if (undoGroup_.empty()) return;
  undoStack_.push_back(std::move(undoGroup_));
  // A moved-from container has no specified contents, so it is emptied explicitly.
  undoGroup_.clear();
}

void TextEditor::ClearUndoHistory() {
  undoGroup_.clear();
  undoStack_.clear();
  redoStack_.clear();
}

// Stores the caret and anchor as they are now, and undo puts them back. Callers must therefore
// record before they change the text or move the caret for that change.
void TextEditor::Record(UndoKind kind, int line, std::string text) {
  undoGroup_.push_back({std::move(text), kind, line, caret_, anchor_});
}

void TextEditor::InsertLine(std::string text, int index, bool record) {
  // The index must not exceed the line count: the store would limit it silently, while undo
  // removes the line at the recorded one.
  if (record) Record(UndoKind::kLineInserted, index, {});
  store_.InsertLine(std::move(text), index);
  changed_();
}

void TextEditor::ReplaceLine(std::string text, int index, bool record) {
  if (record) Record(UndoKind::kLineChanged, index, store_.GetLine(index));
  store_.SetLine(std::move(text), index);
  changed_();
}

void TextEditor::DeleteLine(int index, bool record) {
  if (index >= store_.GetLineCount()) return;
  if (record) Record(UndoKind::kLineRemoved, index, store_.GetLine(index));
  store_.RemoveLine(index);
  changed_();
}

void TextEditor::InsertAtCaret(std::string_view text) {
  if (text.empty()) return;
  // A store without lines has no line to extend, so the text becomes a new one.
  if (caret_.line >= store_.GetLineCount()) {
    InsertLine(std::string(text), caret_.line);
    caret_.column = static_cast<int>(text.size());
  } else {
    const std::string& line = store_.GetLine(caret_.line);
    ReplaceLine(Left(line, caret_.column) + std::string(text) + Mid(line, caret_.column), caret_.line);
    caret_.column += static_cast<int>(text.size());
  }
  anchor_ = caret_;
}

void TextEditor::DeleteForward() {
  if (caret_.line >= store_.GetLineCount()) return;
  const std::string line = store_.GetLine(caret_.line);
  caret_.column = CaretColumnInLine();
  if (caret_.column == static_cast<int>(line.size())) {
    if (caret_.line < LastLine()) {
      // At the end of a line the line below is joined on and then removed. On the last line there
      // is nothing to delete.
      ReplaceLine(line + store_.GetLine(caret_.line + 1), caret_.line);
      DeleteLine(caret_.line + 1);
    }
  } else {
    ReplaceLine(Left(line, caret_.column) + Mid(line, NextBoundary(line, caret_.column)), caret_.line);
  }
  anchor_ = caret_;
}

void TextEditor::DeleteBackward() {
  caret_.column = CaretColumnInLine();
  if (caret_ == TextPosition{0, 0}) return;
  const std::string line = store_.GetLine(caret_.line);
  if (caret_.column > 0) {
    const int previous = PreviousBoundary(line, caret_.column);
    ReplaceLine(Left(line, previous) + Mid(line, caret_.column), caret_.line);
    caret_.column = previous;
  } else {
    // The caret moves only once both lines are recorded, so that undo puts it back where it was.
    const int joinAt = LineLength(caret_.line - 1);
    // With "ab" above "cd" this makes "abcd" and leaves the caret at column 2.
    ReplaceLine(store_.GetLine(caret_.line - 1) + line, caret_.line - 1);
    DeleteLine(caret_.line);
    caret_ = {joinAt, caret_.line - 1};
  }
  anchor_ = caret_;
}

void TextEditor::SplitLine() {
  // A copy, because the first half replaces the stored line before the second half is taken from
  // it.
  const std::string line = store_.GetLine(caret_.line);
  const int column = CaretColumnInLine();
  ReplaceLine(Left(line, column), caret_.line);
  // Moved between the two changes. Undo works backwards and ends with the record of the first, so
  // the caret still returns to where Enter was pressed.
  caret_ = {0, caret_.line + 1};
  InsertLine(Mid(line, column), caret_.line);
  anchor_ = caret_;
}

void TextEditor::DeleteSelection() {
  if (!HasSelection()) return;
  const TextPosition start = SelectionStart();
  TextPosition end = SelectionEnd();
  if (start.line == end.line) {
    const std::string& line = store_.GetLine(start.line);
    ReplaceLine(Left(line, start.column) + Mid(line, end.column), start.line);
  } else {
    while (end.line > start.line + 1) {
      DeleteLine(start.line + 1);
      --end.line;
    }
    ReplaceLine(Left(store_.GetLine(start.line), start.column) + Mid(store_.GetLine(end.line), end.column), start.line);
    DeleteLine(end.line);
  }
  // Set last, so that the records above hold the old selection and undo restores it.
  caret_ = anchor_ = start;
}

// The first line feed splits the caret's line and keeps its rest in `tail`; each later one adds a
// finished line, and the last piece takes the tail. Pasting "x", a line feed and "y" at column 2
// of "abcd" gives "abx" and "ycd", with the caret at column 1 of the second.
void TextEditor::InsertText(std::string_view text) {
  DeleteSelection();
  std::string piece;
  std::string tail;
  bool sawLineFeed = false;
  for (const char c : text) {
    if (c != '\n') {
      // This also drops carriage returns, so text with CR LF ends pastes like text with LF.
      if (IsTypeable(c)) piece += c;
      continue;
    }
    if (sawLineFeed) {
      InsertLine(std::move(piece), caret_.line);
    } else if (caret_.line < store_.GetLineCount()) {
      const std::string line = store_.GetLine(caret_.line);
      const int column = CaretColumnInLine();
      tail = Mid(line, column);
      ReplaceLine(Left(line, column) + piece, caret_.line);
    } else {
      InsertLine(std::move(piece), caret_.line);
    }
    sawLineFeed = true;
    piece.clear();
    caret_ = {0, caret_.line + 1};
  }
  if (sawLineFeed) {
    // The caret belongs before the tail, thus after the pasted text. A text that ends in a line
    // feed leaves it at column 0.
    caret_.column = static_cast<int>(piece.size());
    InsertLine(piece + tail, caret_.line);
  } else if (!piece.empty()) {
    if (caret_.line < store_.GetLineCount()) {
      const std::string line = store_.GetLine(caret_.line);
      const int column = CaretColumnInLine();
      ReplaceLine(Left(line, column) + piece + Mid(line, column), caret_.line);
      caret_.column = column + static_cast<int>(piece.size());
    } else {
      InsertLine(piece, store_.GetLineCount());
      caret_.column = static_cast<int>(piece.size());
    }
  }
  // Pasting nothing usable into a store without lines still leaves one line for the caret.
  if (caret_.line == store_.GetLineCount()) InsertLine({}, caret_.line);
  anchor_ = caret_;
}

void TextEditor::Type(std::string_view character, bool overwrite) {
  // Tested before BeginEdit, so a refused character does not cost the redo history.
  if (character.empty() || !std::ranges::all_of(character, IsTypeable)) return;
  BeginEdit();
  // A selection is replaced even when overwriting, and no further character is lost. At the end of
  // a line overwriting inserts, because DeleteForward would join the next line.
  if (HasSelection()) {
    DeleteSelection();
  } else if (overwrite && caret_.line < store_.GetLineCount() && caret_.column < LineLength(caret_.line)) {
    DeleteForward();
  }
  InsertAtCaret(character);
  CommitUndoGroup();
}

void TextEditor::Backspace() {
  BeginEdit();
  HasSelection() ? DeleteSelection() : DeleteBackward();
  CommitUndoGroup();
}

void TextEditor::Enter() {
  BeginEdit();
  // In the same group as the split, so one undo brings back both the selection and the line.
  DeleteSelection();
  SplitLine();
  CommitUndoGroup();
}

void TextEditor::Delete() {
  BeginEdit();
  HasSelection() ? DeleteSelection() : DeleteForward();
  CommitUndoGroup();
}

void TextEditor::Paste(std::string_view text) {
  BeginEdit();
  InsertText(text);
  CommitUndoGroup();
}

std::string TextEditor::Cut() {
  BeginEdit();
  // Read before the deletion, which collapses the selection.
  std::string text = SelectedText();
  DeleteSelection();
  CommitUndoGroup();
  return text;
}

std::string TextEditor::SelectedText() const {
  if (!HasSelection()) return {};
  const TextPosition start = SelectionStart();
  const TextPosition end = SelectionEnd();
  const std::string& first = store_.GetLine(start.line);
  // The count is relative to what Mid leaves: columns 2 to 5 of "abcdef" give "cdef", then its
  // first 3 bytes, "cde".
  if (start.line == end.line) return Left(Mid(first, start.column), end.column - start.column);
  std::string text = Mid(first, start.column) + "\n";
  for (int line = start.line + 1; line < end.line; ++line) text += store_.GetLine(line) + "\n";
  return text + Left(store_.GetLine(end.line), end.column);
}

// The inverse of each record is collected as it is undone, so that the other stack replays the group in order.
void TextEditor::ApplyUndoGroup(std::deque<UndoGroup>& from, std::deque<UndoGroup>& to) {
  if (from.empty()) return;
  UndoGroup group = std::move(from.back());
  from.pop_back();
  UndoGroup inverse;
  // Newest first, because the index in each record fits the text only as it was right after that
  // change.
  while (!group.empty()) {
    UndoRecord record = std::move(group.back());
    group.pop_back();
    // Holds the caret from before this step, so that redo ends with the caret where the edit had
    // left it.
    UndoRecord undone{{}, UndoKind::kLineChanged, record.line, caret_, anchor_};
    switch (record.kind) {
      case UndoKind::kLineRemoved:
        undone.kind = UndoKind::kLineInserted;
        InsertLine(std::move(record.text), record.line, false);
        break;
      case UndoKind::kLineChanged:
        // Read before the line is overwritten, as it is what the opposite step must restore.
        undone.text = store_.GetLine(record.line);
        ReplaceLine(std::move(record.text), record.line, false);
        break;
      case UndoKind::kLineInserted:
        undone.kind = UndoKind::kLineRemoved;
        undone.text = store_.GetLine(record.line);
        DeleteLine(record.line, false);
        break;
    }
    caret_ = record.caret;
    anchor_ = record.anchor;
    inverse.push_back(std::move(undone));
  }
  to.push_back(std::move(inverse));
}

TextEditor::FindResult TextEditor::FindNext(std::string_view text) {
  FindResult result;
  if (text.empty()) return result;
  if (caret_.line == LastLine() && caret_.column == LineLength(LastLine())) {
    SetSelection({0, 0}, {0, 0});
    result.wrapped = true;
  }
  // After a hit the caret is at its end, so the next search goes on behind it: in "r1 r1" the hits
  // for "r1" are at 0 and 3.
  size_t from = static_cast<size_t>(CaretColumnInLine());
  for (int line = caret_.line; line < store_.GetLineCount(); ++line, from = 0) {
    // Line by line, so a text that contains a line feed is not found.
    const size_t at = FindNoCase(store_.GetLine(line), text, from);
    if (at == kNotFound) continue;
    const int column = static_cast<int>(at);
    SetSelection({column, line}, {column + static_cast<int>(text.size()), line});
    result.found = true;
    return result;
  }
  // After a miss the caret waits at the very end, which makes the next call start at the top.
  SetSelection({LineLength(LastLine()), LastLine()}, {LineLength(LastLine()), LastLine()});
  return result;
}

}  // namespace orvane
