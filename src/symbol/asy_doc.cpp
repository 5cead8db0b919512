#include "symbol/asy_doc.h"

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/workspace.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/files/binary_symbol.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_file.h"
#include "schematic/files/symbol_library.h"
#include "settings/settings.h"
#include "symbol/asy_view.h"

namespace orvane {

// The history keeps one state more than the depth, as the schematic's counts its steps.
CAsyDoc::CAsyDoc() : history_(LiveSettings().undoHistorySize + 1) {}

CAsyView& CAsyDoc::AsyView() const { return static_cast<CAsyView&>(*GetView()); }

void CAsyDoc::Edit(const std::function<void(SymbolData&)>& change) {
  history_.Push(symbol_);
  change(symbol_);
  SetModified();
  if (GetView()) AsyView().OnSymbolChanged();
}

void CAsyDoc::Undo() { StepHistory(&UndoSnapshotStack<SymbolData>::Undo); }

void CAsyDoc::Redo() { StepHistory(&UndoSnapshotStack<SymbolData>::Redo); }

// The file's name is the document's, whatever it was when the state was kept. A step back is a change that is not
// yet saved.
void CAsyDoc::StepHistory(void (UndoSnapshotStack<SymbolData>::*step)(SymbolData&)) {
  AsyView().EndTool();
  (history_.*step)(symbol_);
  symbol_.path = Path();
  symbol_.name = SymbolNameFromPath(Path());
  SetModified();
  AsyView().OnSymbolChanged();
}

// A file that cannot be read does not open, so that no save can overwrite it with an empty symbol.
bool CAsyDoc::OnOpen(const std::string& path) {
  if (!FileExists(path) || !ReadFileBytes(path)) {
    MsgBoxF("Trouble reading symbol");
    return false;
  }
  std::optional<SymbolData> symbol = ReadSymbolFile(path);
  if (!symbol) {
    if (!HasExtension(path, kBinarySymbolExtension)) MsgBoxF("Trouble reading symbol");
    return false;
  }
  symbol_ = std::move(*symbol);
  return true;
}

bool CAsyDoc::OnSave(const std::string& path) {
  SetWorkingDirectoryFromPath(path);
  if (HasExtension(path, kBinarySymbolExtension)) {
    const std::vector<std::string> losses = BinarySymbolLosses(symbol_);
    const std::string question = Format(
        "A binary symbol has no room for %s of this symbol.\n\nSave it as \"%s\" without them?", Join(losses, ", "),
        path);
    if (!losses.empty() && AskUser(question, MessageButtons::kOkCancel) != Answer::kOk) return false;
  }
  const std::optional<std::string> bytes = FormatSymbolFile(symbol_, path);
  if (!bytes) {
    MsgBoxF("Trouble writing binary symbol symbol format.");
    return false;
  }
  if (const Status saved = SaveFile(path, *bytes); !saved) {
    MsgBoxF("Trouble writing symbol \"%s\"\n\n%s", path, saved.Message());
    return false;
  }
  RefreshSchematicsAfterSymbolSave(path);
  return true;
}

std::vector<FileFilter> CAsyDoc::SaveFilters() const {
  return {{"Symbols (*.asy)", "*.asy"}, {"Binary Symbols (*.sym)", "*.sym"}};
}

void CAsyDoc::OnPathChanged() {
  symbol_.path = Path();
  symbol_.name = SymbolNameFromPath(Path());
}

// A symbol saved under a new name may be the one that some schematic has been missing.
bool CAsyDoc::SaveAs() {
  if (!Document::SaveAs()) return false;
  Symbols().ReloadAllSymbols();
  for (CAscDoc* document : TheWorkspace().DocumentsOfType<CAscDoc>()) document->UpdateNetlist();
  return true;
}

void CAsyDoc::OnClose() {
  if (GetView()) AsyView().EndTool();
}

std::optional<std::string> FormatSymbolFile(const SymbolData& symbol, const std::string& path) {
  if (HasExtension(path, kBinarySymbolExtension)) return WriteBinarySymbol(symbol);
  return FormatAsyText(symbol);
}

}  // namespace orvane
