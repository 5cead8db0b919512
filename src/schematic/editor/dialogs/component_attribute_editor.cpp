/*
 * Shows the attributes of a placed part in a grid and writes the edits back after OK. Fill loads
 * the grid from the instance, and from then on the grid holds the working state, while
 * RefreshDerived expands its values on a scratch copy. Check examines the name and the symbol file
 * before the dialog may close, and Apply then stores the symbol first and the attributes after it.
 * Rows are matched to attributes by name, so sorting the grid does no harm. Until Apply runs, the
 * instance is only read.
 */
#include "schematic/editor/dialogs/component_attribute_editor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "databases/editors/instance_edits.h"
#include "expr/bus_names.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/list_edit.h"
#include "platform/qt_bridge.h"
#include "schematic/attributes/attr_expansion.h"
#include "schematic/attributes/attr_help.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/editor/dialogs/attribute_grid.h"
#include "schematic/editor/dialogs/instance_names.h"
#include "schematic/files/instance.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

// A value of exactly 260 characters still fits; one of 261 keeps the editor from opening.
constexpr size_t kLongestGridText = 260;
constexpr PixelSize kLeastGridSize{520, 200};

// Remembered for the next opening.
bool& ListAllRemembered() {
  static bool listAll = false;
  return listAll;
}

// An x of either case anywhere in the cell counts as a mark.
bool IsMarked(std::string_view cell) { return cell.find_first_of("xX") != kNotFound; }

// Holds the instance and the request by reference, so both must outlive the editor. Its handlers
// capture this, so it must not move while the dialog runs.
class ComponentAttributeEditor {
 public:
  ComponentAttributeEditor(SchSymbolInst& instance, const ComponentAttributeRequest& request)
      : instance_(instance),
        request_(request),
        derived_(request.derivedMode),
        listAll_(InDesignEnvironment() && ListAllRemembered()),
        symbolText_(instance.symbol ? instance.symbol->path : instance.symbolName),
        newSymbol_(symbolText_),
        chosenModel_(request.chosenModel),
        dialog_("Component Attribute Editor"),
        grid_(new ListEditCtrl(Headings(), {.keepEmptyRow = false,
                                            .valueColumnOnly = true,
                                            .isEditable = [this](int row) { return IsEditableRow(row); },
                                            .onMove = [this](int row) { Describe(row); },
                                            .onEdited = [this](int, int) { RefreshDerived(); }})) {
    Build();
  }

  std::optional<ComponentAttributeResult> Run() {
    // A value too long for the grid ends the editor before it shows, and the caller sees the same
    // result as after Cancel.
    if (!Fill()) return std::nullopt;
    RefreshDerived();
    if (!dialog_.Run()) return std::nullopt;
    // Remembered after OK alone; a Cancel leaves the earlier choice for the next opening.
    ListAllRemembered() = listAll_;
    Apply();
    return result_;
  }

 private:
  // Called while the members are being initialized, for the grid. It may use derived_ because that
  // is declared before grid_; a member declared after the grid would not be set yet.
  std::vector<std::string> Headings() const {
    std::vector<std::string> headings = {"Attribute", "Value"};
    if (derived_) headings.emplace_back("Derived Value");
    headings.emplace_back("Vis.");
    return headings;
  }
  // The derived values, when present, take column 2 and push the marks from there to column 3.
  int VisColumn() const { return derived_ ? 3 : 2; }

