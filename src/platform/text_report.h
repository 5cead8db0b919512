// A block of text in a modal window, in a font of fixed pitch: a run's log, an operating point, measurements.
#pragma once

#include <string>

namespace orvane {

struct TextReport {
  std::string title = "SPICE Error Log";
  std::string text;
  std::string path;  // The file that the text comes from, shown after the title; may be empty.
  int tabWidth = 0;  // In characters; 0 keeps the usual tab stops.
  bool isErrorLog = false;
};

void ShowTextReport(const TextReport& report);

}  // namespace orvane
