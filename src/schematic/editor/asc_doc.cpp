/*
 * Holds a schematic's sheet, its undo history and, if it was opened as a block of another
 * schematic, the context of that use. Edit records a snapshot, makes the change and calls
 * UpdateNetlist, which rebuilds the connectivity before the view hears of it. A block knows its
 * top schematic by path and looks it up among the open documents, so a top that has been closed is
 * simply not found. Netlisting a top sheet works on a copy and follows the hierarchy, while a
 * block is netlisted alone against its symbol.
 */
#include "schematic/editor/asc_doc.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/probing/probe_expressions.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/sheet_files.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Shows a text in the status bar while it lives.
class StatusWhile {
 public:
  // earlier_ is initialised before this body runs, so it holds the text from before.
  explicit StatusWhile(const std::string& text) { SetStatusText(text); }
  ~StatusWhile() { SetStatusText(earlier_); }
  StatusWhile(const StatusWhile&) = delete;
  StatusWhile& operator=(const StatusWhile&) = delete;

 private:
  std::string earlier_ = GetStatusText();
};

// What an empty schematic file is given when it is opened.
constexpr std::string_view kEmptySheetText = "Version 3\nSHEET 1 880 680\n";

CAscDoc* FindOpenSchematic(const std::string& path) {
  return dynamic_cast<CAscDoc*>(TheWorkspace().FindTemplateDocument(DocumentKind::kSchematic, path));
}

}  // namespace

// The depth is read once, so a later change of the setting does not reach this document's history.
CAscDoc::CAscDoc() : history_(LiveSettings().undoHistorySize) {}

// Needs the view to exist, as the pointer is dereferenced unchecked.
CAscView& CAscDoc::AscView() const { return static_cast<CAscView&>(*GetView()); }

void CAscDoc::Edit(const std::function<void(SchematicSheet&)>& change) {
  // Taken before the change and stripped of floating elements and states, so that Undo does not
  // bring those back.
  SchematicSheet snapshot = sheet_;
  DeleteElementsByFlags(snapshot, kFloating);
  ClearElementStates(snapshot);
  history_.Push(std::move(snapshot));
  ++editCount_;
  change(sheet_);
  SetModified();
  UpdateNetlist(TwinWires::kCancel);
}

void CAscDoc::UpdateNetlist(TwinWires twins) {
  RebuildSheetConnectivity(sheet_, twins);
  AscView().OnSheetChanged();
}

void CAscDoc::Undo() {
  // The check is needed, since a step takes the last entry of a deque that must not be empty.
  if (!CanUndo()) return MsgBoxF("Nothing to Undo");
  StepHistory(&UndoSnapshotStack<SchematicSheet>::Undo);
}

void CAscDoc::Redo() {
  if (!CanRedo()) return MsgBoxF("Nothing to Redo");
  StepHistory(&UndoSnapshotStack<SchematicSheet>::Redo);
}

// Unlike Undo, stays silent when there is nothing to take back.
void CAscDoc::RevertLastEdit() {
  if (CanUndo()) StepHistory(&UndoSnapshotStack<SchematicSheet>::Revert);
}

// The file's name and the ports are the document's, whatever they were when the snapshot was taken.
void CAscDoc::StepHistory(void (UndoSnapshotStack<SchematicSheet>::*step)(SchematicSheet&)) {
  // The tool ends before the swap, because Undo and Redo store sheet_ as it stands, without the
  // stripping that Edit gives its snapshot.
  AscView().EndTool();
  ++editCount_;
  std::vector<SheetPort> ports = sheet_.ports;
  (history_.*step)(sheet_);
  sheet_.path = Path();
  sheet_.ports = std::move(ports);
  AttachInstanceResultData(sheet_, {});
  SetModified();
  UpdateNetlist(TwinWires::kCancel);  // Keeps the order of the wires.
}