  void Build() {
    Form& symbolRow = dialog_.Row();
    symbolRow.Button("Open Symbol:", [this] {
      result_.exit = AttributeEditorExit::kOpenSymbol;
      dialog_.Accept();
    });
    // The label and the text field below take turns in the same place, switched by
    // changingSymbol_.
    QLabel* symbolLabel = static_cast<QLabel*>(
        symbolRow.Readout("", [this] { return symbolText_; }).VisibleIf([this] { return !changingSymbol_; }).Widget());
    symbolLabel->setAccessibleName("Symbol");
    symbolLabel->setToolTip("Ctrl+click to use another symbol file");
    FilterEvents(*symbolLabel, [this](QEvent& event) {
      if (event.type() != QEvent::MouseButtonPress) return false;
      if (static_cast<QMouseEvent&>(event).modifiers() & Qt::ControlModifier) ChangeSymbolFile();
      return false;
    });
    symbolField_ = &symbolRow.Text("", &newSymbol_).VisibleIf([this] { return changingSymbol_; });
    symbolField_->Widget()->setAccessibleName("Symbol file");
    symbolRow.Stretch();

    Form& schematicRow = dialog_.Row();
    schematicRow.Box().VisibleIf([this] { return FileExists(request_.schematicPath); });
    schematicRow.Button("Open Schematic:", [this] { OpenSchematic(); });
    schematicRow.Readout("", [this] { return request_.schematicPath; });
    schematicRow.Stretch();

    AddDescription(dialog_, [this] { return description_; });
    grid_->setMinimumSize(kLeastGridSize.width, kLeastGridSize.height);
    // The last column holds the narrow marks, so it must not take up the spare width.
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->horizontalHeader()->setSectionsClickable(true);
    dialog_.Add(grid_);
    QObject::connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, grid_,
                     [this](int column) { SortAttributeGrid(*grid_, column); });
    // A click may leave a cell that was being edited, so the derived values are worked out again
    // along with the description.
    QObject::connect(grid_, &QTableWidget::cellClicked, grid_, [this](int row, int) {
      Describe(row);
      RefreshDerived();
    });
    QObject::connect(grid_, &QTableWidget::cellDoubleClicked, grid_,
                     [this](int row, int column) { DoubleClick(row, column); });
    WatchGridKeys(*grid_, derived_, [this](int row) {
      Describe(row);
      RefreshDerived();
    });
    dialog_.Check("List all possible Attributes", &listAll_).VisibleIf(InDesignEnvironment).OnChange([this] {
      ListAll();
    });
    dialog_.OnOk([this] { return Check(); });
    dialog_.SetResizable();
  }

  const AttrDefinition* DefinitionOfRow(int row) const {
    return AttrRegistry().FindAttrDefinitionByName(grid_->CellText(row, 0));
  }

  // A row whose name has no definition cannot be edited, nor can a read-only attribute.
  bool IsEditableRow(int row) const {
    const AttrDefinition* definition = DefinitionOfRow(row);
    return definition && !(definition->flags & kAttrReadOnly);
  }

  // False after the user was told that a value does not fit.
  bool Fill() {
    // Starts from nothing, because ListAll calls this again with another set of attributes.
    grid_->setRowCount(0);
    for (const int id : ComponentAttributeIds(instance_, listAll_)) {
      const std::string value(instance_.attrs.Value(id));
      if (value.size() > kLongestGridText) {
        MsgBoxF("This attribute exceeds the 260 character limit for a Windows grid control:\n\n%s", value);
        return false;
      }
      std::vector<std::string> cells = {std::string(AttrRegistry().AttrNameFromId(id)), value};
      if (derived_) cells.emplace_back(GetInstanceAttrShownText(instance_, id));
      cells.emplace_back(instance_.attrs.IsWindowVisible(id) ? "X" : "");
      grid_->AppendRow(cells);
    }
    for (int row = 0; row < grid_->rowCount(); ++row) {
      for (int column = 0; column < grid_->columnCount(); ++column) {
        if (column == VisColumn()) grid_->item(row, column)->setTextAlignment(Qt::AlignCenter);
      }
    }
    SetColumnWidths();
    return true;
  }

  // A quarter for the names, a twelfth for the marks, and the rest for the values.
  void SetColumnWidths() {
    QHeaderView& header = *grid_->horizontalHeader();
    // The floor keeps the columns usable while the viewport is narrower than the least grid: at
    // 520 the names get 130 and the marks 43.
    const int w = std::max(grid_->viewport()->width(), kLeastGridSize.width);
    grid_->setColumnWidth(0, w / 4);
    for (int column = 1; column < VisColumn(); ++column) header.setSectionResizeMode(column, QHeaderView::Stretch);
    header.setSectionResizeMode(VisColumn(), QHeaderView::Fixed);
    grid_->setColumnWidth(VisColumn(), w / 12);
  }

  void Describe(int row) {
    // No selection gives a negative row, which empties the description.
    description_ = row < 0 || row >= grid_->rowCount() ? "" : AttributeDescription(grid_->CellText(row, 0));
    dialog_.Refresh();
  }

  // The values as the grid has them, expanded on a copy of the instance.
  void RefreshDerived() {
    if (!derived_) return;
    SchSymbolInst scratch = instance_;
    // Drops the texts expanded from the old values, which the copy has taken over from the
    // instance.
    scratch.attrs.ClearExpandedTexts();
    // The values go in before the expansion, and the results are read back in a second pass. The
    // expansion thus works on the grid as a whole, not on a mixture of old and new values.
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const int id = AttrRegistry().AttrIdFromName(grid_->CellText(row, 0));
      if (id >= 0) scratch.attrs.SetValue(id, grid_->CellText(row, 1));
    }
    // Stands in for the attributes of a symbol when the instance is not bound to one.
    const AttrList noSymbol;
    ExpandInstanceAttrs(scratch.attrs, scratch.symbol ? scratch.symbol->attrs : noSymbol, LiveDesignProject());
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const int id = AttrRegistry().AttrIdFromName(grid_->CellText(row, 0));
      if (id >= 0) grid_->SetCellText(row, 2, std::string(GetInstanceAttrShownText(scratch, id)));
    }
  }

  void DoubleClick(int row, int column) {
    const AttrDefinition* definition = DefinitionOfRow(row);
    if (!definition || (definition->flags & kAttrReadOnly) || row != grid_->GetSelectedItem()) return;
    // The list of models opens only when the request brings choices; otherwise a double click on
    // the value does nothing here.
    if (column == 1 && !request_.modelChoices.empty() && definition->name == "SpiceModel") return ChooseModel(row);
    if (column != VisColumn()) return;
    // An attribute without a window cannot be shown, so a double click can clear its mark but not
    // set it.
    const bool shows = definition->windowNumber >= 0 && !IsMarked(grid_->CellText(row, column));
    grid_->SetCellText(row, column, shows ? "X" : "");
  }

  void ChooseModel(int row) {
    auto* chooser = new QComboBox;
    for (const std::string& name : request_.modelChoices) chooser->addItem(ToQt(name));
    chooser->setCurrentIndex(chosenModel_);
    chooser->setAccessibleName("SpiceModel");
    grid_->setCellWidget(row, 1, chooser);
    // The signal activated comes from a choice by the user, not from setCurrentIndex above. It
    // also comes when the current model is picked again, so the chooser closes in that case too.
    QObject::connect(chooser, &QComboBox::activated, grid_, [this, row](int index) {
      // Handed back in the result, so that the caller learns the index as well as the text.
      chosenModel_ = index;
      grid_->SetCellText(row, 1, request_.modelChoices[index]);
      grid_->removeCellWidget(row, 1);
      RefreshDerived();
    });
    chooser->showPopup();
  }

  // Keeps what has been typed into the rows that stay.
  void ListAll() {
    // Brings a value still being typed into its cell, so that the snapshot on the next line has
    // it.
    grid_->CommitEdit();
    const std::vector<std::vector<std::string>> before = GridRows(*grid_);
    Fill();
    for (int row = 0; row < grid_->rowCount(); ++row) {
      for (const std::vector<std::string>& cells : before) {
        // Matched by name, because the new set has other row numbers. Fill has put back the values
        // of the instance, and these lines lay the edits over them; the derived column is not
        // carried over but worked out afresh below.
        if (cells[0] == grid_->CellText(row, 0)) {
          grid_->SetCellText(row, 1, cells[1]);
          grid_->SetCellText(row, VisColumn(), cells[VisColumn()]);
        }
      }
    }
    RefreshDerived();
  }

  void ChangeSymbolFile() {
    const Answer answer = ShowMessage({"Do you really want change which symbol file is used?", MessageKind::kQuestion,
                                       MessageButtons::kYesNoCancel, Answer::kCancel});
    // No and Cancel both leave the symbol as it is.
    if (answer != Answer::kYes) return;
    // The field starts from the present path, so an OK without typing changes nothing.
    newSymbol_ = symbolText_;
    changingSymbol_ = true;
    // Refresh brings the hidden field into view before it gets the focus.
    dialog_.Refresh();
    symbolField_->Focus();
  }

  void OpenSchematic() {
    // Read afresh, so that a name just typed into the grid counts.
    grid_->CommitEdit();
    const std::string name = InstNameInGrid();
    const std::optional<std::string> member = SelectArrayMember(name);
    // No member was chosen or the name could not be expanded, so the dialog stays open and the
    // exit is not set.
    if (!member) return;
    result_.chosenArrayName = *member;
    result_.exit = AttributeEditorExit::kOpenSchematic;
    dialog_.Accept();
  }

  // Gives the trimmed name, or an empty text when the grid has no InstName row.
  std::string InstNameInGrid() const {
    for (int row = 0; row < grid_->rowCount(); ++row) {
      if (grid_->CellText(row, 0) == AttrRegistry().AttrNameFromId(AttrIds().instName))
        return std::string(TrimBlanks(grid_->CellText(row, 1)));
    }
    return {};
  }

  bool Check() {
    grid_->CommitEdit();
    const std::string name = InstNameInGrid();
    if (const std::optional<std::string> objection = InstanceNameObjection(name, NameDialog::kComponentAttributes)) {
      MsgBoxF("%s", *objection);
      return Refuse();
    }
    // Asked for an array name even when it has not been changed.
    if (HasBusSyntax(name)) {
      switch (ConfirmMembers(name, "InstName: \"%s\" is an array of %d parts:\n\n  ")) {
        case Confirmation::kAccepted: break;
        case Confirmation::kBackToDialog: return Refuse();
        case Confirmation::kCancelDialog: dialog_.Cancel(); return false;
      }
    }
    const std::string path(TrimBlanks(newSymbol_));
    // The path is accepted as typed or with the extension of symbol files added. It counts only
    // after the user has chosen to change the symbol; until then the field is hidden.
    if (changingSymbol_ && !FileExists(path) && !FileExists(path + std::string(kSymbolExtension))) {
      MsgBoxF("Unknown symbol file: \"%s\"", path);
      symbolField_->Focus();
      return Refuse();
    }
    return true;
  }

  // An Open button that was pressed stays pressed for a later OK.
  static bool Refuse() { return false; }

  void Apply() {
    grid_->CommitEdit();
    // Taken before the symbol changes, so that the comparison at the end covers both the symbol
    // and the attributes.
    const SchSymbolInst before = instance_;
    // Must come before the loop, which asks the symbol for its defaults and window justifications;
    // these have to be those of the new symbol.
    ApplySymbol();
    RefreshDerived();
    for (const std::vector<std::string>& cells : GridRows(*grid_)) {
      const int id = AttrRegistry().AttrIdFromName(cells[0]);
      // A name unknown to the registry has no id to store under.
      if (id < 0) continue;
      const std::string value(TrimBlanks(cells[1]));
      const bool hasDefault = instance_.symbol && !instance_.symbol->attrs.Value(id).empty();
      // An empty cell removes the value of the instance when the symbol has none for the
      // attribute. When the symbol has one, the empty text is stored as a value instead.
      if (value.empty() && !hasDefault) {
        if (instance_.attrs.FindValue(id)) instance_.attrs.ClearValue(id);
      } else if (!instance_.attrs.FindValue(id) || *instance_.attrs.FindValue(id) != value) {
        StoreAttribute(instance_, id, value);
      }
      const bool marked = IsMarked(cells[VisColumn()]);
      if (marked != instance_.attrs.IsWindowVisible(id)) {
        const AttrWindow* window = FindEffectiveAttrWindow(instance_, id);
        // Starts from the window in effect, so that hiding or showing an attribute changes its
        // justification and nothing else.
        AttrWindow shown = window ? *window : AttrWindow{};
        shown.justification = marked ? GetSymbolWindowJustification(instance_, id) : Justification::kInvisible;
        instance_.attrs.SetWindow(id, shown);
      }
    }
    // Compares the states before and after, so a value that ends up as it began does not count as
    // a change.
    result_.modified = !(before.attrs == instance_.attrs) || before.symbolName != instance_.symbolName;
    result_.chosenModel = chosenModel_;
  }

  void ApplySymbol() {
    std::string path(TrimBlanks(newSymbol_));
    // An untouched path skips the lookup and leaves the instance bound as it was.
    if (!changingSymbol_ || path.empty() || path == symbolText_) return;
    // The user may type the file with its extension or without it; the lookup gets the form
    // without.
    if (HasExtension(path, kSymbolExtension)) path.resize(path.size() - kSymbolExtension.size());
    const SymbolData* symbol = Symbols().LookupSymbol(path, {});
    // When the lookup finds no symbol, the instance keeps its name and its binding.
    if (!symbol) return;
    instance_.symbolName = SymbolNameForAsc(ReplaceExtension(symbol->path, ""));
    BindInstance(instance_, *symbol);
  }

  SchSymbolInst& instance_;
  const ComponentAttributeRequest& request_;
  bool derived_;
  bool listAll_;
  std::string symbolText_;
  std::string newSymbol_;
  bool changingSymbol_ = false;
  int chosenModel_;
  std::string description_;
  ComponentAttributeResult result_;
  FormDialog dialog_;
  ListEditCtrl* grid_;
  FormField* symbolField_ = nullptr;
};

}  // namespace

