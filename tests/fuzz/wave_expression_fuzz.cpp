// The waveform expressions, real and complex, compiled against a data set and evaluated at every point.
#include <vector>

#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"
#include "support/sample_raw.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/real_wave_expr.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

// Takes the columns in two steps: each is marked first, then one load reads them, so that an
// expression may name whichever it likes. A sample that can't be saved ends the process.
std::unique_ptr<CRawData> LoadedSample(const TempFolder& folder, const SampleRaw& sample, const char* name) {
  const std::string path = folder.PathOf(name);
  if (!SaveFile(path, sample.Bytes())) std::abort();
  std::unique_ptr<CRawData> data = CRawData::Open(path);
  for (std::size_t variable = 0; variable < data->VariableCount(); ++variable) data->MarkNeeded(variable);
  data->LoadRawTraces();
  return data;
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  // The folder and both data sets are built at the first input and shared by the later ones. The
  // folder comes first because the two loads write into it.
  static const TempFolder folder;
  static const std::unique_ptr<CRawData> transient = LoadedSample(folder, RcStepResponse(64), "tran.raw");
  static const std::unique_ptr<CRawData> ac =
      LoadedSample(folder, SampleRaw::Ac().Add("V(out)", RcLowPass).Add("V(in)", [](double) { return 1.0; }), "ac.raw");
  const std::string_view text = FuzzText(data, size);

  RealWaveExpr real;
  // Compile answers with an error text, so an empty one means that there is something to evaluate.
  if (real.Compile(text, *transient).empty()) {
    std::vector<double> values(transient->PointCount());
    real.EvaluatePoints(0, values);
    if (!values.empty()) static_cast<void>(real.Evaluate(0, transient->AbscissaAt(0) * 0.5));
  }
  ComplexWaveExpr complex;
  if (complex.Compile(text, *ac).empty()) {
    // Takes points 0, 50, 100 and so on, where the real expression above covers all of its points
    // in one call.
    for (std::size_t point = 0; point < ac->PointCount(); point += 50) static_cast<void>(complex.Evaluate(point));
  }
  return 0;
}
