/*
 * Shows the document's lines and turns keys, mouse and commands into calls on the editor, which
 * holds the caret, the selection and the undo history. After such a call, AfterEdit or AfterMove
 * brings the scroll range, the view and the picture up to date. The view's place in the text is
 * firstLine_ and firstColumn_, in lines and bytes, and the scroll bars are set from them. Pixel
 * positions rest on the widths that MeasureFont resets and Advance fills in, so a change of font
 * has to go through MeasureFont before anything is placed or drawn.
 */
#include "text/editor/text_view.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "foundation/format.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/picture.h"
#include "platform/qt_bridge.h"
#include "platform/standard_commands.h"
#include "platform/workspace.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// In pixels; PointOf and DrawLine add it, and PositionAt takes it off again.
constexpr int kLeftMargin = 10;
constexpr char kFaceBlank[] = "¯";

// The fixed font that the program installs with itself, so that lines and pages come out alike on every machine;
// the desktop's own fixed font where it is missing.
constexpr char kShippedFixedFace[] = "DejaVu Sans Mono";

Font DefaultTextFont() {
  Font font;
  font.face = QFontDatabase::hasFamily(kShippedFixedFace)
                  ? kShippedFixedFace
                  : FromQt(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  font.size = 13;  // Ten points.
  return font;
}

// A setting that ParseFontText refuses, an empty one included, gives the default font.
Font FontOfSettings() {
  Font font;
  return ParseFontText(LiveSettings().netlistFont, font) ? font : DefaultTextFont();
}

Color ClassColor(LineCharClass kind) {
  const Settings& settings = LiveSettings();
  switch (kind) {
    case LineCharClass::kNormal: return Color::FromValue(settings.netlistNormalTextColor);
    case LineCharClass::kComment: return Color::FromValue(settings.netlistCommentTextColor);
    case LineCharClass::kDotCommand: return Color::FromValue(settings.netlistDotcmdTextColor);
    case LineCharClass::kContinuation: return Color::FromValue(settings.continuationLineColor);
  }
  return Color::FromValue(settings.netlistBackgroundColor);
}

}  // namespace

// Counts the byte at `at` and the continuation bytes (10xxxxxx) after it: 2 for "Å", 1 for "A".
// The result is at least 1, so loops that step by it move on even in malformed text.
size_t CharacterLength(std::string_view text, size_t at) {
  size_t next = at + 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  return next - at;
}

// The font's text form.

bool ParseFontText(std::string_view text, Font& font) {
  // `font` is written only after the checks have passed, so a refused text leaves it as it was.
  // "-13.0.0.0.700.0.0.0.0.3.2.1.49.DejaVu¯Sans¯Mono" gives DejaVu Sans Mono, size 13, bold.
  const std::vector<std::string_view> fields = Split(text, '.');
  if (fields.size() < 14) return false;
  std::array<long, 13> numbers{};
  for (size_t i = 0; i < numbers.size(); ++i) {
    const std::string field(fields[i]);
    char* end = nullptr;
    numbers[i] = std::strtol(field.c_str(), &end, 10);
    // strtol ends at the terminator for an empty field as well, so that case needs its own test.
    if (field.empty() || *end != '\0') return false;
  }
  // The face may itself hold dots.
  std::string face = ReplaceAll(text.substr(static_cast<size_t>(fields[13].data() - text.data())), kFaceBlank, " ");
  // Takes the one-byte form of "¯" as well. The two-byte UTF-8 form has to be replaced first, or
  // its leading byte would stay behind in the face.
  std::ranges::replace(face, '\xAF', ' ');
  if (face.empty() || numbers[0] == 0) return false;
  font = {.face = face,
          .size = static_cast<int>(std::abs(numbers[0])),
          .bold = numbers[4] >= 600,
          .italic = numbers[5] != 0};
  return true;
}

