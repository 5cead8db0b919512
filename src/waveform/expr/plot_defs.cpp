/*
 * Reads the .param and .func statements of a text file into a shared table and keeps it until it
 * is invalidated. LiveWaveExprOptions joins that table with the current settings for the compilers
 * of expressions.
 */
#include "waveform/expr/plot_defs.h"

#include <vector>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/joined_lines.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "settings/settings.h"
#include "waveform/expr/wave_expr_options.h"

namespace orvane {

PlotDefsLibrary& PlotDefsLibrary::Live() {
  static PlotDefsLibrary library(JoinPath(SettingsFolder(), "plot.defs"));
  return library;
}

std::shared_ptr<const ParamDefinitions> PlotDefsLibrary::Definitions() {
  // While such documents are open, each call reads the file again. The first test is needed
  // because calling an empty std::function throws.
  if (saveOpenDocuments && saveOpenDocuments()) Invalidate();
  if (definitions_) return definitions_;

  // A file that cannot be read counts as empty, and the empty table is kept like any other until
  // Invalidate.
  const std::string text = ReadTextFile(path_).value_or(DecodedText{}).text;
  std::vector<std::string> parameters;
  std::vector<std::string> functions;
  for (std::string_view cursor = text; !cursor.empty();) {
    const std::string statement = ReadJoinedLine(cursor);
    if (IsPrefixNoCase(".param", statement)) parameters.push_back(statement);
    if (IsPrefixNoCase(".func", statement)) functions.push_back(statement);
  }
  // A new table replaces the old one, so expressions that still hold the old one see no change.
  definitions_ = std::make_shared<ParamDefinitions>(CollectParamDefinitions(parameters, functions, errorText_));
  return definitions_;
}

std::string PlotDefsLibrary::CreateIfMissing() const {
  // An existing file is never overwritten.
  if (FileExists(path_)) return "";
  MakeFolders(StripFileName(path_));
  const std::string comment = Format(
      "* File: %s\n*\n* Define parameters and functions that you which to be able to use in \n"
      "* data plots in this file with .param and .func statements.\n",
      path_);
  return SaveTextFile(path_, comment) ? "" : Format("Trouble creating file:\n  %s", path_);
}

WaveExprOptions LiveWaveExprOptions() {
  return {.radianMeasure = LiveSettings().radianMeasure,
          .accept3k4Notation = LiveSettings().accept3k4Notation,
          .definitions = PlotDefsLibrary::Live().Definitions()};
}

}  // namespace orvane
