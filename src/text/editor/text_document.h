// A document whose contents are lines of text: a netlist, a model library, the plot definitions.
#pragma once

#include "foundation/encoding.h"
#include "platform/document.h"
#include "text/editor/line_store.h"

namespace orvane {

class TextDocument : public Document {
 public:
  TextDocument() { lines_.Clear(); }

  TextLineStore& Lines() { return lines_; }
  const TextLineStore& Lines() const { return lines_; }
  // The lines as they would be saved.
  std::string Text() const;

  bool OnNew() override { return true; }
  bool OnOpen(const std::string& path) override;
  bool OnSave(const std::string& path) override;

 protected:
  // Gives false, having said why, when the file is no text for this window.
  virtual bool Accepts(const std::string& /*path*/, const std::string& /*bytes*/) { return true; }

 private:
  TextLineStore lines_;
  TextEncoding encoding_ = TextEncoding::kWindows1252;
};

}  // namespace orvane