// Writes the size as a negative number, of which ParseFontText takes the absolute value; the
// weights 700 and 400 lie on either side of its limit of 600 for bold.
std::string FormatFontText(const Font& font) {
  return Format("%d.0.0.0.%d.%u.0.0.0.3.2.1.49.", -font.size, font.bold ? 700 : 400, font.italic ? 1u : 0u) +
         ReplaceAll(font.face, " ", kFaceBlank);
}

// The view.

CSpiceEditView::CSpiceEditView(TextDocument& document)
    : CanvasView(document), document_(document), editor_(document.Lines(), [this] { document_.SetModified(); }) {
  SetPointer(Pointer::kText);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The font has to be set first, as MeasureFont reads it.
  font_ = FontOfSettings();
  MeasureFont();
  AddCommands();
}

// Commands that change the text end in AfterEdit, as the number of lines may differ afterwards;
// selecting ends in AfterMove.
void CSpiceEditView::AddCommands() {
  CommandMap& commands = Commands();
  const auto selected = [this] { return editor_.HasSelection(); };
  commands.On(cmd::kUndo, [this] { editor_.Undo(), AfterEdit(); }).EnabledIf([this] { return editor_.CanUndo(); });
  commands.On(cmd::kRedo, [this] { editor_.Redo(), AfterEdit(); }).EnabledIf([this] { return editor_.CanRedo(); });
  commands.On(cmd::kCut, [this] { CutSelection(); }).EnabledIf(selected);
  commands.On(cmd::kCopy, [this] { Copy(); }).EnabledIf(selected);
  commands.On(cmd::kPaste, [this] { PasteClipboard(); }).EnabledIf([] { return !GetClipboardText().empty(); });
  commands.On(text_cmd::kSelectAll, [this] { editor_.SelectAll(), AfterMove(); });
  commands.On(text_cmd::kGoToLine, [this] { GoToLine(); });
  commands.On(text_cmd::kTabstopWidth, [this] { AskTabWidth(); });
  commands.On(text_cmd::kSetFont, [this] { ChooseFont(); });
}

void CSpiceEditView::OnInitialUpdate(const OpenOptions& /*options*/) {
  if (TheWorkspace().IsSingleDocumentOpen()) TheWorkspace().Maximize(GetDocument());
  // The document starts out unmodified and with no undo history, so that Undo cannot go back to
  // before it was opened.
  document_.SetModified(false);
  editor_.SetSelection({0, 0}, {0, 0});
  editor_.ClearUndoHistory();
  // A stored width of 0 means that none is set, and the view keeps its own.
  if (LiveSettings().tabStopWidth != 0) SetTabWidth(LiveSettings().tabStopWidth);
  setFocus();
  UpdateScrollBars();
}

void CSpiceEditView::SetTabWidth(int characters) {
  tabWidth_ = std::max(characters, 1);
  Invalidate();
}

void CSpiceEditView::SetTextFont(const Font& font) {
  font_ = font;
  MeasureFont();
  UpdateScrollBars();
  Invalidate();
}

namespace {

// Rows are as high as the ink of capitals with marks above and letters with descenders, from the top of the font.
int InkHeight(const Font& font) {
  constexpr std::string_view kSample = "A\u00C5Z\u00C7ygjA\u00C5Z\u00C7ygj";
  const PixelSize extent = MeasureText(font, kSample);
  // An extent this small is returned as it is, without looking for ink.
  if (extent.width < 4 || extent.height < 2) return extent.height;
  Picture picture({2 * extent.width, 2 * extent.height});
  picture.Draw([&](Canvas& canvas) {
    canvas.SetFont(font);
    canvas.SetTextColor(kBlack);
    canvas.DrawText({0, 0}, kSample);
  });
  const auto hasInk = [&](int y) {
    for (int x = 0; x < extent.width - 2; ++x) {
      const Color pixel = picture.At({x, y});
      if (pixel.red < 128 && pixel.green < 128 && pixel.blue < 128) return true;
    }
    return false;
  };
  // Goes up from the bottom of the extent to the lowest row with a dark pixel: if the extent is 17
  // high and the last ink is in row 14, the result is 15. Without any ink it ends at 1.
  int height = extent.height;
  while (height > 1 && !hasInk(height - 1)) --height;
  return height;
}

}  // namespace

