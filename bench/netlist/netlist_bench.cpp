// The time to read large netlists and libraries, and to evaluate an expression.
#include <benchmark/benchmark.h>

#include "engine/common/name_table.h"
#include "engine/netlist/expression/expr_evaluator.h"
#include "engine/netlist/netlist_reader.h"
#include "foundation/files.h"

namespace orvane {
namespace {

// Keeps the names, as the core does, and the last expression.
class NamingBuilder : public CircuitBuilder {
 public:
  // Gives the same two parameters for whatever kind is asked. The description is static, so the
  // pointer stays valid after the call.
  const DeviceKindDesc* Describe(DeviceKind) const override {
    static constexpr ParamDesc kParams[] = {{"resistance", ParamType::kReal}, {"v", ParamType::kExpression}};
    static const DeviceKindDesc description = {kParams};
    return &description;
  }
  int Node(std::string_view name) override { return nodes_.Intern(name).index + 1; }
  // Models are accepted and dropped, which leaves the time to the reader.
  ModelId AddModel(DeviceKind, std::string_view) override { return 0; }
  bool SetModelParam(ModelId, int, ParamValue&&) override { return true; }
  std::optional<InstanceId> AddInstance(ModelId, std::string_view name, std::span<const int>) override {
    return elements_.Intern(name).index;
  }
  bool SetInstanceParam(int, ParamValue&& value) override {
    // The last parameter set wins, and one without an expression replaces the earlier one too.
    expression = std::move(value.expression);
    return true;
  }

  std::shared_ptr<const BehavioralExpr> expression;

 private:
  // Separate tables, so a node and an element may have the same name.
  NameTable nodes_;
  NameTable elements_;
};

class NetlistFile {
 public:
  explicit NetlistFile(const std::string& cards, const std::string& library = {}) {
    // The deck names the library even when it is empty, so both files must be written.
    saved_ = SaveFile(folder_.PathOf("parts.lib"), library) && SaveFile(Path(), "title\n.lib parts.lib\n" + cards);
  }

  std::shared_ptr<const BehavioralExpr> Read() const {
    if (!saved_) std::abort();
    RunLog log;
    // A new builder for each read, so that names are interned afresh each time. The returned
    // pointer keeps the expression alive after the builder is gone.
    NamingBuilder builder;
    NetlistReader(Path(), {.parseOnly = true}, log).Build(builder);
    return builder.expression;
  }

 private:
  std::string Path() const { return folder_.PathOf("deck.cir"); }

  TempFolder folder_;
  bool saved_;
};

void ReadRepeatedly(benchmark::State& state, const NetlistFile& file) {
  // The files were written when the NetlistFile was built, outside the timing.
  for (auto _ : state) file.Read();
}

void MillionFlatElements(benchmark::State& state) {
  std::string cards;
  for (int k = 0; k < 1'000'000; ++k) AppendFormat(cards, "R%d n%d n%d 1k\n", k, k, k + 1);
  ReadRepeatedly(state, NetlistFile(cards));
}
BENCHMARK(MillionFlatElements)->Unit(benchmark::kMillisecond);

void MillionNestedElements(benchmark::State& state) {
  // Six levels of ten make 10^6 resistors from a deck of under a hundred lines.
  std::string cards = "X1 n0 0 level6\n";
  for (int level = 1; level <= 6; ++level) {
    AppendFormat(cards, ".subckt level%d n0 n10 r=1\n", level);
    for (int k = 0; k < 10; ++k) {
      // Each level passes on r + 1, so r is 1 in level6 and 6 in level1, where the resistors
      // become 12 Ω. The ten elements form a chain from port n0 to port n10.
      AppendFormat(cards, level == 1 ? "R%d n%d n%d {2*r}\n" : "X%d n%d n%d level%d r={r+1}\n", k, k, k + 1, level - 1);
    }
    cards += ".ends\n";
  }
  ReadRepeatedly(state, NetlistFile(cards));
}
BENCHMARK(MillionNestedElements)->Unit(benchmark::kMillisecond);

void TenThousandUnusedModels(benchmark::State& state) {
  std::string library;
  for (int k = 0; k < 10'000; ++k) {
    AppendFormat(library, ".model Part%d D(Is=2.5n Rs=.57 N=1.75\n+ Cjo=4p M=.4 tt=20n Iave=200m Vpk=75)\n", k);
  }
  // The only element is a resistor, so none of the 10,000 models is used.
  ReadRepeatedly(state, NetlistFile("R1 a 0 1", library));
}
BENCHMARK(TenThousandUnusedModels)->Unit(benchmark::kMillisecond);

void ExpressionWithDerivatives(benchmark::State& state) {
  const auto expr = NetlistFile("B1 y 0 V=1u*(exp(V(a,b)/.026)-1)+limit(V(c)*V(a,b),-1,1)/(1+V(c)**2)").Read();
  ExprEvaluator<double> evaluator(*expr, ExprDerivatives::kBySolution);
  for (auto _ : state) {
    // Moves an operand a little each time, so that no two evaluations have the same input.
    evaluator.Operand(0) += 1e-9;
    benchmark::DoNotOptimize(evaluator.Evaluate());
    evaluator.EvaluateDerivatives();
  }
}
BENCHMARK(ExpressionWithDerivatives);

}  // namespace
}  // namespace orvane
