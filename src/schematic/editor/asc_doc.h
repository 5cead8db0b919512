// An open schematic: its sheet, its undo history, and its place in the hierarchy that it was opened from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/document_roles.h"
#include "schematic/drawing/undo_stack.h"
#include "schematic/editor/sheet_scope.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/netlister.h"
#include "viewer/raw_doc.h"

namespace orvane {

class CAscView;

// Of a sheet that shows the inside of one instance of a block.
struct BlockContext {
  std::string topPath;
  std::string searchDirectory;
  std::string instanceName;
  std::string instancePath;  // From the top: "X1:X2".
  std::string blockSymbolName;
};

class CAscDoc : public Document, public HierarchyRole, public WaveformSource {
 public:
  CAscDoc();

  const SchematicSheet& Sheet() const { return sheet_; }
  CAscView& AscView() const;

  // The way to change the sheet: one undo step, after which the nets are rebuilt and the window follows.
  void Edit(const std::function<void(SchematicSheet&)>& change);
  // For what is no edit and is never saved: the states of elements, the values of data flags, a run's results.
  SchematicSheet& UnrecordedSheet() { return sheet_; }
  // Rebuilds the nets and lets the window follow.
  void UpdateNetlist(TwinWires twins = TwinWires::kKeepOne);

  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  void Undo();
  void Redo();
  // Counts the edits, undos and redos, so that others can tell whether the sheet has changed since they looked.
  int EditCount() const { return editCount_; }
  // Takes back the last edit, which no Redo brings back.
  void RevertLastEdit();

  // The netlist of the hierarchy, or of this block alone. None after a problem, which has been reported. The sheets
  // and symbols of the hierarchy that it was made from go to `filesRead`.
  std::optional<std::string> MakeNetlist(std::vector<std::string>* filesRead = nullptr);
  // Finds the blocks among the open documents first.
  NetlistContext HierarchyContext() const;

  const std::optional<BlockContext>& Block() const { return block_; }
  SheetScope Scope() const { return {sheet_, block_ ? block_->instancePath : ""}; }
  // Where symbols and blocks are looked for before the library.
  std::string SearchDirectory() const;
  // For a new sheet that is made beside this one: it looks for symbols where the other does, until it is saved
  // somewhere, and stands in the other's place in the hierarchy.
  void LookBeside(const CAscDoc& other);
  // The document that is simulated for this one: itself, unless it shows a block. Null when that is not open.
  CAscDoc* TopDocument();
  // This document and the open blocks below it.
  std::vector<CAscDoc*> OpenHierarchy();

  // Shows the inside of a block under the instance's name, or that of one member of an array. Null when it has none.
  CAscDoc* OpenBlock(const SchSymbolInst& instance, const std::string& name);
  void RefreshPortsFromSymbol(const std::string& symbolName);

  HierarchyRole* DescendIntoInstance(const std::string& instance) override;
  void SetViewMessage(const std::string& text) override;
  void SetCrossProbeText(const std::string& instancePath) override;

  void NamePinCurrents(CRawData& data) override;
  void HighlightTraceSource(const std::string& trace) override;

  bool OnNew() override;
  bool OnOpen(const std::string& path) override;
  bool OnSave(const std::string& path) override;
  // A schematic of the design environment is saved as one of ours beside it.
  bool Save() override;
  bool SaveModified() override;
  std::vector<FileFilter> SaveFilters() const override;
  std::optional<std::string> PathToSaveAs(const std::string& chosen) const override;
  void OnPathChanged() override;
  void OnClose() override;

 private:
  void StepHistory(void (UndoSnapshotStack<SchematicSheet>::*step)(SchematicSheet&));
  void SetBlockContext(BlockContext context, std::vector<SheetPort> ports);
  void UpdateFrameTitle();

  SchematicSheet sheet_;
  UndoSnapshotStack<SchematicSheet> history_;
  std::optional<BlockContext> block_;
  int editCount_ = 0;
  std::string searchDirectory_;  // Of an untitled sheet that was made beside another.
};

// After a symbol file has been written: the cache reads it anew, and every open schematic follows.
void RefreshSchematicsAfterSymbolSave(const std::string& symbolPath);

}  // namespace orvane
