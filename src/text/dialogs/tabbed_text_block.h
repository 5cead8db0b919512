// A titled table of lines whose columns are separated by tabs, as the reports on a sheet are.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace orvane {

class TabbedTextBlock {
 public:
  enum class Kind { kBillOfMaterials, kEfficiencyReport, kPlain };

  explicit TabbedTextBlock(Kind kind);

  // Each line is cut at its first line end.
  void SetLines(std::string title, const std::vector<std::string>& lines);
  int GetLineCount() const { return static_cast<int>(lines_.size()); }

  PixelSize GetExtent(const Font& font) const;
  // In the canvas's font and text colour.
  void Draw(Canvas& canvas, PixelPoint topLeft) const;
  void CopyToClipboard() const;

 private:
  struct Field {
    std::string_view text;
    double left;
    double right;
  };

  std::vector<Field> LayOut(std::string_view line, const Font& font) const;

  std::vector<int> tabStops_;  // In widths of a "Z".
  std::string title_;
  std::vector<std::string> lines_;
};

}  // namespace orvane
