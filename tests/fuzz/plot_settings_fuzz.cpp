// Plot settings files (.plt): each kind of plot read, and written back over the text that it came from.
#include "fuzz/driver/fuzz_target.h"
#include "plot/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string_view text = FuzzText(data, size);
  for (const char* plot : {"Transient Analysis", "AC Analysis", "DC transfer characteristic"}) {
    ViewSettings settings;
    if (!ReadPlotSettings(settings, text, plot)) static_cast<void>(WritePlotSettings(settings, plot, text));
  }
  PlotAxisState axis;
  static_cast<void>(ParsePlotAxisState(axis, text));
  return 0;
}
