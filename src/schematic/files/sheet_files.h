// The files that a netlist is made from, so that neither the netlist nor the results of its run replace one of them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/status.h"
#include "schematic/files/netlister.h"

namespace orvane {

// The sheet, the sheets of its blocks and the symbols: a netlister given Context() notes each block's sheet as it
// reads it.
class SheetFiles {
 public:
  SheetFiles(const SchematicSheet& sheet, NetlistContext context);
  SheetFiles(const SheetFiles&) = delete;
  SheetFiles& operator=(const SheetFiles&) = delete;

  const NetlistContext& Context() const { return context_; }

  // Once the netlister has read them all. The symbols are all that have been read, those of other sheets as well.
  std::vector<std::string> Paths() const;

  Status CheckNotRead(const std::string& outputPath) const;

 private:
  std::vector<std::string> sheets_;
  NetlistContext context_;
};

// Refuses a netlist at `outputPath` over one of the files that it was made from, or over a file that its own text
// includes by ".inc" or ".include", relative to its folder.
Status CheckNetlistOutput(const std::string& outputPath, std::span<const std::string> madeFrom,
                          std::string_view netlist = {});

}  // namespace orvane
