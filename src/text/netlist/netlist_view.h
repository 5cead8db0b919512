// The netlist window: a text editor that runs its netlist, shows the waveforms and the log, and makes symbols and
// listings from it.
#pragma once

#include "launch/control/run_controller.h"
#include "text/editor/text_view.h"

namespace orvane::net_cmd {

inline constexpr Command kCreateSymbol{"Create &Symbol", "Make a symbol that netlists against the .subckt at the caret",
                                       ""};
inline constexpr Command kExpandedListing{
    "&Generate Expanded Listing",
    "Run Orvane on this deck to expand subcircuits and evaluate user-defined preprocessing parameters."};
inline constexpr Command kOpenInclude{"&Open .inc/.lib File", "Open this .inc(.lib) file."};

}  // namespace orvane::net_cmd

namespace orvane {

class CNetListDoc : public TextDocument {
 public:
  std::vector<FileFilter> SaveFilters() const override;
  // Include and library files have no title line.
  void RecolorText(bool firstLineIsTitle) { Lines().SetFirstLineIsTitle(firstLineIsTitle); }
  void OnPathChanged() override;
  void OnClose() override;

 protected:
  bool Accepts(const std::string& path, const std::string& bytes) override;
};

class CNetListView : public CSpiceEditView, private RunHost {
 public:
  explicit CNetListView(CNetListDoc& document);

  CNetListDoc& Doc() const { return static_cast<CNetListDoc&>(TextDoc()); }
  RunController& Controller() { return controller_; }

  void OnInitialUpdate(const OpenOptions& options) override;
  void CreateSymbol();
  void GenerateExpandedListing();
  void OpenIncludeFile();

 protected:
  MenuItems ContextMenu() const override;

 private:
  void AddCommands();
  bool CaretIsOnSubckt() const;
  std::string IncludeArgumentAtCaret() const;

  std::optional<std::string> PrepareNetlist() override;
  void ShowErrorLog() override;

  RunController controller_;
};

DocumentTemplate NetlistTemplate();
ShortcutTable& NetlistShortcuts();

// Runs the program on the netlist in batch mode, which writes the listing; asks for the listing's name first.
// The listing then opens in a netlist window. False when it does not.
bool GenerateExpandedListingOf(const std::string& netlistPath);
// Coloured as a netlist, whose first line is its title, or as an included file, which has none.
CNetListDoc* OpenAsNetlist(const std::string& path, bool hasTitleLine);
// Opens the file that an include statement names, fetching it first when it is a web address. `folder` is the
// including file's.
bool OpenIncludedFile(const std::string& argument, const std::string& folder);

}  // namespace orvane
