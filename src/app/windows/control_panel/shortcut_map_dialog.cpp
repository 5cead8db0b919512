/*
 * Lets the user click a command and press the key that shall trigger it, with one tab for each
 * shortcut table. The dialog edits copies of the tables, which replace the originals after OK.
 * Clicking a row selects it, and an event filter on the dialog's window then takes the key events
 * and writes the key into the selected row. OK is refused while a table holds the same key twice.
 */
#include "app/windows/control_panel/shortcut_map_dialog.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

#include "foundation/messages.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// A table of 18 rows gets two columns, the second with a single row.
constexpr size_t kRowsPerColumn = 17;
constexpr int kKeyTextWidth = 16;

struct TabLook {
  const char* title;
  const char* icon;
};

// In the order of ShortcutScope.
constexpr TabLook kTabs[] = {
    {"Schematic", "schematic"}, {"Symbol", "symbol"}, {"WaveForm", "waveform"}, {"Netlist", "netlist"}};

// These keep their meaning in the dialog.
bool IsUnassignableKey(int key) {
  constexpr int kKeys[] = {kKeyNone, kKeyShift, kKeyCtrl, kKeyAlt,         kKeyReturn,  kKeyEscape,    kKeyLeft,
                           kKeyUp,   kKeyRight, kKeyDown, kKeyPrintScreen, kKeyNumLock, kKeyScrollLock};
  return std::ranges::count(kKeys, key) > 0;
}

// A reserved key is swallowed without changing the shortcut.
bool IsReserved(KeyCode code, ShortcutScope scope) {
  for (const char* name : {"F1", "Shift+F1", "Ctrl+F", "Alt+Back Space", "Ctrl+Insert", "Shift+Insert"}) {
    if (code == ParseKeyName(name)) return true;
  }
  // With Ctrl or Alt held, a key types no text and is free. A plain typing key is reserved in the
  // netlist alone, where it has to enter text.
  if (code.modifiers.ctrl || code.modifiers.alt) return false;
  return code.key == kKeyCapsLock || (scope == ShortcutScope::kNetlist && IsTypingKey(code.key));
}

// Buttons, handlers and the selection point straight into the rows of `pending`, so neither that
// vector nor its rows may be resized while the dialog exists.
class ShortcutMapDialog {
 public:
  ShortcutMapDialog(std::vector<ShortcutTable>& pending, ShortcutScope firstShown) : pending_(pending) {
    dialog_.Label("Click an item below and then press the new keyboard combination for the new short cut.");
    tabs_ = &dialog_.Tabs();
    for (ShortcutTable& table : pending_) {
      AddPage(table);
      // Pages are added in the order of `pending_`, so a table's offset in the vector is its tab's
      // index. TakeKey relies on the same match.
      if (table.scope == firstShown) tabs_->Select(&table - pending_.data());
    }
    tabs_->OnChange([this] { Select(nullptr); });
    dialog_.AddButton("Reset to Default Values", [this] {
      for (ShortcutTable& table : pending_) table.RestoreDefaults();
      ShowKeys();
    });
    dialog_.OnOk([this] { return !ReportDuplicate(); });
    FilterEvents(dialog_.Window(), [this](QEvent& event) { return TakeKey(event); });
    ShowKeys();
  }

  bool Run() { return dialog_.Run(); }

 private:
  void AddPage(ShortcutTable& table) {
    const TabLook& look = kTabs[static_cast<int>(table.scope)];
    Form& columns = tabs_->Page(look.title, look.icon).Row();
    Form* column = nullptr;
    for (size_t index = 0; index < table.rows.size(); ++index) {
      if (index % kRowsPerColumn == 0) column = &columns.Column();
      AddRow(*column, table.rows[index]);
    }
    if (table.rows.size() <= kRowsPerColumn) columns.Stretch();
  }

