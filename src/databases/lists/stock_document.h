// A capacitor, inductor, ferrite-bead or resistor database that is open in a window.
#pragma once

#include "databases/parts/stock_part.h"
#include "platform/document.h"

namespace orvane {

DocumentKind DocumentKindOf(PartKind kind);

class StockDocument : public Document {
 public:
  explicit StockDocument(PartKind kind) : kind_(kind) {}

  PartKind GetPartKind() const { return kind_; }
  StockParts& Parts() { return parts_; }

  // A shipped database goes to the user's library folder where the installation can't be written.
  bool Save() override;
  bool OnOpen(const std::string& path) override;
  bool OnSave(const std::string& path) override;

 private:
  PartKind kind_;
  StockParts parts_;
};

}  // namespace orvane
