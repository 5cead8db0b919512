#include <benchmark/benchmark.h>

#include <string>

#include "text/editor/text_editor.h"
#include "text/editor/text_file.h"

namespace orvane {
namespace {

// A model library of 20 MB.
const std::string& LargeLibrary() {
  static const std::string bytes = [] {
    std::string text;
    for (int i = 0; text.size() < 20'000'000; ++i) {
      text += ".model D" + std::to_string(i) + " D(Is=2.52n Rs=.568 N=1.752 Cjo=4p M=.4 tt=20n Iave=200m Vpk=75)\r\n";
      if (i % 10 == 0) text += "* a comment ; with a semicolon\r\n+ continued\r\n";
    }
    return text;
  }();
  return bytes;
}

// What opening the file costs beyond reading it: lines, classes and the longest line.
void OpenLibrary(benchmark::State& state) {
  for (auto _ : state) {
    TextLineStore store;
    store.Assign(SplitTextFile(LargeLibrary()).lines);
    benchmark::DoNotOptimize(store.LongestLine());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeLibrary().size()));
}
BENCHMARK(OpenLibrary)->Unit(benchmark::kMillisecond);

// One typed character in the middle of the library, with its undo record.
void TypeInLibrary(benchmark::State& state) {
  TextLineStore store;
  store.Assign(SplitTextFile(LargeLibrary()).lines);
  TextEditor editor(store, [] {});
  const int middle = store.GetLineCount() / 2;
  editor.SetSelection({4, middle}, {4, middle});
  for (auto _ : state) editor.Type("x", false);
}
BENCHMARK(TypeInLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane
