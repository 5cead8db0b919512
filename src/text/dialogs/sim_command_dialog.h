// "Edit Simulation Command": composes an analysis directive on a page for each analysis.
#pragma once

#include <string>
#include <string_view>

#include "text/statements/analysis_pages.h"

namespace orvane {

// What was entered, and the page that showed, last for as long as the object.
class CSimCommandDlg {
 public:
  // Gives the directive to the page of its analysis, which need not be the one to show.
  void SetPageText(std::string_view directive);
  // Opens on the page of `command`, or else on the last one. `command` changes only when this gives true.
  bool Edit(std::string& command);

 private:
  AnalysisPages pages_;
  int page_ = AnalysisPages::kTran;
};

}  // namespace orvane