// Has to run after each change of font_, since the cached widths belong to the old font. A width
// of -1 marks an ASCII character as not yet measured. Line height and character width are kept at
// 1 or more because scrolling divides by them.
void CSpiceEditView::MeasureFont() {
  asciiAdvance_.fill(-1);
  otherAdvance_.clear();
  const FontMetrics metrics = orvane::MeasureFont(font_);
  lineHeight_ = std::max(InkHeight(font_), 1);
  charWidth_ = std::max(static_cast<int>(std::lround(metrics.averageWidth)), 1);
  spaceWidth_ = TextAdvance(font_, " ");
}

// Expects one whole, non-empty UTF-8 character. Its width is measured at the first request and
// then kept, in an array for ASCII and in a map for the others; both are mutable so that const
// drawing code can fill them.
double CSpiceEditView::Advance(std::string_view character) const {
  const auto first = static_cast<unsigned char>(character.front());
  if (first < 0x80) {
    double& width = asciiAdvance_[first];
    if (width < 0) width = TextAdvance(font_, character);
    return width;
  }
  const auto [found, added] = otherAdvance_.try_emplace(std::string(character), 0.0);
  if (added) found->second = TextAdvance(font_, character);
  return found->second;
}

// Stops lie tabWidth blanks apart; past the last of the 32, they go on at the same distance.
double CSpiceEditView::NextTabStop(double x, double spaceWidth) const {
  const double step = tabWidth_ * spaceWidth;
  if (step <= 0) return x;
  // An x that lies on a stop goes on to the next one: with stops 32 apart, 31 gives 32 and 32
  // gives 64. The small addend keeps a sum that rounding left just short of a stop from yielding a
  // tab of no width.
  return (std::floor(x / step + 1e-9) + 1) * step;
}

// Indexed by byte, with one entry more than the line has bytes. The bytes inside a character hold
// the position of its end: "Å5" at 8 pixels a character gives 0, 8, 8, 16.
std::vector<double> CSpiceEditView::Extents(const std::string& line) const {
  std::vector<double> extents(line.size() + 1, 0.0);
  double x = 0;
  for (size_t i = 0; i < line.size();) {
    const size_t length = CharacterLength(line, i);
    x = line[i] == '\t' ? NextTabStop(x, spaceWidth_) : x + Advance(std::string_view(line).substr(i, length));
    for (size_t k = 1; k <= length; ++k) extents[i + k] = x;
    i += length;
  }
  return extents;
}

// Counts whole rows. The capped count does not exceed the number of lines; the other one measures
// the window itself.
int CSpiceEditView::VisibleLineCount(bool capped) const {
  if (lineHeight_ <= 0) return 0;
  const int count = ClientRect().Height() / lineHeight_;
  return capped ? std::min(count, Lines().GetLineCount()) : count;
}

int CSpiceEditView::VisibleColumnCount() const { return charWidth_ <= 0 ? 0 : ClientRect().Width() / charWidth_ - 1; }

// Takes the position from firstLine_ and firstColumn_, so code that changes them calls this
// afterwards. With 100 lines and 20 visible, the height is 119 rows, which leaves 99 to scroll. A
// size of 0 means that the text fits in that direction.
void CSpiceEditView::UpdateScrollBars() {
  const int lines = Lines().GetLineCount();
  const int visible = VisibleLineCount(false);
  // The last line can reach the top, as the bar's range runs to it.
  const int height = lines > visible ? (lines - 1 + visible) * lineHeight_ : 0;
  const int columns = Lines().LongestLine();
  const int width = columns > VisibleColumnCount() ? (columns - 1) * charWidth_ + ClientRect().Width() : 0;
  SetScrollSize({width, height}, {charWidth_, lineHeight_});
  ScrollTo({firstColumn_ * charWidth_, firstLine_ * lineHeight_});
}

