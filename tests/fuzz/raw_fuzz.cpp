// Waveform files (.raw), binary or text: the header, every column, and the steps; and the conversion to the form
// that keeps each column together.
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"
#include "waveform/rawdata/fast_access.h"
#include "waveform/rawdata/raw_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  const std::string path = folder.PathOf("fuzz.raw");
  if (!SaveFile(path, FuzzText(data, size))) return 0;
  for (const bool growing : {false, true}) {
    std::string message;
    const std::unique_ptr<CRawData> raw = CRawData::Open(path, {.growing = growing}, &message);
    if (!raw) continue;
    for (std::size_t variable = 0; variable < raw->VariableCount(); ++variable) raw->MarkNeeded(variable);
    if (raw->LoadRawTraces()) static_cast<void>(raw->CountSteps());
  }
  static_cast<void>(ConvertToFastAccess(path));
  return 0;
}
