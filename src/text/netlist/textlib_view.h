// The windows of model libraries kept as text (.dio, .mos, .bjt, .jft) and of the plot definitions.
#pragma once

#include "text/editor/text_view.h"

namespace orvane {

class CTextlibDoc : public TextDocument {
 public:
  bool OnSave(const std::string& path) override;
};

class CTextlibView : public CSpiceEditView {
 public:
  explicit CTextlibView(CTextlibDoc& document) : CSpiceEditView(document) {}

 protected:
  MenuItems ContextMenu() const override;
  std::string PrintTitle() const override { return GetDocument().Path(); }
};

// For DocumentKind kDiodes, kMosfets, kBipolars, kJfets and kPlotDefs.
DocumentTemplate TextLibraryTemplate(DocumentKind kind);

}  // namespace orvane