NetlistContext CAscDoc::HierarchyContext() const {
  // Lends the sheet of an open document, unsaved edits included. The pointer is good only while
  // that document stays open.
  const auto findOpenSheet = [](const std::string& path) {
    const CAscDoc* open = FindOpenSchematic(path);
    return open ? &open->sheet_ : nullptr;
  };
  return {.folder = SearchDirectory(), .findOpenSheet = findOpenSheet, .showStatus = SetStatusText};
}

std::optional<std::string> CAscDoc::MakeNetlist(std::vector<std::string>* filesRead) {
  // Open sheets can feed the netlist through HierarchyContext, so their modes are reset first.
  for (CAscDoc* document : TheWorkspace().DocumentsOfType<CAscDoc>()) document->AscView().ResetMode();
  if (block_) {
    if (const SymbolData* symbol = Symbols().LookupSymbol(block_->blockSymbolName, SearchDirectory())) {
      return NetlistBlock(sheet_, *symbol);
    }
    MsgBoxF("Trouble finding symbol \"%s\" against which to netlist this.", ReplaceExtension(Path(), ""));
    return std::nullopt;
  }
  // Sets the text that is already there; the point is to put it back after the status messages of
  // the netlisting.
  const StatusWhile status(GetStatusText());
  // Parts may be dropped from this copy. If the count then differs, the result is brought in
  // through Edit, so that the user can undo it.
  SchematicSheet netlisted = sheet_;
  const SheetFiles files(netlisted, HierarchyContext());
  std::optional<std::string> netlist = NetlistHierarchy(netlisted, files.Context());
  // Filled even when no netlist came out. A block returns earlier and leaves the list untouched.
  if (filesRead) *filesRead = files.Paths();
  // The user may have had duplicated parts deleted.
  if (netlisted.instances.size() != sheet_.instances.size()) Edit([&](SchematicSheet& sheet) { sheet = netlisted; });
  UpdateNetlist();
  return netlist;
}

std::string CAscDoc::SearchDirectory() const {
  // Counts only until the document has a path. From then on a block uses the directory in its
  // context, and a top schematic its own folder.
  if (Path().empty() && !searchDirectory_.empty()) return searchDirectory_;
  return block_ ? block_->searchDirectory : StripFileName(AbsolutePath(Path().empty() ? Title() : Path()));
}

void CAscDoc::LookBeside(const CAscDoc& other) {
  searchDirectory_ = other.SearchDirectory();
  if (other.block_) {
    // The instance's name is left out, so UpdateFrameTitle does not title this document as an
    // instance.
    SetBlockContext({.topPath = other.block_->topPath,
                     .searchDirectory = other.block_->searchDirectory,
                     .instancePath = other.block_->instancePath},
                    {});
  }
}

CAscDoc* CAscDoc::TopDocument() {
  if (!block_) return this;
  CAscDoc* top = FindOpenSchematic(block_->topPath);
  // Null when the top schematic is closed, and also when it is itself open as a block.
  return top && !top->block_ ? top : nullptr;
}

std::vector<CAscDoc*> CAscDoc::OpenHierarchy() {
  std::vector<CAscDoc*> documents = TheWorkspace().DocumentsOfType<CAscDoc>();
  // On a block this leaves an empty list, since TopDocument gives only documents that are not
  // blocks.
  std::erase_if(documents, [this](CAscDoc* document) { return document->TopDocument() != this; });
  return documents;
}

CAscDoc* CAscDoc::OpenBlock(const SchSymbolInst& instance, const std::string& name) {
  const auto path = instance.symbol ? ResolveSchematicFile(instance.symbol->name, SearchDirectory()) : std::nullopt;
  if (!path) return nullptr;
  // A block hands down the top's path that it was given, so at any depth the context names the
  // outermost schematic.
  BlockContext context{block_ ? block_->topPath : Path(), SearchDirectory(), name, Scope().QualifyName(name),
                       instance.symbol->name};
  std::vector<SheetPort> ports = Scope().PortsOf(instance, name);
  auto* block =
      dynamic_cast<CAscDoc*>(TheWorkspace().Open(DocumentKind::kSchematic, *path, {.addToRecentFiles = false}));
  // A block that contains the top sheet must not make that a block of itself.
  if (block && !IsSameFile(*path, context.topPath)) block->SetBlockContext(std::move(context), std::move(ports));
  return block;
}

