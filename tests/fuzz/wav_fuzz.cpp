// Sound files (.wav), as a voltage source reads each of their channels.
#include "engine/common/fatal_error.h"
#include "engine/devices/sources/wave_file_source.h"
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  if (!SaveFile(folder.PathOf("sound.wav"), FuzzText(data, size))) return 0;
  RunLog log;
  for (const int channel : {0, 1, 7}) {
    try {
      static_cast<void>(normal::ReadWaveFileSource({"v1", "sound", folder.Path(), channel}, log));
    } catch (const SimulationError&) {
    }
  }
  return 0;
}