void CSpiceEditView::OnScrolled() {
  firstLine_ = std::clamp(ScrollPosition().y / std::max(lineHeight_, 1), 0, Lines().GetLineCount() - 1);
  firstColumn_ = std::max(ScrollPosition().x / std::max(charWidth_, 1), 0);
  Invalidate();
}

void CSpiceEditView::OnResize() { UpdateScrollBars(); }

void CSpiceEditView::SetFirstLine(int line) {
  firstLine_ = std::clamp(line, 0, Lines().GetLineCount() - 1);
  UpdateScrollBars();
  Invalidate();
}

void CSpiceEditView::ScrollToLine(int line) {
  const int count = VisibleLineCount(false);
  if (line < firstLine_ || line > firstLine_ + count - 1) SetFirstLine(line - count / 2);
}

void CSpiceEditView::EnsureCaretVisible() {
  const TextPosition caret = editor_.Caret();
  const int visible = VisibleLineCount();
  const int end = std::min(Lines().GetLineCount(), firstLine_ + visible);
  if (caret.line >= end && visible < Lines().GetLineCount() - 1) {
    firstLine_ = std::max(0, caret.line + firstLine_ - end + 1);
  } else if (caret.line < firstLine_) {
    firstLine_ = caret.line;
  }
  const int columns = VisibleColumnCount();
  if (caret.column > firstColumn_ + columns) {
    // Sideways the view jumps further, so that typing does not scroll at each character. With 80
    // columns and the caret at 100, the first column becomes 40, which leaves a quarter of the
    // width free beyond the caret.
    firstColumn_ = caret.column - columns + columns / 4;
  } else if (caret.column < firstColumn_) {
    firstColumn_ = std::max(0, caret.column - columns / 4);
  }
  UpdateScrollBars();
}

// The caret is drawn on the overlay, which has to be refreshed together with the text.
void CSpiceEditView::Invalidate() {
  CanvasView::Invalidate();
  InvalidateOverlay();
}

void CSpiceEditView::AfterMove() {
  EnsureCaretVisible();
  Invalidate();
}

// The scroll range comes first, since the edit may have changed the number or length of lines.
void CSpiceEditView::AfterEdit() {
  UpdateScrollBars();
  AfterMove();
}

// Positions and pixels.

PixelPoint CSpiceEditView::PointOf(TextPosition position) const {
  const std::string& line = Lines().GetLine(position.line);
  const std::vector<double> extents = Extents(line);
  const int k = std::clamp(position.column, 0, static_cast<int>(line.size()));
  // The sideways scroll is measured in the line's own characters, so lines with different widths
  // shift by different amounts. DrawLine and ColumnFromX use the same shift; if one differed,
  // caret, text and mouse would no longer agree.
  const double shift = extents[std::min<size_t>(firstColumn_, line.size())];
  return {kLeftMargin + static_cast<int>(std::lround(extents[k] - shift)), (position.line - firstLine_) * lineHeight_};
}

int CSpiceEditView::ColumnFromX(double x, const std::string& line) const {
  const std::vector<double> extents = Extents(line);
  const int n = static_cast<int>(line.size());
  const double shift = firstColumn_ > 0 ? extents[std::min(firstColumn_, n)] : 0;
  const double target = x + shift;
  int best = 0;
  // Takes the character boundary nearest to x and, on a tie, the left one. With characters 10
  // wide, 14 and 15 give column 1 and 16 gives 2. Continuation bytes are skipped, so the caret
  // cannot land inside a character.
  for (int k = 0; k <= n; ++k) {
    if (k < n && (static_cast<unsigned char>(line[k]) & 0xC0) == 0x80) continue;
    if (std::abs(extents[k] - target) < std::abs(extents[best] - target)) best = k;
  }
  return best;
}

// Points above or below the text give its nearest line. A TextPosition holds the column first,
// then the line.
TextPosition CSpiceEditView::PositionAt(PixelPoint point) const {
  const int line = std::clamp(point.y / std::max(lineHeight_, 1) + firstLine_, 0, Lines().GetLineCount() - 1);
  return {ColumnFromX(point.x - kLeftMargin, Lines().GetLine(line)), line};
}