void CAscDoc::SetBlockContext(BlockContext context, std::vector<SheetPort> ports) {
  block_ = std::move(context);
  // Set directly, not through Edit: the ports come from the place of use, so they make no history
  // entry and no call to SetModified.
  sheet_.ports = std::move(ports);
  UpdateFrameTitle();
  AscView().OnBlockContextChanged();
  UpdateNetlist();
}

void CAscDoc::UpdateFrameTitle() {
  // For instance X1 of amp.asc the title is "amp.asc -- Instance: X1". Without an instance name it
  // is left as it is.
  if (block_ && !block_->instanceName.empty())
    SetTitle(Format("%s -- Instance: %s", FileNameOf(Path()), block_->instanceName));
}

void CAscDoc::RefreshPortsFromSymbol(const std::string& symbolName) {
  if (!block_ || !EqualsNoCase(symbolName, block_->blockSymbolName)) return;
  const SymbolData* symbol = Symbols().LookupSymbol(symbolName, SearchDirectory());
  // Names are compared in order, without regard to case. Ports that still match keep what
  // OpenBlock gave them; the netlist is left for the caller to rebuild.
  if (symbol && !std::ranges::equal(sheet_.ports, symbol->pins, EqualsNoCase, &SheetPort::name, &SymbolPin::pinName)) {
    sheet_.ports = PortsOfSymbol(*symbol);
  }
}

HierarchyRole* CAscDoc::DescendIntoInstance(const std::string& instance) {
  for (const SchSymbolInst& candidate : sheet_.instances) {
    // One drawn instance can have several member names, and the block is opened under the one that
    // matched.
    for (const std::string& name : InstanceMemberNames(candidate)) {
      if (EqualsNoCase(name, instance)) return OpenBlock(candidate, name);
    }
  }
  return nullptr;
}

void CAscDoc::SetViewMessage(const std::string& text) { AscView().HighlightPart(text); }

void CAscDoc::SetCrossProbeText(const std::string& instancePath) {
  AscView().HighlightPart(instancePath);
  CAscView::HighlightNet(instancePath);
}

void CAscDoc::NamePinCurrents(CRawData& data) {
  for (const CAscDoc* document : OpenHierarchy()) RenameSubcircuitPinCurrents(document->Scope(), data);
}

void CAscDoc::HighlightTraceSource(const std::string& trace) {
  // "V(out)" highlights the net out, "Ib(Q1)" the part Q1, and "Ix(x1:vcc)" the part x1. Another
  // single function, such as "abs(x)", leaves the highlighting alone, while "V(a,b)" is not single
  // and clears it.
  const std::size_t open = trace.find('(');
  const bool isSingle = trace.ends_with(')') && open != kNotFound && trace.find(',') == kNotFound;
  const bool isVoltage = isSingle && IsPrefixNoCase("V(", trace);
  const bool isCurrent = isSingle && IsPrefixNoCase("I", trace) && open <= 2;
  if (isSingle && !isVoltage && !isCurrent) return;
  std::string name = isSingle ? trace.substr(open + 1, trace.size() - open - 2) : "";
  if (IsPrefixNoCase("Ix(", trace)) name = name.substr(0, name.rfind(':'));  // Without the pin.
  for (CAscDoc* document : OpenHierarchy()) document->AscView().HighlightPart(isCurrent ? name : "");
  CAscView::HighlightNet(isVoltage ? name : "");
}

bool CAscDoc::OnNew() {
  sheet_ = CreateEmptySheet();
  sheet_.path = Path();
  return true;
}

