// The reports that are shown below a sheet and follow its changes: the bill of materials and the efficiency report.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "schematic/drawing/sheet_painter.h"
#include "schematic/files/sheet.h"
#include "text/dialogs/tabbed_text_block.h"

namespace orvane {

class SheetReports {
 public:
  using Kind = TabbedTextBlock::Kind;
  // Gives the report's lines. A report without any takes no room.
  using Builder = std::function<std::vector<std::string>(const SchematicSheet&)>;

  void Show(Kind kind, std::string title, Builder build);
  void Hide(Kind kind) { shown_.erase(kind); }
  bool IsShown(Kind kind) const { return shown_.contains(kind); }

  void Refresh(const SchematicSheet& sheet);
  // The bounds of the sheet with the reports below it.
  SheetBox Extend(const SheetBox& sheetBounds) const;
  void Draw(SheetPainter& painter, const SheetBox& sheetBounds) const;

 private:
  struct Report {
    std::string title;
    Builder build;
    TabbedTextBlock block;
  };

  void ForEachPlace(const SheetBox& sheetBounds,
                    const std::function<void(const TabbedTextBlock&, const SheetBox&)>& visit) const;

  std::map<Kind, Report> shown_;
};

}  // namespace orvane
