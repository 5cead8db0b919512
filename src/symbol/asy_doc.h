// An open symbol: its drawing, pins and attributes, and its undo history. Saved as .asy text, or in the binary form
// when its name ends in .sym.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/document_roles.h"
#include "schematic/drawing/undo_stack.h"
#include "schematic/files/symbol_data.h"

namespace orvane {

class CAsyView;

class CAsyDoc : public Document, public SymbolRole {
 public:
  CAsyDoc();

  const SymbolData& Symbol() const { return symbol_; }
  CAsyView& AsyView() const;

  // The way to change the symbol: one undo step, after which the window follows.
  void Edit(const std::function<void(SymbolData&)>& change);
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  void Undo();
  void Redo();

  // Set when a schematic opens the symbol; empty otherwise.
  const std::string& SearchDirectory() const { return searchDirectory_; }
  void SetSearchDirectory(const std::string& folder) override { searchDirectory_ = folder; }

  bool OnOpen(const std::string& path) override;
  bool OnSave(const std::string& path) override;
  bool SaveAs() override;
  std::vector<FileFilter> SaveFilters() const override;
  void OnPathChanged() override;
  void OnClose() override;

 private:
  void StepHistory(void (UndoSnapshotStack<SymbolData>::*step)(SymbolData&));

  SymbolData symbol_;
  UndoSnapshotStack<SymbolData> history_;
  std::string searchDirectory_;
};

// The text or the bytes of the file, as its name asks. None when the binary form cannot hold the symbol.
std::optional<std::string> FormatSymbolFile(const SymbolData& symbol, const std::string& path);

}  // namespace orvane
