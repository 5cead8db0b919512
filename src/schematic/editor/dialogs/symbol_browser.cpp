/*
 * Lets the user choose a symbol from a top folder, with a list, a typed name and a preview, and
 * returns its path or the news that a test fixture was opened instead. Changing the top folder
 * reloads the entries, from which the rows of the current folder are derived. Typing a name and
 * selecting or opening a row all meet in the same state: the name, the chosen symbol, the current
 * folder and the preview. Signals of the list are blocked where code changes it, so that the two
 * ways of choosing do not overwrite each other. The free functions at the end hold the rules for
 * entries and names and keep no state.
 */
#include "schematic/editor/dialogs/symbol_browser.h"

#include <QLabel>
#include <QListWidget>
#include <algorithm>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "platform/workspace.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/drawing/schematic_style.h"
#include "schematic/drawing/sheet_drawing.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

// Starts with '[' like a folder, so it passes IsFolderEntry and has to be compared before a row is
// treated as a folder name.
constexpr const char* kUpRow = "[..]";
constexpr PixelSize kLeastPreviewSize{220, 170};
constexpr PixelSize kLeastListSize{440, 180};

// What the last OK chose, for the next opening.
struct BrowserMemory {
  std::string currentFolder;
  std::string symbol;
  std::string name;
  std::string topFolder;
};

// One memory for the whole process, written only by Run after OK; Cancel leaves it alone.
BrowserMemory& Remembered() {
  static BrowserMemory memory;
  return memory;
}

std::string StripTrailingSeparator(std::string_view folder) {
  // A lone "/" is kept, as stripping it would leave no folder at all.
  if (folder.size() > 1 && (folder.ends_with('/') || folder.ends_with('\\'))) folder.remove_suffix(1);
  return std::string(folder);
}

bool IsFolderEntry(std::string_view entry) { return entry.starts_with('['); }

std::string_view LastComponent(std::string_view entry) {
  const size_t slash = entry.rfind('/');
  return slash == kNotFound ? entry : entry.substr(slash + 1);
}

bool IsSymbolFileName(std::string_view name) {
  return HasExtension(name, kSymbolExtension) || HasExtension(name, kBinarySymbolExtension);
}

std::string FolderOfRow(std::string_view row) {
  // The row must be a folder entry: an empty one has no first character to remove. "[Misc]" gives
  // "Misc".
  row.remove_prefix(1);
  if (row.ends_with(']')) row.remove_suffix(1);
  return std::string(row);
}

class SymbolBrowser {
 public:
  explicit SymbolBrowser(const std::string& callerPath)
      : callerPath_(callerPath),
        topFolders_(SymbolTopFolders(StripFileName(callerPath))),
        memory_(Remembered()),
        dialog_("Select Component Symbol"),
        list_(new QListWidget) {
    currentFolder_ = memory_.currentFolder;
    symbol_ = memory_.symbol;
    name_ = memory_.name;
    // The library, which SymbolTopFolders puts last, is the choice when the remembered top folder
    // is no longer offered.
    topIndex_ = static_cast<int>(topFolders_.size()) - 1;
    for (size_t i = 0; i < topFolders_.size(); ++i) {
      if (EqualsNoCase(topFolders_[i], memory_.topFolder)) {
        topIndex_ = static_cast<int>(i);
        break;
      }
    }
    // The controls are bound to topIndex_ and name_, so both are set before. ChangeTopFolder then
    // matches name_ against the entries and derives the symbol and its folder anew; the remembered
    // name is what brings the last symbol back.
    Build();
    ChangeTopFolder();
    if (const int row = FindRow(name_); row >= 0) list_->setCurrentRow(row);
  }

  std::optional<SymbolChoice> Run() {
    if (!dialog_.Run()) return std::nullopt;
    // Stored before the result is known, so a name that stands for no symbol is remembered too.
    Remembered() = {currentFolder_, symbol_, name_, TopFolder()};
    // Goes before the check of the symbol, because opening a fixture closes the dialog whether or
    // not a symbol is chosen.
    if (openedFixture_) return SymbolChoice{.openedFixture = true};
    const std::optional<std::string> path = SymbolPath();
    if (symbol_.empty() || !path) return std::nullopt;
    return SymbolChoice{*path};
  }

