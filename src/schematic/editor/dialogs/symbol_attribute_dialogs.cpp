/*
 * Edits a symbol's attributes in modal forms: one value with its justification, a grid of values
 * with the symbol type, or a list from which an attribute is picked. SymbolAttributeIds and
 * WindowAttributeIds decide which attributes are offered: a fixed choice outside the design
 * environment, a filtered pass over the registry inside it. Rows carry only names, which the
 * registry turns back into ids after OK. The grid editor works on its cells and its own copy of
 * the type, and touches the symbol only in Run after OK, so Cancel leaves it unchanged.
 */
#include "schematic/editor/dialogs/symbol_attribute_dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>

#include "foundation/format.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/list_edit.h"
#include "platform/qt_bridge.h"
#include "schematic/attributes/attr_help.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/dialogs/attribute_grid.h"
#include "text/dialogs/text_dialogs.h"

namespace orvane {
namespace {

constexpr PixelSize kLeastGridSize{420, 200};

// The types in the order of their numbers; the last six only in the design environment.
const std::vector<std::string> kTypeNames = {"Block", "Cell",   "Component", "Gate",
                                             "Pin",   "Master", "Graphic",   "Ripper"};

// Serves one run of the dialog. The symbol is held by reference and must outlive the editor, and
// the callbacks hold `this`, so the object must stay where it was built.
class SymbolAttributeEditor {
 public:
  explicit SymbolAttributeEditor(SymbolData& symbol)
      : symbol_(symbol),
        type_(static_cast<int>(symbol.symbolType)),
        dialog_("Symbol Attribute Editor"),
        grid_(new ListEditCtrl(
            {"attribute", "value"},
            {.keepEmptyRow = false, .valueColumnOnly = true, .onMove = [this](int row) { Describe(row); }})) {
    AddDescription(dialog_, [this] { return description_; });
    grid_->setMinimumSize(kLeastGridSize.width, kLeastGridSize.height);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    dialog_.Add(grid_);
    QObject::connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, grid_,
                     [this](int column) { SortAttributeGrid(*grid_, column); });
    QObject::connect(grid_, &QTableWidget::cellClicked, grid_, [this](int row, int) { Describe(row); });
    WatchGridKeys(*grid_, false, [this](int row) { Describe(row); });
    dialog_.Check("List all possible Attributes", &listAll_).VisibleIf(InDesignEnvironment).OnChange([this] {
      ListAll();
    });
    // Made without items, since the kinds on offer depend on the environment and on the check box;
    // FillTypes needs this pointer to fill the box.
    types_ = static_cast<QComboBox*>(dialog_.Choice("Symbol Type:", {}, &type_).Widget());
    FillTypes();
    dialog_.SetResizable();
    Fill();
  }

  bool Run() {
    if (!dialog_.Run()) return false;
    // A value still being typed goes into its cell first, because the loop reads the cells.
    grid_->CommitEdit();
    bool modified = false;
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const int id = AttrRegistry().AttrIdFromName(grid_->CellText(row, 0));
      // Skips names that the registry does not know, and id 0 as well, which ChooseAttributeWindow
      // accepts.
      if (id <= 0) continue;
      const std::string value(TrimBlanks(grid_->CellText(row, 1)));
      if (value.empty()) {
        // An emptied cell removes an attribute only if the symbol has it and it has no window; one
        // with a window keeps its old value. A cell of blanks counts as emptied.
        if (symbol_.attrs.IsWindowVisible(id) || !symbol_.attrs.FindValue(id)) continue;
        symbol_.attrs.Remove(id);
        modified = true;
      } else if (!symbol_.attrs.FindValue(id) || *symbol_.attrs.FindValue(id) != value) {
        symbol_.attrs.SetValue(id, value);
        modified = true;
      }
    }
    // -1 means that no type is selected, and the symbol then keeps the one it has.
    if (type_ != -1 && type_ != static_cast<int>(symbol_.symbolType)) {
      symbol_.symbolType = static_cast<SymbolType>(type_);
      modified = true;
    }
    return modified;
  }

 private:
  void Fill() {
    grid_->setRowCount(0);
    for (const int id : SymbolAttributeIds(symbol_, listAll_))
      grid_->AppendRow({std::string(AttrRegistry().AttrNameFromId(id)), std::string(symbol_.attrs.Value(id))});
  }

  // Outside the design environment a symbol is a block or a cell; in it, listing all offers the other kinds too.
  void FillTypes() {
    // Gives 2, 8 or 3 names. A symbol whose type is already past "Component" gets the full list
    // even without the check box, so that its own type can be shown.
    const int offered = !InDesignEnvironment() ? 2 : listAll_ || type_ > 2 ? std::ssize(kTypeNames) : 3;
    // A type that is not offered here, such as 5, leaves the box blank; Run then does not
    // overwrite it.
    if (!InDesignEnvironment() && type_ > 1) type_ = -1;
    // clear() and addItem() would otherwise signal index changes halfway through the rebuilding,
    // and the box is tied to type_.
    const QSignalBlocker quiet(types_);
    types_->clear();
    for (int type = 0; type < offered; ++type) types_->addItem(ToQt(kTypeNames[type]));
    types_->setCurrentIndex(type_ < offered ? type_ : -1);
  }