  void AddRow(Form& column, KeyShortcut& row) {
    auto* button = new QPushButton;
    button->setCheckable(true);
    // Otherwise Return could press the button that has the focus, as QDialog does with
    // auto-default buttons.
    button->setAutoDefault(false);
    const FormField& field = column.Add(button, std::string(row.name) + ":").Width(kKeyTextWidth);
    QObject::connect(button, &QPushButton::clicked, [this, &row] { Select(&row); });
    FilterEvents(*field.Caption(), [this, &row](QEvent& event) {
      if (event.type() == QEvent::MouseButtonPress) Select(&row);
      // The click is only observed, and the caption still receives it.
      return false;
    });
    buttons_.emplace_back(&row, button);
  }

  // The dialog itself takes the focus, so that no control sees the keys.
  void Select(KeyShortcut* row) {
    selected_ = row;
    if (row) dialog_.Window().setFocus();
    ShowKeys();
  }

  void ShowKeys() {
    for (const auto& [row, button] : buttons_) {
      // A button takes a single "&" as the mark of a mnemonic, so a key with that character needs
      // it doubled.
      button->setText(ToQt(FormatKeyCode(row->key)).replace("&", "&&"));
      // Clicking a checkable button toggles it, so a second click on the selected row would leave
      // it unchecked without this.
      button->setChecked(row == selected_);
    }
  }

  // A key counts when it is released, with the modifiers held at that moment.
  bool TakeKey(QEvent& event) {
    const QEvent::Type type = event.type();
    if (!selected_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)) {
      return false;
    }
    const KeyCode code = FromQt(static_cast<QKeyEvent&>(event));
    if (IsUnassignableKey(code.key)) return false;
    // Accepting a ShortcutOverride makes Qt send the key as an ordinary press instead of
    // triggering a shortcut bound to it.
    event.accept();
    if (type != QEvent::KeyRelease) return true;
    // Delete clears the row after a question, with or without modifiers, and so cannot itself be
    // assigned.
    if (code.key == kKeyDelete) {
      if (AskUser("Remove this short cut?", MessageButtons::kYesNo) == Answer::kYes) selected_->key = {};
    } else if (!IsReserved(code, pending_[tabs_->Current()].scope)) {
      selected_->key = code;
    }
    ShowKeys();
    return true;
  }

  // Looks for a repeated key within each table; the same key in two tables is allowed. Rows
  // without a key are skipped, so any number of commands may have none.
  bool ReportDuplicate() {
    for (ShortcutTable& table : pending_) {
      for (auto first = table.rows.begin(); first != table.rows.end(); ++first) {
        const auto second = std::ranges::find(first + 1, table.rows.end(), first->key, &KeyShortcut::key);
        if (!first->key || second == table.rows.end()) continue;
        // The tab comes first, because changing it clears the selection that the next line makes.
        tabs_->Select(&table - pending_.data());
        Select(&*second);
        MsgBoxF("Duplicate Short Cut, \"%s\", found for functions\n\n\"%s\"\n\n     and\n\n\"%s\"",
                FormatKeyCode(first->key), second->name, first->name);
        return true;
      }
    }
    return false;
  }

  std::vector<ShortcutTable>& pending_;
  FormDialog dialog_{"Keyboard Shortcut Map"};
  FormTabs* tabs_;
  std::vector<std::pair<const KeyShortcut*, QPushButton*>> buttons_;
  KeyShortcut* selected_ = nullptr;
};

}  // namespace

// The copies are written back by position after this dialog's own OK, so the new keys hold even if
// the Control Panel is then cancelled. Cancelling here leaves the tables untouched.
void EditShortcuts(const std::vector<ShortcutTable*>& tables, ShortcutScope firstShown) {
  std::vector<ShortcutTable> pending;
  for (const ShortcutTable* table : tables) pending.push_back(*table);
  if (!ShortcutMapDialog(pending, firstShown).Run()) return;
  for (size_t i = 0; i < tables.size(); ++i) *tables[i] = pending[i];
}

}  // namespace orvane