 private:
  void Build() {
    Form& upper = dialog_.Row();
    upper.Drawing(kLeastPreviewSize, [this](Canvas& canvas) { DrawPreview(canvas); })
        .Widget()
        ->setAccessibleName("Preview");
    Form& side = upper.Column();
    side.Choice("Top Directory:", topFolders_, &topIndex_).OnChange([this] { ChangeTopFolder(); });
    FormField& description = side.Readout("", [this] { return description_; });
    static_cast<QLabel*>(description.Widget())->setWordWrap(true);
    description.Widget()->setAccessibleName("Description");
    side.Stretch();
    side.Button("Open this macromodel's test fixture", [this] { OpenFixture(); }).EnabledIf([this] {
      return !FixturePath().empty();
    });
    side.Text("", &name_).Focus().OnChange([this] { TypeName(); }).Widget()->setAccessibleName("Name:");

    Form& folderRow = dialog_.Row();
    folderRow.Button("Up One Level", [this] { GoUp(); })
        .EnabledIf([this] { return CanGoUp(); })
        .ToolTip("Up One Level");
    folderRow.Readout("", [this] { return ShownFolder(); }).Widget()->setAccessibleName("Directory");
    folderRow.Stretch();

    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setMinimumSize(kLeastListSize.width, kLeastListSize.height);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    dialog_.Add(list_);
    // This signal also comes when code moves the current row, which is why TypeName and FillList
    // block it.
    QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) { SelectRow(row); });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this] { OpenRow(); });
    dialog_.OnOk([this] { return AcceptRow(); });
    dialog_.SetResizable();
  }

  std::string TopFolder() const { return topFolders_[topIndex_]; }
  // Relies on the library being the last top folder. The library entries include sub-folders; the
  // other top folders are listed flat.
  bool IsLibraryTop() const { return topIndex_ == static_cast<int>(topFolders_.size()) - 1; }

  std::string ShownFolder() const {
    return IsLibraryTop() ? StripTrailingSeparator(JoinPath(TopFolder(), currentFolder_)) : TopFolder();
  }

  std::optional<std::string> SymbolPath() const {
    if (symbol_.empty()) return std::nullopt;
    return IsLibraryTop() ? FindLibrarySymbol(symbol_) : ResolveSymbolFile(symbol_, TopFolder());
  }

  void ChangeTopFolder() {
    currentFolder_.clear();
    entries_ = IsLibraryTop() ? LibrarySymbolEntries() : ListSymbolFilesInFolder(TopFolder());
    FillList();
    // The entries must be loaded and the list filled at the root first: this matches the typed
    // name against them and may move into a sub-folder.
    TypeName();
    dialog_.Refresh();
  }

  void FillList() {
    // Without the block, clear() could run SelectRow(-1), which would wipe the symbol that
    // TypeName has set just before it refills the list.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& row : SymbolListRows(entries_, currentFolder_)) list_->addItem(ToQt(row));
    description_.clear();
  }

  int FindRow(std::string_view text) const {
    for (int row = 0; row < list_->count(); ++row) {
      if (EqualsNoCase(FromQt(list_->item(row)->text()), text)) return row;
    }
    return -1;
  }

  std::string RowText(int row) const { return row < 0 ? std::string() : FromQt(list_->item(row)->text()); }

  void TypeName() {
    const std::optional<EntryMatch> match = FindEntryForName(name_, entries_);
    if (!match) {
      // A name that stands for no symbol chooses none.
      symbol_.clear();
      preview_ = nullptr;
      description_.clear();
      const QSignalBlocker quiet(list_);
      list_->setCurrentRow(-1);
      return;
    }
    symbol_ = entries_[match->index];
    // May replace the typed text by a completed part number; other matches leave it as typed.
    name_ = match->completedName;
    const size_t slash = symbol_.rfind('/');
    // The folder keeps its slash: "a/b/c" gives "a/b/", and a name without a slash gives the root.
    const std::string folder = slash == kNotFound ? "" : symbol_.substr(0, slash + 1);
    if (folder != currentFolder_) {
      currentFolder_ = folder;
      FillList();
    }
    const int row = FindRow(LastComponent(symbol_));
    if (row < 0) return;
    // SelectRow would put the full text of the row into name_ while the user is still typing: "re"
    // would turn into "res" at once if that row matched.
    const QSignalBlocker quiet(list_);
    list_->setCurrentRow(row);
    list_->scrollToItem(list_->item(row));
    ShowSymbol();
  }

  void SelectRow(int row) {
    if (row < 0) {
      Unselect({});
      return dialog_.Refresh();
    }
    name_ = RowText(row);
    if (name_ == kUpRow) {
      Unselect("Double click to change directory to go up one level.");
    } else if (IsFolderEntry(name_)) {
      Unselect("Double click to change directory to \"" + FolderOfRow(name_) + "\"");
    } else {
      // Plain joining is enough, since the current folder is empty or ends in '/'.
      symbol_ = currentFolder_ + name_;
      ShowSymbol();
    }
    dialog_.Refresh();
  }

  void Unselect(std::string description) {
    symbol_.clear();
    preview_ = nullptr;
    description_ = std::move(description);
  }

  void ShowSymbol() {
    // Cleared first, so that a symbol that cannot be found shows an empty preview and not the one
    // before.
    preview_ = nullptr;
    description_.clear();
    if (const std::optional<std::string> path = SymbolPath()) preview_ = Symbols().LookupSymbol(*path, {});
    if (preview_) description_ = UnescapeText(preview_->attrs.Value(AttrIds().description));
  }

  // A double click, or Enter on a folder.
  void OpenRow() {
    const int row = list_->currentRow();
    if (row < 0) return;
    name_ = RowText(row);
    if (!IsFolderEntry(name_)) {
      symbol_ = currentFolder_ + name_;
      return dialog_.Accept();
    }
    symbol_.clear();
    preview_ = nullptr;
    if (name_ == kUpRow) {
      if (currentFolder_.find('/') == kNotFound) return;
      currentFolder_ = FolderAbove(currentFolder_);
    } else {
      // The added slash keeps the form that the other methods count on: from "a/", the row "[b]"
      // leads to "a/b/".
      currentFolder_ = JoinPath(currentFolder_, FolderOfRow(name_)) + '/';
    }
    FillList();
    dialog_.Refresh();
  }

  // OK on a folder row enters the folder, and false keeps the dialog open. OpenRow cannot accept
  // the dialog from here, as the row is known to be a folder.
  bool AcceptRow() {
    const int row = list_->currentRow();
    if (row >= 0 && IsFolderEntry(RowText(row))) {
      OpenRow();
      return false;
    }
    return true;
  }

  // SymbolListRows puts this row first only below the root, so the list itself tells whether there
  // is a folder above.
  bool CanGoUp() const { return list_->count() > 0 && RowText(0) == kUpRow; }

  void GoUp() {
    if (!CanGoUp()) return;
    name_ = kUpRow;
    symbol_.clear();
    preview_ = nullptr;
    currentFolder_ = FolderAbove(currentFolder_);
    FillList();
    dialog_.Refresh();
  }

  // Empty when the name has none, or when it is the schematic that asks.
  std::string FixturePath() const {
    if (name_.empty()) return {};
    std::string path = TestFixturePath(name_, true);
    return path == callerPath_ || !FileExists(path) ? std::string() : path;
  }

  void OpenFixture() {
    const std::string path = FixturePath();
    // The button is enabled only while the fixture is found, but the file may have gone since, so
    // it is looked for again.
    if (!FileExists(path)) return MsgBoxF("Can't find jig file: %s", path);
    TheWorkspace().OpenDocumentFile(path);
    // Run reads this after the dialog closes and then returns no path.
    openedFixture_ = true;
    dialog_.Accept();
  }

  void DrawPreview(Canvas& canvas) {
    if (preview_) return DrawSymbolPreview(canvas, *preview_);
    canvas.FillRect(canvas.Bounds(), SchematicColorOf(SchematicColor::kBackground));
  }

  std::string callerPath_;
  // Never empty, with the library last; topIndex_ must stay a valid index into it.
  std::vector<std::string> topFolders_;
  BrowserMemory memory_;
  FormDialog dialog_;
  QListWidget* list_;
  int topIndex_ = 0;
  // All entries of the top folder, not only the visible ones, so a typed name can be found in a
  // folder that is not open.
  std::vector<std::string> entries_;
  // Empty at the root, otherwise ending in '/'.
  std::string currentFolder_;
  std::string symbol_;
  std::string name_;
  std::string description_;
  // Points to data that the browser does not own; null when no symbol is shown.
  const SymbolData* preview_ = nullptr;
  bool openedFixture_ = false;
};

}  // namespace

