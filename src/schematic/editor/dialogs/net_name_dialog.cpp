/*
 * Lets the user name a net label and choose its port type, and applies the result to the sheet.
 * EditNetLabel passes the label's present name and type to the dialog, whose OK runs Check:
 * normalize, refuse bad names, then confirm buses. Only a name that passes leaves the dialog, and
 * the document is edited only if something differs. An empty name is a valid result and removes
 * the label.
 */
#include "schematic/editor/dialogs/net_name_dialog.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include "expr/bus_names.h"
#include "expr/expression_extent.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/canvas.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "platform/status.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/editor/dialogs/instance_names.h"
#include "schematic/files/value_text.h"
#include "waveform/rawdata/variable_names.h"

namespace orvane {
namespace {

constexpr size_t kLongestNetName = 126;
// The drawings use fixed offsets, down to y = 23 and 10 pixels either side of the middle, so a
// smaller picture would clip them.
constexpr PixelSize kPictureSize{32, 26};

bool IsDigits(std::string_view text) { return IsDigitsOnly(text); }

bool IsReservedNetName(std::string_view name) {
  // Matches names such as "NC_01" or "mp_7", whatever their case; "NC_A" stays usable.
  for (const std::string_view prefix : {"NC_", "MP_"}) {
    if (IsPrefixNoCase(prefix, name) && IsDigits(name.substr(prefix.size()))) return true;
  }
  // The names that a bus gives its unnamed members: N001[3].
  if (name.size() < 2 || ToUpper(name[0]) != 'N' || !name.ends_with(']')) return false;
  const size_t open = name.find('[');
  // For "N001[3]" the bracket is at 4, so the two parts tested are "001" and "3". Both must be
  // digits, which leaves "Net[3]" free.
  return open != kNotFound && IsDigits(name.substr(1, open - 1)) &&
         IsDigits(name.substr(open + 1, name.size() - open - 2));
}

void DrawGround(Canvas& canvas) {
  const PixelRect box = canvas.Bounds();
  const int middle = box.Width() / 2;
  canvas.FillRect(box, kWhite);
  canvas.SetPen({kBlack});
  canvas.DrawLine({middle, 2}, {middle, 12});
  canvas.DrawLine({middle - 10, 12}, {middle + 10, 12});
  canvas.DrawLine({middle - 10, 12}, {middle, 23});
  canvas.DrawLine({middle + 10, 12}, {middle, 23});
}

void DrawArrow(Canvas& canvas) {
  const PixelRect box = canvas.Bounds();
  const int middle = box.Width() / 2;
  canvas.FillRect(box, kWhite);
  canvas.SetPen({kBlack});
  canvas.DrawLine({middle, 2}, {middle, 23});
  canvas.DrawLine({middle - 7, 15}, {middle, 23});
  canvas.DrawLine({middle + 7, 15}, {middle, 23});
}

void DrawLabel(Canvas& canvas) {
  const PixelRect box = canvas.Bounds();
  const int middle = box.Width() / 2;
  canvas.FillRect(box, kWhite);
  canvas.SetPen({kBlack});
  canvas.DrawRect({4, 2}, {box.Width() - 5, 13});
  canvas.DrawLine({middle, 13}, {middle, 23});
}

// name_ and port_ hold the whole state; the two radio buttons are only a view of them, recomputed
// by RefreshRadios after each change. Both fields are bound to the form by address and so are
// declared before dialog_.
class NetNameDialog {
 public:
  // A port value outside 0 to 3 has no entry in the Port Type list and falls back to 0, "None".
  explicit NetNameDialog(const NetLabelName& current)
      : opened_(current.name),
        name_(current.name),
        port_(static_cast<int>(current.port) >= 0 && static_cast<int>(current.port) <= 3
                  ? static_cast<int>(current.port)
                  : 0),
        dialog_("Net Name") {
    Form& ground = dialog_.Row();
    AddPicture(ground, DrawGround, [this] { Choose("0"); });
    groundButton_ = AddRadio(ground, "GND(global node 0)", [this] { Choose("0"); });
    ground.Stretch();
    Form& common = dialog_.Row();
    AddPicture(common, DrawArrow, [this] { Choose("COM"); });
    comButton_ = AddRadio(common, "COM", [this] { Choose("COM"); });
    common.Stretch();
    Form& label = dialog_.Row();
    AddPicture(label, DrawLabel, [this] { FocusName(); });
    nameField_ = &label.Text("", &name_).Width(30).Focus().OnChange([this] { RefreshRadios(); });
    nameField_->Widget()->setAccessibleName("Net name");
    // The cast relies on the form's text field being a QLineEdit, here and in FocusName.
    static_cast<QLineEdit*>(nameField_->Widget())->setMaxLength(kLongestNetName);
    dialog_.Choice("Port Type:", {"None", "Input", "Output", "Bi-Direct."}, &port_).OnChange([this] {
      RefreshRadios();
    });
    dialog_.OnOk([this] { return Check(); });
  }

