/*
 * Runs the two pin dialogs and converts between their fields and the stored pins. Both work on
 * copies and return nothing when there is nothing to store, so the caller changes the symbol only
 * on a result. The properties dialog checks its fields on OK and asks before it accepts a new bus
 * name. The table passes its rows through PinsFromRows before each sort and at the end, so that
 * edits in the cells are not lost. The field last in focus is remembered between runs of the
 * properties dialog.
 */
#include "symbol/pin_dialogs.h"

#include <QDialog>
#include <QHeaderView>
#include <QWidget>
#include <algorithm>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/list_edit.h"
#include "symbol/symbol_edits.h"

namespace orvane {
namespace {

// The limit of the properties dialog only; the table cuts names at kLongestPinName instead.
constexpr int kLongestLabel = 15;
constexpr int kMostOrder = 512;
constexpr int kMostOffset = 50;
constexpr std::size_t kLongestQuestion = 1024;

// The order must match the captions of the radio buttons, as the number of the chosen button is
// used as the index here.
const Justification kJustificationsOfRadios[] = {Justification::kNone, Justification::kLeft, Justification::kRight,
                                                 Justification::kTop, Justification::kBottom};

// Which field had the focus when the pin dialog last closed, for the next one.
enum class PinField { kLabel, kOrder, kOffset };
PinField& LastPinField() {
  static PinField field = PinField::kLabel;
  return field;
}

// Stepping stops at the ends: with a limit of 512, a step up from 512 stays at 512.
int StepWithin(int value, int direction, int least, int most) { return std::clamp(value + direction, least, most); }

}  // namespace

void ApplyPinProperties(SymbolPin& pin, const PinProperties& properties) {
  int code = static_cast<int>(properties.justification);
  // Code 1 with the vertical flag becomes 0x21. Code 0 has no vertical form, so the flag is
  // dropped there rather than stored as a bare bit.
  if (properties.vertical && code != 0) code |= kVerticalPinBit;
  pin.pinName = properties.name;
  pin.spiceOrder = properties.spiceOrder;
  pin.offset = properties.offset;
  pin.justification = static_cast<Justification>(code);
}

std::string PinNameProblem(std::string_view name) {
  if (name == "0") return "A pin can not be called \"0\"";
  // This must come before the tests for single characters, because a bus name may contain the
  // colon and the braces that they refuse.
  if (HasBusSyntax(name)) return {};
  if (name.find(':') != std::string_view::npos)
    return "The colon character, ':' is not allowed\nin a pin name unless it is a BUS pin.";
  if (name.find('}') != std::string_view::npos)
    return "The closing curly brace character, '}', is not\nallowed in a pin name unless it is a BUS pin.";
  if (name.find('{') != std::string_view::npos)
    return "The opening curly brace character, '{', is not\nallowed in a pin name unless it is a BUS pin.";
  return {};
}

std::string BusPinQuestion(std::string_view name, const std::vector<std::string>& members) {
  std::string text = Format("\"%s\" is an array of %d parts:\n\n  ", name, static_cast<int>(members.size()));
  std::size_t listed = 0;
  // The length is tested before each member, so the text can pass the limit by one member but a
  // large bus cannot fill the screen. Members A, B and C give "A, B, and C", two give "A and B",
  // and a list cut short ends in dots.
  for (; listed < members.size() && text.size() < kLongestQuestion; ++listed) {
    text += ' ';
    if (members.size() > 1 && listed + 1 == members.size()) text += "and ";
    text += members[listed];
    if (members.size() > 2 && listed + 1 < members.size()) text += ',';
  }
  if (listed < members.size()) text += "  ...";
  return text + "\n\n Is this what you want?";
}

std::optional<PinProperties> EditPinProperties(const PinProperties& pin) {
  PinProperties edited = pin;
  const auto radio = std::ranges::find(kJustificationsOfRadios, pin.justification);
  // A justification that has no button gives -1, which leaves the buttons unset. If none is chosen
  // by OK, the pin's own value is returned, so the dialog does not alter what it cannot show.
  int choice = radio == std::end(kJustificationsOfRadios) ? -1 : static_cast<int>(radio - kJustificationsOfRadios);
  const std::string original = pin.name;
  bool cancelled = false;

  FormDialog dialog("Pin/Port Properties");
  Form& fields = dialog.Row();
  Form& edits = fields.Column();
  FormField& label = edits.Text("Label:", &edited.name).Width(kLongestLabel + 2);
  FormField& order = edits.Spin("Netlist Order:", &edited.spiceOrder,
                                [](int value, int direction) { return StepWithin(value, direction, 1, kMostOrder); });
  FormField& offset = edits.Spin("Offset:", &edited.offset,
                                 [](int value, int direction) { return StepWithin(value, direction, 0, kMostOffset); });
  Form& sides = fields.Group("Pin Label Justification");
  sides.Radios("", {"NONE(Not Visible)", "LEFT", "RIGHT", "TOP", "BOTTOM"}, &choice);
  sides.Check("Vertical Text", &edited.vertical);
  FormField* const focused[] = {&label, &order, &offset};
  focused[static_cast<int>(LastPinField())]->Focus();

  dialog.OnOk([&] {
    // Blanks are trimmed before the length is tested, so they do not count towards the limit.
    edited.name = TrimBlanks(edited.name);
    if (edited.name.size() > static_cast<std::size_t>(kLongestLabel)) {
      MsgBoxF("Please enter no more than %d characters.", kLongestLabel);
      return false;
    }
    // The step functions above limit only the stepping, so the whole range is tested again for the
    // value as it stands on OK.
    if (edited.spiceOrder < 1 || edited.spiceOrder > kMostOrder) {
      MsgBoxF("Please enter an integer between 1 and %d.", kMostOrder);
      return false;
    }
    if (edited.offset < 0 || edited.offset > kMostOffset) {
      MsgBoxF("Please enter an integer between 0 and %d.", kMostOffset);
      return false;
    }
    if (const std::string problem = PinNameProblem(edited.name); !problem.empty()) {
      MsgBoxF("%s", problem);
      return false;
    }
    // A bus name that was there before, apart from upper and lower case, is not questioned again
    // when only the offset, say, is changed.
    if (!HasBusSyntax(edited.name) || EqualsNoCase(edited.name, original)) return true;
    const Answer answer = ShowMessage({BusPinQuestion(edited.name, ExpandNetNames(edited.name)), MessageKind::kQuestion,
                                       MessageButtons::kYesNoCancel, Answer::kCancel});
    // Yes accepts the name, No keeps the dialog open for another one, and Cancel gives up the
    // whole dialog. The flag makes the function return nothing in that last case, whatever Run
    // reports.
    if (answer == Answer::kCancel) {
      cancelled = true;
      dialog.Cancel();
    }
    return answer == Answer::kYes;
  });
  const bool ok = dialog.Run();
  const QWidget* focus = dialog.Window().focusWidget();
  for (int i = 0; i < 3; ++i) {
    // The focus may be on a widget inside the field, so its ancestors count too. With the focus
    // elsewhere, such as on a radio button, the remembered field stays. This also runs after
    // Cancel.
    if (focus && (focus == focused[i]->Widget() || focused[i]->Widget()->isAncestorOf(focus)))
      LastPinField() = static_cast<PinField>(i);
  }
  if (!ok || cancelled) return std::nullopt;
  edited.justification = choice >= 0 ? kJustificationsOfRadios[choice] : pin.justification;
  return edited;
}

std::vector<SymbolPin> PinsFromRows(const std::vector<SymbolPin>& pins,
                                    const std::vector<std::pair<std::string, std::string>>& rows) {
  // Starting from the old pins keeps what the table does not show; rows beyond them get default
  // pins. Rows and pins are matched by position, so the pins must be in the order in which the
  // rows were filled.
  std::vector<SymbolPin> read = pins;
  read.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    read[i].pinName = rows[i].first.substr(0, kLongestPinName);
    read[i].spiceOrder = ParseInt(TrimBlanks(rows[i].second)).value_or(0);
  }
  return read;
}