std::string SymbolLibraryTopFolder() { return JoinPath(LibraryFolder(), "sym"); }

std::vector<std::string> SymbolTopFolders(std::string_view callerFolder) {
  std::vector<std::string> folders;
  if (!callerFolder.empty()) folders.push_back(StripTrailingSeparator(callerFolder));
  const DesignProject& project = LiveDesignProject();
  for (const auto* list : {&project.projectFolders, &project.symbolFolders}) {
    for (const std::string& folder : *list) {
      // Only the project's folders are tested for existence. The folder of the caller and the
      // library are added as they are.
      if (DirectoryExists(folder)) folders.push_back(StripTrailingSeparator(folder));
    }
  }
  // Must stay last, because the browser recognises the library by its position.
  folders.push_back(SymbolLibraryTopFolder());
  // Removes only neighbours that are equal and keeps the first of them; A, B, A stays as it is. If
  // the library equals the folder before it, the one left is still last.
  folders.erase(std::ranges::unique(folders, EqualsNoCase).begin(), folders.end());
  return folders;
}

std::vector<std::string> LibrarySymbolEntries() {
  std::vector<std::string> entries = ListSymbolNames();
  for (std::string& entry : entries) {
    // Turns "[Misc/]" into "[Misc]": of its 7 characters, the one at index 5 is removed.
    // FolderOfRow and EntryDisplayText then need not deal with the slash.
    if (entry.ends_with("/]")) entry.erase(entry.size() - 2, 1);
  }
  return entries;
}