  std::optional<NetLabelName> Run() {
    if (!dialog_.Run()) return std::nullopt;
    return NetLabelName{name_, static_cast<IoKind>(port_)};
  }

 private:
  static void AddPicture(Form& form, void (*draw)(Canvas&), std::function<void()> clicked) {
    QWidget* picture = form.Drawing(kPictureSize, draw).Widget();
    picture->setFixedSize(kPictureSize.width, kPictureSize.height);
    FilterEvents(*picture, [clicked = std::move(clicked)](QEvent& event) {
      if (event.type() == QEvent::MouseButtonPress) clicked();
      return false;
    });
  }

  static QRadioButton* AddRadio(Form& form, const std::string& text, std::function<void()> clicked) {
    auto* button = new QRadioButton(ToQt(text));
    // Qt does not let the checked button of an exclusive group be cleared by setChecked(false),
    // and here both must be clear for an ordinary name. Without exclusivity a click on a checked
    // button unchecks it, which the RefreshRadios call in Choose puts right.
    button->setAutoExclusive(false);
    QObject::connect(button, &QRadioButton::clicked, button, std::move(clicked));
    form.Add(button);
    return button;
  }

  void Choose(const std::string& name) {
    name_ = name;
    // The port type goes back to None because GND and COM count as chosen only without one.
    port_ = 0;
    dialog_.Refresh();
    RefreshRadios();
  }

  void FocusName() {
    auto* edit = static_cast<QLineEdit*>(nameField_->Widget());
    edit->selectAll();
    edit->setFocus();
  }

  // "COM" with port type Input checks neither button: with a port type it is a port that happens
  // to have that name.
  void RefreshRadios() {
    groundButton_->setChecked(port_ == 0 && (name_ == "0" || EqualsNoCase(name_, "GND")));
    comButton_->setChecked(port_ == 0 && EqualsNoCase(name_, "COM"));
  }

  // Returning false keeps the dialog open. The name is normalized and shown again before any test,
  // so a message speaks of the name the user now sees.
  bool Check() {
    name_ = NormalizeNetName(TrimBlanks(name_), static_cast<IoKind>(port_));
    dialog_.Refresh();
    if (const std::optional<std::string> objection = NetNameObjection(name_)) {
      MsgBoxF("%s", *objection);
      return false;
    }
    if (!HasBusSyntax(name_)) return true;
    // Brackets are matched before ConfirmMembers expands the name, so the question is never asked
    // about a half-written range.
    if (const std::optional<std::string> objection = BusBracketObjection(name_)) {
      MsgBoxF("%s", *objection);
      return false;
    }
    // A bus name that was there when the dialog opened, give or take its case, is not confirmed
    // again.
    if (EqualsNoCase(name_, opened_)) return true;
    switch (ConfirmMembers(name_, "\"%s\" is a the name of a BUS with %d conductors:\n\n")) {
      case Confirmation::kAccepted: return true;
      case Confirmation::kBackToDialog: return false;
      // The dialog is already closed as cancelled here; false keeps OK from accepting it as well.
      case Confirmation::kCancelDialog: dialog_.Cancel(); return false;
    }
    return false;
  }