std::optional<std::vector<SymbolPin>> EditPinTable(const std::vector<SymbolPin>& pins) {
  std::vector<SymbolPin> working = pins;
  FormDialog dialog("Pin List/Netlist Order");
  auto* list = new ListEditCtrl({"Name", "SpiceOrder"}, {.keepEmptyRow = false});
  list->setMinimumSize(300, 240);
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  dialog.Add(list);
  const auto fill = [&] {
    list->setRowCount(0);
    for (const SymbolPin& pin : working) list->AppendRow({pin.pinName, Format("%d", pin.spiceOrder)});
  };
  const auto read = [&] {
    // A cell that is still being edited has not passed on its text, so it is committed before the
    // rows are read.
    list->CommitEdit();
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 0; row < list->rowCount(); ++row) rows.emplace_back(list->CellText(row, 0), list->CellText(row, 1));
    working = PinsFromRows(working, rows);
  };
  QObject::connect(list->horizontalHeader(), &QHeaderView::sectionClicked, list, [&](int column) {
    // Reading comes first, since fill rebuilds the rows from the working pins and would drop newer
    // edits.
    read();
    if (column == 0) {
      std::ranges::stable_sort(
          working, [](const SymbolPin& a, const SymbolPin& b) { return CompareNoCase(a.pinName, b.pinName) < 0; });
    } else {
      // The sort is stable, so pins with equal orders keep their sequence: sorting by name and
      // then by order leaves the ties sorted by name.
      std::ranges::stable_sort(working, {}, &SymbolPin::spiceOrder);
    }
    fill();
  });
  fill();
  dialog.SetResizable();
  if (!dialog.Run()) return std::nullopt;
  read();
  // The pins are compared place by place, so a new sequence counts as a change even when each name
  // and order is the same. Only the two columns shown can differ otherwise.
  const bool unchanged = std::ranges::equal(working, pins, [](const SymbolPin& a, const SymbolPin& b) {
    return a.pinName == b.pinName && a.spiceOrder == b.spiceOrder;
  });
  if (unchanged) return std::nullopt;
  for (SymbolPin& pin : working) pin.state = 0;
  return working;
}

}  // namespace orvane
