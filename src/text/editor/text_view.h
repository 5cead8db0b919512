// The text editor: lines in one font, coloured by netlist syntax, with a caret, a selection, undo and printing.
#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "platform/canvas_view.h"
#include "text/editor/text_document.h"
#include "text/editor/text_editor.h"

namespace orvane::text_cmd {

// Unlike Ctrl+A, which selects without scrolling, the command brings the end of the text into view.
inline constexpr Command kSelectAll{"Select &All", "Select the whole text"};
inline constexpr Command kGoToLine{"Go to line No.", "Move the caret to a line", ""};
inline constexpr Command kTabstopWidth{"Tabstop Width", "Set the width of tab stops"};
inline constexpr Command kSetFont{"Set F&ont...", "Choose the font of text windows"};

}  // namespace orvane::text_cmd

namespace orvane {

// The font of the "NetlistFont" setting, in its text form: thirteen numbers, each followed by ".", then the face with
// "¯" for each blank.
bool ParseFontText(std::string_view text, Font& font);
std::string FormatFontText(const Font& font);

// Cuts a line too wide for the paper into pieces, the later ones starting with "+ ", so that the printout still
// reads as a netlist. `width` gives the extent of a text.
std::vector<std::string> WrapForPrinting(std::string_view line, double available,
                                         const std::function<double(std::string_view)>& width);
// Blanks, tabs, parentheses, commas and a single "=" make good places to break.
bool IsWrapPoint(std::string_view text, size_t position);
// The bytes of the UTF-8 character that starts at `at`.
size_t CharacterLength(std::string_view text, size_t at);

class CSpiceEditView : public CanvasView {
 public:
  explicit CSpiceEditView(TextDocument& document);

  TextEditor& Editor() { return editor_; }
  TextLineStore& Lines() { return document_.Lines(); }
  const TextLineStore& Lines() const { return document_.Lines(); }
  int FirstLine() const { return firstLine_; }
  int FirstColumn() const { return firstColumn_; }
  int LineHeight() const { return lineHeight_; }
  // Within the client area.
  PixelPoint PointOf(TextPosition position) const;
  TextPosition PositionAt(PixelPoint point) const;
  void SetTabWidth(int characters);
  void SetTextFont(const Font& font);

  void OnInitialUpdate(const OpenOptions& options) override;
  void FindNext(const std::string& text) override;
  void GoToLine();
  void Invalidate() override;

  bool CanPrint() const override { return true; }
  int PageCount(Canvas& page) override;
  void PrintPage(Canvas& page, int index) override;

 protected:
  void OnDraw(Canvas& canvas) override;
  void OnDrawOverlay(Canvas& canvas) override;
  bool OnKeyDownFirst(const KeyEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  void OnMouseDown(const MouseEvent& event) override;
  void OnMouseMove(const MouseEvent& event) override;
  void OnMouseUp(const MouseEvent& event) override;
  void OnWheel(const MouseEvent& event, int notches) override;
  void OnSidewaysWheel(const MouseEvent& event, int notches) override;
  void OnResize() override;
  void OnScrolled() override;
  void OnFocus(bool focused) override;

  // The menu of a right click; none by default.
  virtual MenuItems ContextMenu() const { return {}; }
  // The title of printed pages.
  virtual std::string PrintTitle() const { return "Orvane netlist"; }

  TextDocument& TextDoc() const { return document_; }

 private:
  void AddCommands();
  void AfterEdit();
  void AfterMove();
  void EnsureCaretVisible();
  void SetFirstLine(int line);
  void ScrollToLine(int line);
  void UpdateScrollBars();
  int VisibleLineCount(bool capped = true) const;
  int VisibleColumnCount() const;
  void MeasureFont();
  double Advance(std::string_view character) const;
  double NextTabStop(double x, double spaceWidth) const;
  // The extents of the first k characters of a line, for each k.
  std::vector<double> Extents(const std::string& line) const;
  int ColumnFromX(double x, const std::string& line) const;
  void DrawLine(Canvas& canvas, int index, int y) const;
  PixelRect CellRect(double left, double right, int y) const;
  void Copy() const;
  void CutSelection();
  void PasteClipboard();
  void AskTabWidth();
  void ChooseFont();

  struct PrintLayout {
    std::vector<std::string> lines;
    std::vector<size_t> pageStarts;
  };
  PrintLayout LayOutPages(Canvas& page) const;

  TextDocument& document_;
  TextEditor editor_;
  Font font_;
  double spaceWidth_ = 8;
  int charWidth_ = 10;
  int lineHeight_ = 10;
  int tabWidth_ = 4;
  int firstLine_ = 0;
  int firstColumn_ = 0;
  bool mouseSelecting_ = false;
  bool overwrite_ = false;
  bool focused_ = false;
  mutable std::array<double, 128> asciiAdvance_{};
  mutable std::unordered_map<std::string, double> otherAdvance_;
};

}  // namespace orvane