bool CAscDoc::OnOpen(const std::string& path) {
  // An empty file is a new schematic, and becomes the empty sheet on disk as well. One that cannot be written opens
  // as that sheet all the same.
  if (!HasExtension(path, kBinarySchematicExtension) && FileSize(path) == 0) {
    (void)SaveTextFile(path, kEmptySheetText);
  }
  const StatusWhile status("Reading file: " + path);
  std::optional<SchematicSheet> sheet = ReadSchematic(path);
  // sheet_ is replaced only after a successful read.
  if (!sheet) return false;
  sheet_ = std::move(*sheet);
  RebuildSheetConnectivity(sheet_);
  return true;
}

bool CAscDoc::OnSave(const std::string& path) {
  // Stripping a copy leaves the floating elements in sheet_, so a tool can carry on after the
  // save.
  SchematicSheet placed = sheet_;
  DeleteElementsByFlags(placed, kFloating);
  return WriteSchematic(placed, path);
}

// A schematic of the design environment is saved as one of ours beside it, which the document then shows; the file
// that it was read from stays as it was.
bool CAscDoc::Save() {
  if (!HasExtension(Path(), kBinarySchematicExtension) || IsDraft()) return Document::Save();
  const std::string path = ReplaceExtension(Path(), kSchematicExtension);
  // The name differs from the document's own, so it is checked against open documents and existing
  // files before anything is written.
  if (IsOpenElsewhere(path)) return false;
  const std::string question = Format("%s already exists.\nDo you want to replace it?\n", path);
  if (FileExists(path) && AskUser(question, MessageButtons::kYesNo) != Answer::kYes) return false;
  return SaveTo(path);
}

// A waveform window that is reading its file is first asked to stop.
bool CAscDoc::SaveModified() {
  Document* waveform = AscView().Runs().Controller().WaveformDocument();
  // The waveform is asked about first, and a refusal there ends the matter before the schematic's
  // turn.
  return (!waveform || waveform->SaveModified()) && Document::SaveModified();
}

std::vector<FileFilter> CAscDoc::SaveFilters() const { return {{"Schematics (*.asc)", "*.asc"}}; }

std::optional<std::string> CAscDoc::PathToSaveAs(const std::string& chosen) const {
  // A name that already fits goes back without a question. The one below concerns a name that was
  // swapped in and that the user did not pick.
  if (HasExtension(chosen, kSchematicExtension)) return chosen;
  if (!HasExtension(chosen, kBinarySchematicExtension)) {
    MsgBoxF("Unrecognized file name extension");
    return std::nullopt;
  }
  const std::string path = ReplaceExtension(chosen, kSchematicExtension);
  const std::string question = Format("%s already exists.\nDo you want to replace it?\n", path);
  return !FileExists(path) || AskUser(question, MessageButtons::kYesNo) == Answer::kYes ? std::optional(path)
                                                                                        : std::nullopt;
}

void CAscDoc::OnPathChanged() {
  sheet_.path = Path();
  UpdateFrameTitle();
  // AscView would dereference a missing view, hence the check.
  if (GetView()) AscView().Runs().OnPathChanged();
}

void CAscDoc::OnClose() {
  AscView().ResetMode();
  AscView().Runs().OnDocumentClosed();
}

void RefreshSchematicsAfterSymbolSave(const std::string& symbolPath) {
  const std::string name = SymbolNameFromPath(symbolPath);
  // The order matters: library files and symbol are renewed before the documents look them up, and
  // each document's ports before its netlist.
  ForgetSymbolLibraryFiles();
  Symbols().ReloadSymbolsNamed(name);
  for (CAscDoc* document : TheWorkspace().DocumentsOfType<CAscDoc>()) {
    document->AscView().ResetMode();
    document->RefreshPortsFromSymbol(name);
    document->UpdateNetlist();
  }
}

}  // namespace orvane