// Outside the design environment the list is a fixed set of seven well-known attributes, and
// listAll has no effect.
std::vector<int> ComponentAttributeIds(const SchSymbolInst& instance, bool listAll) {
  const AttributeRegistry& registry = AttrRegistry();
  std::vector<int> ids;
  if (!InDesignEnvironment()) {
    const WellKnownAttrIds& known = AttrIds();
    return registry.DefinedIds(
        {known.prefix, known.instName, known.spiceModel, known.value, known.value2, known.spiceLine, known.spiceLine2});
  }
  for (const AttrDefinition& definition : registry.Definitions()) {
    if (definition.name.empty()) continue;
    // A read-only attribute without a window could be neither edited nor shown, so it is left out
    // even when everything is to be listed.
    if ((definition.flags & kAttrReadOnly) && definition.windowNumber < 0) continue;
    // In the short list, an attribute appears when the instance has a value for it or when it has
    // a help text. One with neither appears once listAll is set.
    if (listAll || !instance.attrs.Value(definition.id).empty() || !definition.helpText.empty())
      ids.push_back(definition.id);
  }
  return ids;
}

std::optional<ComponentAttributeResult> EditComponentAttributes(SchSymbolInst& instance,
                                                                const ComponentAttributeRequest& request) {
  return ComponentAttributeEditor(instance, request).Run();
}

}  // namespace orvane