  // What has been typed stays in the rows that are listed again.
  void ListAll() {
    FillTypes();
    grid_->CommitEdit();
    std::vector<std::pair<std::string, std::string>> typed;
    for (int row = 0; row < grid_->rowCount(); ++row)
      typed.emplace_back(grid_->CellText(row, 0), grid_->CellText(row, 1));
    // Fill reads the symbol, not the cells, so the typed values had to be saved above. They are
    // put back by name, as row numbers differ between the lists; a value whose row is no longer
    // listed is dropped.
    Fill();
    for (int row = 0; row < grid_->rowCount(); ++row) {
      for (const auto& [name, value] : typed) {
        if (name == grid_->CellText(row, 0)) grid_->SetCellText(row, 1, value);
      }
    }
  }

  void Describe(int row) {
    description_ = row < 0 || row >= grid_->rowCount() ? "" : AttributeDescription(grid_->CellText(row, 0));
    dialog_.Refresh();
  }

  SymbolData& symbol_;
  bool listAll_ = false;
  int type_;
  QComboBox* types_ = nullptr;
  std::string description_;
  FormDialog dialog_;
  ListEditCtrl* grid_;
};

}  // namespace

std::optional<SymbolAttributeText> EditSymbolAttribute(std::string_view attrName, std::string_view contents,
                                                       bool contentsEditable, Justification justification) {
  std::string text(contents);
  JustificationChoice choice(justification, true);
  FormDialog dialog("Symbol Attribute");
  dialog.Readout("Attribute:", [name = Format("<%s>", attrName)] { return name; });
  dialog.Text("String Contents:", &text).Width(40).EnabledIf([contentsEditable] { return contentsEditable; });
  choice.AddTo(dialog.Group("Justification"));
  if (!dialog.Run()) return std::nullopt;
  // When the contents are not editable, this is still the trimmed form of what was passed in.
  return SymbolAttributeText{std::string(TrimBlanks(text)), choice.Value()};
}

bool EditSymbolAttributes(SymbolData& symbol) { return SymbolAttributeEditor(symbol).Run(); }

std::vector<int> SymbolAttributeIds(const SymbolData& symbol, bool listAll) {
  const AttributeRegistry& registry = AttrRegistry();
  std::vector<int> ids;
  if (!InDesignEnvironment()) {
    const WellKnownAttrIds& known = AttrIds();
    return registry.DefinedIds({known.prefix, known.spiceModel, known.value, known.value2, known.spiceLine,
                                known.spiceLine2, known.description, known.modelFile});
  }
  for (const AttrDefinition& definition : registry.Definitions()) {
    if (definition.id == AttrIds().instName || definition.name.empty()) continue;
    // A value or a window keeps an attribute listed, so what the symbol uses does not vanish from
    // the grid. One with neither, and without a help text, appears only with `listAll`.
    if (!symbol.attrs.Value(definition.id).empty() || symbol.attrs.IsWindowVisible(definition.id) || listAll ||
        !definition.helpText.empty())
      ids.push_back(definition.id);
  }
  return ids;
}

std::vector<int> WindowAttributeIds(bool listAll) {
  const AttributeRegistry& registry = AttrRegistry();
  std::vector<int> ids;
  if (!InDesignEnvironment()) {
    const WellKnownAttrIds& known = AttrIds();
    return registry.DefinedIds(
        {known.instName, known.type, known.spiceModel, known.value, known.value2, known.spiceLine, known.spiceLine2});
  }
  for (const AttrDefinition& definition : registry.Definitions()) {
    // `listAll` lifts only the demand for a help text; a definition without a name or with a
    // negative window number stays out.
    if (!definition.name.empty() && definition.windowNumber >= 0 && (listAll || !definition.helpText.empty()))
      ids.push_back(definition.id);
  }
  return ids;
}

std::optional<int> ChooseAttributeWindow() {
  bool listAll = false;
  std::string description;
  auto* list = new QListWidget;
  const auto fill = [&] {
    list->clear();
    for (const int id : WindowAttributeIds(listAll))
      list->addItem(ToQt(std::string(AttrRegistry().AttrNameFromId(id))));
  };
  FormDialog dialog("Attribute Window to Add");
  dialog.Add(list).Focus();
  AddDescription(dialog, [&] { return description; });
  dialog.Check("List all Display-able Attributes", &listAll).VisibleIf(InDesignEnvironment).OnChange(fill);
  const auto chosen = [list] {
    return list->selectedItems().isEmpty() ? "" : FromQt(list->selectedItems()[0]->text());
  };
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [&] {
    description = chosen().empty() ? "" : AttributeDescription(chosen());
    dialog.Refresh();
  });
  fill();
  // OK with nothing selected ends like Cancel.
  if (!dialog.Run() || chosen().empty()) return std::nullopt;
  const int id = AttrRegistry().AttrIdFromName(chosen());
  return id >= 0 ? std::optional(id) : std::nullopt;
}

}  // namespace orvane
