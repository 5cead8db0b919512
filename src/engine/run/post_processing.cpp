/*
 * Evaluates Fourier and measurement cards once the raw file is complete. RecordStep is called
 * while a step's netlist is at hand and stores parameter tables and Fourier cards with their
 * source phases. Run then opens the raw file once and passes it to the Fourier analyses first and
 * the measurements second. Both write to the run's log and poll the run, so that a pause or a stop
 * also works here.
 */
#include "engine/run/post_processing.h"

#include "engine/common/fatal_error.h"
#include "foundation/text.h"
#include "waveform/meas/fourier.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

// Matches by prefix and by case, so that ".meas" also finds cards that begin with ".measure".
std::vector<std::string> CardsOf(const Netlist& netlist, std::string_view command) {
  std::vector<std::string> cards;
  for (const ControlCard& card : netlist.controlCards) {
    if (card.text.starts_with(command)) cards.push_back(card.text);
  }
  return cards;
}

// The parameters come as the values that the circuit was built with, so that a random one is not drawn again.
ParamDefinitions BuildParamTable(const Netlist& netlist, double celsius) {
  std::vector<std::string> parameters;
  std::vector<std::string> functions;
  for (const std::string& card : netlist.definitionCards) {
    // A card defines a function when "func" is its first word after dots, commas and blanks. In
    // ".func f(x)" both searches give 1; in ".param func=2" they give 7 and 1, so that it counts
    // as a parameter.
    const std::string lower = ToLower(card);
    (lower.find("func") == lower.find_first_not_of("., ") ? functions : parameters).push_back(lower);
  }
  parameters.push_back(Format(".param temp=%.17g", celsius));
  // Seventeen significant digits bring a double back from text unchanged.
  for (const auto& [name, value] : netlist.parameters) parameters.push_back(Format(".param %s=%.17g", name, value));
  std::string ignored;  // The reader has accepted these cards.
  return CollectParamDefinitions(parameters, functions, ignored);
}

}  // namespace

void PostProcessing::RecordStep(const Netlist& netlist, double celsius, const SourcePhaseLookup& sourcePhase) {
  if (!CardsOf(netlist, ".meas").empty()) {
    paramTables_.push_back(std::make_shared<ParamDefinitions>(BuildParamTable(netlist, celsius)));
  }
  FourierStep step = {CardsOf(netlist, ".four")};
  for (const std::string& card : step.cards) {
    for (const std::string& trace : FourierTraces(card)) step.sourcePhases[trace] = sourcePhase(trace);
  }
  // Steps without Fourier cards leave no record, so an index into fourierSteps_ is a step number
  // only if every step had some. RunFourierAnalyses compares the counts for this reason.
  if (!step.cards.empty()) fourierSteps_.push_back(std::move(step));
}

void PostProcessing::Run(const std::string& rawPath, const Netlist& netlist, const RunOptions& options) {
  if (fourierSteps_.empty() && paramTables_.empty()) return;
  const std::unique_ptr<CRawData> data = CRawData::Open(rawPath);
  if (!fourierSteps_.empty()) RunFourierAnalyses(data.get());
  if (!paramTables_.empty()) RunMeasurements(data.get(), netlist, options);
}

void PostProcessing::Announce(std::string status) {
  run_.ShowStatus(std::move(status));
  run_.gui.Listener().RefreshStatus();
}

void PostProcessing::RunFourierAnalyses(CRawData* data) {
  Announce("Processing .Fourier command.");
  const size_t count = fourierSteps_.size();
  // Records are matched to steps only for transient data with the same number of steps. With 3
  // records and 3 steps the loop takes 0, 1 and 2; with 3 records and 1 step it takes index 2
  // alone and passes no step number. Run calls this with at least one record, so count - 1 can't
  // wrap.
  const bool eachStep = count > 1 && data && data->IsTransient() && data->CountSteps() == count;
  for (size_t index = eachStep ? 0 : count - 1; index < count; ++index) {
    const FourierStep& step = fourierSteps_[index];
    // The lookup by at() throws for an unknown trace; RecordStep has filled the map from the
    // traces of these same cards.
    const FourierHooks hooks = {
        .onTrace = [&](const std::string& trace) { Announce("Processing .Fourier command for " + trace); },
        .poll = [&] { run_.Poll(); },
        .sourcePhase = [&](const std::string& trace) { return step.sourcePhases.at(trace); },
    };
    if (eachStep) run_.log.Printf("Step %d of %d\n", index + 1, count);
    for (const std::string& card : step.cards) {
      FourierReport report;
      const Status status = PerformFourier(card, data, eachStep ? std::optional(index) : std::nullopt, hooks, report);
      if (!status) FatalError("%s", status.Message());
      report.hasNotice ? run_.log.Notice("%s", report.text) : run_.log.Write(report.text);
    }
  }
}

void PostProcessing::RunMeasurements(CRawData* data, const Netlist& netlist, const RunOptions& options) {
  Announce("Processing .MEASURE commands.");
  const ComplexFormat format = FindComplexFormat(options.meascplxfmt).value_or(ComplexFormat::kBode);
  std::vector<MeasStatement> statements;
  for (const std::string& card : CardsOf(netlist, ".meas")) run_.log.Write(CollectMeasLine(card, format, statements));
  if (statements.empty()) return;
  // Tested after the cards are collected, so that what CollectMeasLine has to say is logged even
  // without a raw file.
  if (!data) return run_.log.Notice("Error: Trouble opening raw file for .measure statement processing\n");

  run_.log.Write("\n");
  if (netlist.backAnnotate) run_.log.Write(run_.gui.Listener().BackAnnotate(*data));
  MeasSetup setup = {
      .language = {.radianMeasure = run_.settings.radianMeasure, .accept3k4Notation = run_.settings.accept3k4Notation},
      .tables = paramTables_,
      .measdgt = options.measdgt,
      .poll = [&] { run_.Poll(); },
  };
  std::string report;
  std::string nonFinite;
  setup.nonFiniteResult = &nonFinite;
  const Status status = EvaluateMeasStatements(statements, *data, setup, report);
  // A failure here is a notice and not fatal, so that the report made so far is still written.
  if (!status) run_.log.Notice("%s\n", status.Message());
  run_.log.Write(report + "\n");
  // Comes last because FatalError ends the run, and the report should be in the log by then.
  if (!nonFinite.empty()) FatalError("%s", nonFinite);
}

}  // namespace orvane