// Drawing.

void CSpiceEditView::OnDraw(Canvas& canvas) {
  canvas.FillRect(canvas.Bounds(), Color::FromValue(LiveSettings().netlistBackgroundColor));
  canvas.SetFont(font_);
  // One row more than fits whole, for the line cut off by the bottom edge.
  const int end = std::min(Lines().GetLineCount(), firstLine_ + VisibleLineCount(false) + 1);
  for (int i = firstLine_; i < end; ++i) DrawLine(canvas, i, (i - firstLine_) * lineHeight_);
}

// Both edges are rounded from the exact positions, so that neighbouring cells meet without a gap.
PixelRect CSpiceEditView::CellRect(double left, double right, int y) const {
  return {static_cast<int>(std::lround(left)), y, static_cast<int>(std::lround(right)), y + lineHeight_};
}

// Runs of one colour are drawn at once; a selected run in reverse video, a selected tab as a filled cell.
void CSpiceEditView::DrawLine(Canvas& canvas, int index, int y) const {
  const std::string& line = Lines().GetLine(index);
  if (line.empty()) return;
  const LineColoring& coloring = Lines().GetColoring(index);
  const std::vector<double> extents = Extents(line);
  const int n = static_cast<int>(line.size());
  const double shift = extents[std::min(firstColumn_, n)];
  const double right = canvas.Bounds().right;
  const Color selectionColor = Color::FromValue(LiveSettings().netlistNormalTextColor);
  const Color background = Color::FromValue(LiveSettings().netlistBackgroundColor);

  // The first column counts bytes and may fall inside a character; drawing then starts at the next
  // one.
  int i = std::min(firstColumn_, n);
  while (i < n && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  while (i < n) {
    const double x = kLeftMargin + extents[i] - shift;
    if (x > right) break;
    const bool selected = editor_.IsInSelection(i, index);
    // Tabs are kept out of the runs, because their width comes from the tab stops and not from the
    // font.
    if (line[i] == '\t') {
      if (selected) canvas.FillRect(CellRect(x, kLeftMargin + extents[i + 1] - shift, y), selectionColor);
      ++i;
      continue;
    }
    const LineCharClass kind = coloring.ClassAt(i);
    // A run ends where the class or the selection changes, at a tab or at the end of the line. It
    // is then extended to the end of its last character, so that DrawText gets whole UTF-8
    // characters.
    int j = i;
    while (j < n && line[j] != '\t' && coloring.ClassAt(j) == kind && editor_.IsInSelection(j, index) == selected) ++j;
    while (j < n && (static_cast<unsigned char>(line[j]) & 0xC0) == 0x80) ++j;
    if (selected) {
      canvas.FillRect(CellRect(x, kLeftMargin + extents[j] - shift, y), selectionColor);
    }
    canvas.SetTextColor(selected ? background : ClassColor(kind));
    canvas.DrawText({x, static_cast<double>(y)}, std::string_view(line).substr(i, j - i));
    i = j;
  }
}

void CSpiceEditView::OnDrawOverlay(Canvas& canvas) {
  if (!focused_) return;
  const TextPosition caret = editor_.Caret();
  // The caret is two pixels wide and straddles the boundary between two characters.
  PixelPoint at = PointOf(caret);
  at.x -= 1;
  canvas.FillRect({at.x, at.y, at.x + 2, at.y + lineHeight_}, Color::FromValue(LiveSettings().netlistNormalTextColor));
}

void CSpiceEditView::OnFocus(bool focused) {
  focused_ = focused;
  // Losing the focus ends a drag, so later mouse moves do not go on selecting.
  mouseSelecting_ = mouseSelecting_ && focused;
  InvalidateOverlay();
}

// Keys.

bool CSpiceEditView::OnKeyDownFirst(const KeyEvent& event) {
  const Modifiers& modifiers = event.modifiers;
  if (event.key == 'Z' && modifiers.ctrl && !modifiers.alt && !modifiers.shift) {
    Commands().Find(cmd::kUndo)->Execute();
    return true;
  }
  // F9 undoes and Shift+F9 redoes. This calls the editor directly and not through the commands, so
  // it needs its own AfterEdit.
  if (event.key == kKeyF1 + 8 && !modifiers.ctrl && !modifiers.alt) {
    modifiers.shift ? editor_.Redo() : editor_.Undo();
    AfterEdit();
    return true;
  }
  return false;
}

bool CSpiceEditView::OnKeyDown(const KeyEvent& event) {
  const bool ctrl = event.modifiers.ctrl;
  const bool shift = event.modifiers.shift;
  if (event.modifiers.alt) return false;
  // After a page move the caret's line goes to the top of the window; other moves scroll only as
  // far as AfterMove needs.
  const auto move = [&](CaretMove how) {
    editor_.Move(how, ctrl, shift, VisibleLineCount());
    if (how == CaretMove::kPageUp || how == CaretMove::kPageDown) SetFirstLine(editor_.Caret().line);
    AfterMove();
    return true;
  };
  // Keys that are dealt with return true. A break leads on to the typing below, so "A" and "G"
  // without Ctrl are entered as text.
  switch (event.key) {
    case 'A':
      if (!ctrl) break;
      editor_.SelectAll();
      Invalidate();
      return true;
    case 'G':
      if (!ctrl) break;
      GoToLine();
      return true;
    case kKeyBackspace: editor_.Backspace(), AfterEdit(); return true;
    case kKeyReturn: editor_.Enter(), AfterEdit(); return true;
    case kKeyDelete: editor_.Delete(), AfterEdit(); return true;
    case kKeyInsert:
      if (ctrl || shift) break;
      overwrite_ = !overwrite_;
      return true;
    case kKeyPageUp: return move(CaretMove::kPageUp);
    case kKeyPageDown: return move(CaretMove::kPageDown);
    case kKeyEnd: return move(CaretMove::kEnd);
    case kKeyHome: return move(CaretMove::kHome);
    case kKeyLeft: return move(CaretMove::kLeft);
    case kKeyUp: return move(CaretMove::kUp);
    case kKeyRight: return move(CaretMove::kRight);
    case kKeyDown: return move(CaretMove::kDown);
    default: break;
  }
  // Ctrl combinations and keys without text are left unhandled.
  if (ctrl || event.text.empty()) return false;
  editor_.Type(event.text, overwrite_);
  AfterEdit();
  return true;
}

// The mouse.

void CSpiceEditView::OnMouseDown(const MouseEvent& event) {
  if (event.button == MouseButton::kRight) {
    // A selection survives the right click, so that the menu can act on it.
    if (!editor_.HasSelection()) editor_.MoveCaretTo(PositionAt(event.point), false);
    AfterMove();
    return;
  }
  if (event.button != MouseButton::kLeft) return;
  setFocus();
  if (event.doubleClick) {
    // Keeps a small movement after the double click from replacing the selected word.
    mouseSelecting_ = false;
    editor_.SelectWordAt(PositionAt(event.point));
    Invalidate();
    return;
  }
  mouseSelecting_ = true;
  editor_.MoveCaretTo(PositionAt(event.point), event.modifiers.shift);
  AfterMove();
}

void CSpiceEditView::OnMouseMove(const MouseEvent& event) {
  // The button is checked too, in case its release did not reach this view.
  if (!mouseSelecting_ || !event.leftHeld) return;
  const TextPosition before = editor_.Caret();
  editor_.MoveCaretTo(PositionAt(event.point), true);
  ScrollToLine(editor_.Caret().line);
  if (editor_.Caret() != before) Invalidate();
}

void CSpiceEditView::OnMouseUp(const MouseEvent& event) {
  if (event.button == MouseButton::kLeft) mouseSelecting_ = false;
  if (event.button != MouseButton::kRight) return;
  if (const MenuItems items = ContextMenu(); !items.empty()) ShowContextMenu(items, event.point);
}

void CSpiceEditView::OnWheel(const MouseEvent& event, int notches) {
  if (event.modifiers.shift || event.modifiers.ctrl) return;
  // The wheel stops once the last line is at the bottom, whereas the scroll bar can take that line
  // to the top.
  const int most = std::max(0, Lines().GetLineCount() - VisibleLineCount());
  const int line = std::clamp(firstLine_ - notches, 0, most);
  if (line != firstLine_) SetFirstLine(line);
}

// One column a turn, whatever its size, and not beyond the point where the longest line ends in view.
void CSpiceEditView::OnSidewaysWheel(const MouseEvent& /*event*/, int notches) {
  if (notches < 0 && firstColumn_ > 0) {
    --firstColumn_;
  } else if (notches > 0 && firstColumn_ < Lines().LongestLine() - VisibleColumnCount()) {
    ++firstColumn_;
  } else {
    return;
  }
  UpdateScrollBars();
  Invalidate();
}

// Commands.

void CSpiceEditView::Copy() const {
  if (editor_.HasSelection()) SetClipboardText(editor_.SelectedText());
}

void CSpiceEditView::CutSelection() {
  // Without a selection the clipboard keeps its content.
  if (!editor_.HasSelection()) return;
  SetClipboardText(editor_.Cut());
  AfterEdit();
}

void CSpiceEditView::PasteClipboard() {
  const std::string text = GetClipboardText();
  if (text.empty()) return;
  editor_.Paste(text);
  AfterEdit();
}

// The view starts over from the top only when the caret stands at the very end of the text; from
// elsewhere the editor searches on from the caret.
void CSpiceEditView::FindNext(const std::string& text) {
  if (text.empty()) return;
  const TextPosition caret = editor_.Caret();
  const int last = Lines().GetLineCount() - 1;
  if (caret.line == last && caret.column == static_cast<int>(Lines().GetLine(last).size())) {
    // Shows the jump to the top before the search goes on from there.
    editor_.SetSelection({0, 0}, {0, 0});
    SetFirstLine(0);
    // Paints at once, because the pause blocks the thread that would otherwise do it later.
    repaint();
    QThread::msleep(100);
  }
  editor_.FindNext(text);
  ScrollToLine(editor_.Caret().line);
  AfterMove();
}

void CSpiceEditView::GoToLine() {
  // The dialog counts lines from 1, the text from 0. Numbers out of range go to the nearest line:
  // 0 to the first, 500 in a text of 120 lines to the last.
  int number = editor_.Caret().line + 1;
  FormDialog dialog("Enter Line Number");
  dialog.Integer("Line number:", &number, 0).Focus();
  if (!dialog.Run()) return;
  const int line = std::clamp(number - 1, 0, Lines().GetLineCount() - 1);
  editor_.SetSelection({0, line}, {0, line});
  ScrollToLine(line);
  AfterMove();
}

void CSpiceEditView::AskTabWidth() {
  int width = LiveSettings().tabStopWidth;
  FormDialog dialog("Set Tabs");
  dialog.Integer("Tabstop width:", &width, 1, 60).Focus();
  if (!dialog.Run()) return;
  // Stored for views opened later, which read it in OnInitialUpdate, and applied to this one
  // directly.
  LiveSettings().tabStopWidth = width;
  SetTabWidth(width);
}

void CSpiceEditView::ChooseFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQt(font_), this, "Font");
  if (!ok) return;
  Font font{.face = FromQt(chosen.family()), .bold = chosen.bold(), .italic = chosen.italic()};
  // Qt gives a pixel size of -1 for a font that was set in points; the points are then converted,
  // 10 of them to 13 pixels at 96 dots per inch.
  font.size = chosen.pixelSize() > 0 ? chosen.pixelSize()
                                     : static_cast<int>(std::lround(chosen.pointSizeF() * Canvas::kScreenDpi / 72));
  SetTextFont(font);
  LiveSettings().netlistFont = FormatFontText(font);
}

}  // namespace orvane
