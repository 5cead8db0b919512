// A block of text in a modal window, in a font of fixed pitch: a run's log, an operating point, measurements.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane {

struct TextReport {
  std::string title = "SPICE Error Log";
  std::string text;
  std::string path;  // The file that the text comes from, shown after the title; may be empty.
  int tabWidth = 0;  // In characters; 0 keeps the usual tab stops.
  bool isErrorLog = false;
  bool isNetlist = false;
  std::string folder;  // Against which a netlist's include files are found; that of `path` when empty.
};

void ShowTextReport(const TextReport& report);

// What the windows of netlists lend to a report of a log or a netlist. Each may be empty.
struct TextReportTools {
  // Whether a log holds measurements of a stepped run, and their plot from the text shown, which gives whether it
  // opened, so that the report can close.
  std::function<bool(std::string_view logText)> hasSteppedMeasurements;
  std::function<bool(const std::string& logText, const std::string& logPath)> plotSteppedMeasurements;
  // Gives whether the text now shows in a netlist window, so that the report can close.
  std::function<bool(const std::string& text, const std::string& path)> editAsNetlist;
  std::function<bool(const std::string& netlistPath)> expandListing;
  // The file that an include statement names; empty for other lines.
  std::function<std::string(const std::string& line)> includeArgument;
  std::function<bool(const std::string& argument, const std::string& folder)> openIncludedFile;
};
TextReportTools& TheTextReportTools();

}  // namespace orvane