std::vector<std::string> ListSymbolFilesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(folder)) {
    // Cuts at the last dot, so "amp.v2" keeps its own dot. The test before it makes sure that
    // there is an extension to cut.
    if (!entry.isFolder && IsSymbolFileName(entry.name)) names.push_back(entry.name.substr(0, entry.name.rfind('.')));
  }
  return names;
}

std::optional<std::string> EntryDisplayText(std::string_view entry, std::string_view currentFolder) {
  const size_t n = currentFolder.size();
  // An entry directly in the folder: in "a/", "a/x" gives "x", while "a/b/x" still has a slash and
  // is not shown. At the root, "[a]" passes here unchanged.
  if (entry.size() >= n && EqualsNoCase(entry.substr(0, n), currentFolder)) {
    const std::string_view rest = entry.substr(n);
    if (rest.find('/') == kNotFound) return std::string(rest);
  }
  // A sub-folder, whose path starts after the bracket. For "[a/b]" in "a/", n is 2, the two
  // characters after the bracket match and the rest is "b]", which becomes "[b]". The folder "[a]"
  // itself is too short and does not appear inside itself.
  if (IsFolderEntry(entry) && entry.size() > n + 1 && EqualsNoCase(entry.substr(1, n), currentFolder) &&
      (n == 0 || entry[n] == '/')) {
    const std::string_view rest = entry.substr(n + 1);
    if (rest.find('/') == kNotFound) return "[" + std::string(rest);
  }
  return std::nullopt;
}

std::vector<std::string> SymbolListRows(const std::vector<std::string>& entries, std::string_view currentFolder) {
  std::vector<std::string> rows;
  if (!currentFolder.empty()) rows.emplace_back(kUpRow);
  for (const std::string& entry : entries) {
    if (std::optional<std::string> row = EntryDisplayText(entry, currentFolder)) rows.push_back(std::move(*row));
  }
  return rows;
}

std::string FolderAbove(std::string_view currentFolder) {
  // Without this the search would find the slash at the end and return the same folder. "a/b/"
  // gives "a/", and "a/" gives the root.
  if (currentFolder.ends_with('/')) currentFolder.remove_suffix(1);
  const size_t slash = currentFolder.rfind('/');
  return slash == kNotFound ? std::string() : std::string(currentFolder.substr(0, slash + 1));
}

// Tries four rules in turn: the same name, a name that starts with the typed text, then both again
// for the part number behind each maker prefix. Within a rule the first entry in list order wins.
// Folders never match, and only the last component counts, so a name found in two folders gives
// the earlier entry.
std::optional<EntryMatch> FindEntryForName(std::string_view typed, const std::vector<std::string>& entries) {
  if (typed.empty()) return std::nullopt;
  const auto first = [&](auto matches) -> std::optional<size_t> {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!IsFolderEntry(entries[i]) && matches(LastComponent(entries[i]))) return i;
    }
    return std::nullopt;
  };
  // Goes before the prefix rule, so that "ab" finds "AB" even when "AB1" comes earlier in the
  // list.
  if (auto i = first([&](std::string_view name) { return EqualsNoCase(name, typed); }))
    return EntryMatch{*i, {typed.begin(), typed.end()}};
  if (auto i = first([&](std::string_view name) { return IsPrefixNoCase(typed, name); }))
    return EntryMatch{*i, {typed.begin(), typed.end()}};

  const std::optional<std::string> core = NormalizePartNumber(typed);
  if (!core) return std::nullopt;
  std::vector<std::string> candidates;
  for (std::string_view prefix : kMakerPartPrefixes) candidates.push_back(std::string(prefix) + *core);
  std::string completed;
  const auto completes = [&](auto matches) {
    // Entries are the outer loop, so the order of the list outranks that of the prefixes. The
    // candidate that matched is kept, as it becomes the completed name.
    return first([&](std::string_view name) {
      for (const std::string& candidate : candidates) {
        if (matches(name, candidate)) {
          completed = candidate;
          return true;
        }
      }
      return false;
    });
  };
  if (auto i = completes([](std::string_view name, const std::string& c) { return EqualsNoCase(name, c); }))
    return EntryMatch{*i, completed};
  // Unlike the rules above, this one compares with case.
  if (auto i = completes([](std::string_view name, const std::string& c) { return name.starts_with(c); }))
    return EntryMatch{*i, completed};
  return std::nullopt;
}

std::optional<SymbolChoice> PickSymbol(const std::string& callerPath) { return SymbolBrowser(callerPath).Run(); }

}  // namespace orvane
