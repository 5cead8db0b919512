/*
 * Runs the dialogs that edit a text on a schematic or on a symbol, and supplies the directive
 * field that other dialogs use too. The form fields write into working copies, and the target text
 * is changed only after the user has accepted. JustificationChoice translates between a
 * Justification and the pair of controls that show it, a list and a check box for vertical text.
 */
#include "text/dialogs/text_dialogs.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include "foundation/encoding.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

constexpr int kTabColumns = 16;
constexpr size_t kLongestText = 1048576;
constexpr int kSmallestOfferedSize = 1;
constexpr int kTextFieldWidth = 60;

struct JustificationRow {
  const char* name;
  Justification level;
  Justification vertical;
};

// The order is that of the list on screen, and JustificationChoice turns a row number into a list
// index and back.
constexpr JustificationRow kJustificationRows[] = {{"Left", Justification::kLeft, Justification::kVLeft},
                                                   {"Right", Justification::kRight, Justification::kVRight},
                                                   {"Center", Justification::kCenter, Justification::kVCenter},
                                                   {"Top", Justification::kTop, Justification::kVTop},
                                                   {"Bottom", Justification::kBottom, Justification::kVBottom}};

}  // namespace

// The list index is the row number, moved on by one when "(not visible)" comes first. A vertical
// centre then gives 1 + 2 = 3 with vertical_ set. A text that is not shown gets index 0.
JustificationChoice::JustificationChoice(Justification justification, bool offersInvisible)
    : firstVisible_(offersInvisible ? 1 : 0),
      index_(IsShown(justification) ? firstVisible_ : 0),
      vertical_(IsVertical(justification)) {
  for (int row = 0; row < std::ssize(kJustificationRows); ++row) {
    if (justification == kJustificationRows[row].level || justification == kJustificationRows[row].vertical)
      index_ += row;
  }
}

// The controls keep pointers to index_ and vertical_, so this object must outlive the form.
void JustificationChoice::AddTo(Form& form, const std::string& label) {
  // Makes one such entry or none, as firstVisible_ is the count.
  std::vector<std::string> names(firstVisible_, "(not visible)");
  for (const JustificationRow& row : kJustificationRows) names.emplace_back(row.name);
  form.Choice(label, names, &index_).Widget()->setAccessibleName("Justification:");
  form.Check("Vertical Text", &vertical_);
}

Justification JustificationChoice::Value() const {
  if (index_ < firstVisible_) return Justification::kInvisible;
  const JustificationRow& row = kJustificationRows[index_ - firstVisible_];
  return vertical_ ? row.vertical : row.level;
}

// Return alone accepts the dialog. Ctrl-M, or Return with a modifier, puts in a line end instead.
// Both are reported as handled, so the edit does not act on the key a second time.
FormField& AddDirectiveText(FormDialog& dialog, std::string* text) {
  FormField& field = dialog.MultilineText("", text);
  auto* edit = static_cast<QPlainTextEdit*>(field.Widget());
  edit->setAccessibleName("Text");
  FilterEvents(*edit, [&dialog, edit](QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const KeyEvent key = FromQt(static_cast<QKeyEvent&>(event));
    if (key.key != kKeyReturn && !(key.key == 'M' && key.modifiers.ctrl)) return false;
    if (key.modifiers == Modifiers()) {
      dialog.Accept();
    } else {
      edit->insertPlainText("\n");
    }
    return true;
  });
  return field;
}

// Fills up to the next multiple of 16 columns, counted in characters from the last line end: after
// "ab" a tab becomes 14 spaces, and at column 16 it becomes 16.
std::string ExpandTabs(std::string_view text) {
  std::string expanded;
  int column = 0;
  while (!text.empty()) {
    const char32_t character = NextCharacter(text);
    const int width = character == '\t' ? kTabColumns - column % kTabColumns : 1;
    for (int i = 0; i < width; ++i) AppendCharacter(expanded, character == '\t' ? U' ' : character);
    column = character == '\n' ? 0 : column + width;
  }
  return expanded;
}

// Puts a space between two adjacent line ends, so that the blank line between two lines of text is
// no longer empty.
std::string KeepBlankLines(std::string_view text) { return ReplaceAll(text, "\n\n", "\n \n"); }

CSchTextDlg::CSchTextDlg(SchText& text)
    : target_(text),
      text_(text.text),
      kind_(text.isDirective ? kDirective : kComment),
      justification_(text.justification, true),
      sizeIndex_(text.fontSize - kSmallestOfferedSize) {
  Form& choices = dialog_.Row();
  Form& kinds = choices.Group("How to netlist this text");
  AddKind(kinds, "Comment", kComment);
  AddKind(kinds, "SPICE directive", kDirective);
  justification_.AddTo(choices.Group("Justification"));
  choices.Group("Font Size")
      .Choice("", {" 1.0", " 1.5(default)", " 2.0", " 2.5", " 3.5", " 5.0", " 7.0"}, &sizeIndex_)
      .Widget()
      ->setAccessibleName("Font Size:");
  choices.Stretch();
  // Fixed in height, so that the room gained by enlarging the dialog goes to the text.
  choices.Box().Widget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  FormField& field = AddDirectiveText(dialog_, &text_).Width(kTextFieldWidth).Focus();
  static_cast<QPlainTextEdit*>(field.Widget())->moveCursor(QTextCursor::End);
  dialog_.Label("Type Ctrl-M to start a new line.");
  dialog_.SetResizable();
  dialog_.OnOk([this] {
    // Counts characters, not bytes. False keeps the dialog open with the text as typed.
    const bool fits = CharacterCount(text_) <= kLongestText;
    if (!fits) MsgBoxF("Please enter no more than %d characters.", kLongestText);
    return fits;
  });
}

// A double click chooses and confirms.
void CSchTextDlg::AddKind(Form& form, const std::string& name, Kind kind) {
  FilterEvents(*form.Radio(name, &kind_, kind).Widget(), [this, kind](QEvent& event) {
    if (event.type() != QEvent::MouseButtonDblClick) return false;
    // Set directly, since the event is kept from the radio button.
    kind_ = kind;
    dialog_.Accept();
    return true;
  });
}

bool CSchTextDlg::Edit() {
  if (!dialog_.Run()) return false;
  target_.text = KeepBlankLines(ExpandTabs(TrimBlanks(text_)));
  target_.isDirective = kind_ == kDirective;
  target_.justification = justification_.Value();
  target_.fontSize = sizeIndex_ + kSmallestOfferedSize;
  return true;
}

bool CSymTextDlg::Edit() {
  std::string text = target_.text;
  // No invisible choice is offered here. Like `text`, this is declared before the dialog, so it is
  // still there while the dialog's fields point to it.
  JustificationChoice justification(target_.justification, false);
  FormDialog dialog("Edit Text on the Symbol:");
  dialog.Label("Visible text on the symbol without electrical/netlist interpretation.");
  dialog.Text("", &text).Focus().Widget()->setAccessibleName("Text");
  justification.AddTo(dialog.Row(), "Justification:");
  if (!dialog.Run()) return false;
  target_.text = TrimBlanks(text);
  target_.justification = justification.Value();
  return true;
}

}  // namespace orvane