  std::string opened_;
  std::string name_;
  int port_;
  FormDialog dialog_;
  FormField* nameField_ = nullptr;
  QRadioButton* groundButton_ = nullptr;
  QRadioButton* comButton_ = nullptr;
};

}  // namespace

// "GND" without a port type becomes node "0"; with one, such as Input, it keeps its own name.
std::string NormalizeNetName(std::string_view name, IoKind port) {
  return port == IoKind::kNone && EqualsNoCase(name, "gnd") ? "0" : std::string(name);
}

std::optional<std::string> NetNameObjection(std::string_view name) {
  // The tail runs from the last '#' and includes it, so "a#b#c" is judged by "#c" alone.
  if (const size_t mark = name.rfind('#'); mark != kNotFound) {
    const std::string_view tail = name.substr(mark);
    if (tail == kBranchSuffix || IsInternalNodeName(tail)) return Format("A net name can not end in \"%s\"", tail);
  }
  if (IsReservedNetName(name)) return Format("\"%s\" is a reserved name.", name);
  // The first character of this list found in the name is reported, wherever it stands. Space and
  // tab have messages of their own, as "%c" would print them invisibly.
  for (const char forbidden : std::string_view(" \t()=;'")) {
    if (name.find(forbidden) == kNotFound) continue;
    if (forbidden == ' ')
      return "Invalid character found in net name.  The space character is not allowed.\n   Please rename.";
    if (forbidden == '\t')
      return "Invalid character found in net name.  The tab character is not allowed.\n   Please rename.";
    return Format("Invalid character found in net name: \"%c\"\n   Please rename.", forbidden);
  }
  // A comma inside the name is let through, since it can separate the members of a list; at either
  // end it would leave an empty member.
  if (name.starts_with(',') || name.ends_with(','))
    return "Invalid character found in net name: \",\"\n   Please rename.";
  if (name == "$") return "A node cannot be called \"$\".\n\n   Please rename.";
  if (HasBusSyntax(name)) return std::nullopt;
  for (const char forbidden : std::string_view(":}{")) {
    if (name.find(forbidden) != kNotFound)
      return Format("Invalid character found in net name: \"%c\"\n   Please rename.", forbidden);
  }
  return std::nullopt;
}

std::optional<std::string> BusBracketObjection(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::string_view("(<[{").find(name[i]) == kNotFound) continue;
    // The name is cut so that the bracket being tested comes first. In "a[0:3" the search starts
    // at "[0:3", finds no partner and reports '['.
    if (FindMatchingBracket(name.substr(i)) == std::string_view::npos)
      return Format("Invalid bus syntax in: \"%s\"\n\n   Unmatched '%c' charactor.", name, name[i]);
  }
  return std::nullopt;
}

std::optional<NetLabelName> EditNetName(const NetLabelName& current) { return NetNameDialog(current).Run(); }

void EditNetLabel(CAscDoc& document, std::size_t flagIndex) {
  // `label` refers into the sheet itself, so it is used only before Edit, which may erase or
  // change that flag.
  const SchFlag& label = document.Sheet().flags.at(flagIndex);
  const std::optional<NetLabelName> edited = EditNetName({label.name, label.ioKind});
  // The comparison is exact, so pressing OK on a label "GND" without a port type does edit the
  // sheet: Check has made it "0".
  if (!edited || (edited->name == label.name && edited->port == label.ioKind)) return;
  SetStatusText("Updating netlist...");
  document.Edit([&](SchematicSheet& sheet) {
    if (edited->name.empty()) {
      sheet.flags.erase(sheet.flags.begin() + static_cast<std::ptrdiff_t>(flagIndex));
      return;
    }
    sheet.flags[flagIndex].name = edited->name;
    sheet.flags[flagIndex].ioKind = edited->port;
  });
  SetStatusText({});
}

}  // namespace orvane
