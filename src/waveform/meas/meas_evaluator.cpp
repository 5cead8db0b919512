/*
 * Measures every statement on each step of a data set and appends the formatted results to a
 * report. Control runs from EvaluateMeasStatements, which rejects duplicate names and loads the
 * traces, to MeasureStep, which repeats its passes over the statements until one brings nothing
 * new. A StepMeasurer then does a single measurement, over the point range and with the parameter
 * table of its step. An empty optional stands for a failed measurement all the way to the report,
 * where it costs only its own statement and step.
 */
#include "waveform/meas/meas_evaluator.h"

#include <cmath>
#include <set>

#include "foundation/format.h"
#include "foundation/text.h"
#include "waveform/expr/wave_operations.h"
#include "waveform/meas/meas_condition.h"
#include "waveform/meas/meas_interval.h"
#include "waveform/meas/meas_report.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

// A stepped operating point or transfer function, and a stepped AC or noise analysis of one frequency, store one point
// for each step, over the stepped quantity.
bool HasAPointForEachStep(const CRawData& data) {
  // The test for data without variables has to come first, since the name of the first variable is
  // read below.
  if (!data.Flags().stepped || data.VariableCount() == 0) return false;
  const AnalysisKindOfData kind = data.Header().Analysis();
  if (kind == AnalysisKindOfData::kOp || kind == AnalysisKindOfData::kTf) return true;
  // Over frequency, a step holds a whole sweep and not one point, so AC and noise data count here
  // only when their abscissa is something else.
  const bool overFrequency = EqualsNoCase(data.Variables()[0].name, "frequency");
  return (kind == AnalysisKindOfData::kAc || kind == AnalysisKindOfData::kNoise) && !overFrequency;
}

// Step numbers from this count are valid for MeasuredRange, because both ask HasAPointForEachStep
// first.
std::size_t CountMeasuredSteps(CRawData& data) {
  return HasAPointForEachStep(data) ? data.PointCount() : data.CountSteps();
}

// Points that repeat the first abscissa of a later step still belong to its start.
PointRange MeasuredRange(const CRawData& data, std::size_t step) {
  // The step number is itself the point index here, and a range with equal ends holds that one
  // point.
  if (HasAPointForEachStep(data)) return {step, step};
  PointRange range = data.StepRange(step);
  // A later step with the abscissas 0, 0, 1, 2 at points 10 to 13 is measured from point 11. The
  // bound on range.first leaves at least two points, even if all abscissas are equal.
  while (step > 0 && range.first + 1 < range.last && data.AbscissaAt(range.first) == data.AbscissaAt(range.first + 1)) {
    ++range.first;
  }
  return range;
}

// A nested DC sweep gives several steps of data for each step of the run. A stepped operating point gives one for the
// whole run, and a PARAM is taken at its last point.
std::size_t TableOfStep(std::size_t step, std::size_t stepCount, std::size_t tableCount) {
  // The table count must not be zero: it is subtracted from here and divided by below. The caller
  // looks up a table only when there are some.
  if (stepCount <= 1) return tableCount - 1;
  // With 6 steps of data and 3 tables, each table serves 6 / 3 = 2 steps, so step 5 takes table 2.
  if (stepCount % tableCount == 0) return step / (stepCount / tableCount);
  // Counts that don't divide pair up by number, and steps beyond the last table take the first:
  // with 5 steps and 3 tables, steps 3 and 4 use table 0.
  return step < tableCount ? step : 0;
}

// Measures one statement at a time on one step. It holds references, so the data and the options
// must outlive it.
struct StepMeasurer {
  CRawData& data;
  PointRange range;
  const WaveExprOptions& options;

  std::optional<MeasResult> Measure(const MeasStatement& statement) const {
    return statement.IsPointMeasurement() ? MeasureAtPoint(statement) : MeasureOverInterval(statement);
  }

  // Finds the place first and then evaluates the expression there. Either part can fail, and both
  // failures give an empty result.
  std::optional<MeasResult> MeasureAtPoint(const MeasStatement& statement) const {
    const auto found = FindMeasConditionPoint(statement.point, data, range, options);
    if (!found) return std::nullopt;
    const SamplePlace& place = found->place;
    // Without a function the place itself is what was asked for, so its abscissa is the value as
    // well as both ends.
    if (statement.functions.empty()) return MeasResult{place.x, place.x, place.x, found->unbounded};
    const auto expression = MeasExpr::Compile(MeasuredExpression(statement.functions[0]), data, options);
    if (!expression) return std::nullopt;
    // A step of one point has its value there, whatever the place asked for.
    const SamplePlace at = range.Count() == 1 ? SamplePlace{range.first, data.AbscissaAt(range.first)} : place;
    const MeasResult result = {expression->Value(at), place.x, place.x, found->unbounded};
    // TableFailed tells of evaluations already made, so it must be asked after the value has been
    // taken.
    return expression->TableFailed() ? std::nullopt : std::optional(result);
  }

  // The interval runs from the trigger to the target, and an end without a condition falls back to
  // that end of the step. An end whose condition is given but not met fails the measurement.
  std::optional<MeasResult> MeasureOverInterval(const MeasStatement& statement) const {
    const auto find = [&](const MeasCondition& condition, SamplePlace otherwise) {
      return condition.kind == MeasCondition::kNone ? ConditionPlace{otherwise}
                                                    : FindMeasConditionPoint(condition, data, range, options);
    };
    const auto from = find(statement.trigger, FirstPlace(data, range));
    const auto to = find(statement.target, LastPlace(data, range));
    if (!from || !to) return std::nullopt;
    // An unbounded crossing makes the interval itself meaningless, so it is named before an
    // unbounded value of the function.
    const auto unbounded = from->unbounded ? from->unbounded : to->unbounded;
    const double start = from->place.x;
    const double end = to->place.x;
    // The difference keeps its sign: a trigger at 3 and a target at 1 give -2.
    if (statement.functions.empty()) return MeasResult{end - start, start, end, unbounded};
    const MeasFunction& function = statement.functions[0];
    const auto expression = MeasExpr::Compile(function.expression, data, options);
    if (!expression) return std::nullopt;
    const IntervalMeasure measure = EvaluateMeasFunction(function.kind, *expression, data, from->place, to->place);
    const MeasResult result = {measure.value, start, end, unbounded ? unbounded : measure.unbounded};
    return expression->TableFailed() ? std::nullopt : std::optional(result);
  }
};

// A statement that names a later result succeeds in a later pass.
std::vector<std::optional<MeasResult>> MeasureStep(std::span<const MeasStatement> statements, CRawData& data,
                                                   std::size_t step, const MeasSetup& setup) {
  std::vector<NamedResult> named;
  // Every name is entered before the first measurement, also those of statements that don't apply
  // to this analysis.
  for (const MeasStatement& statement : statements) named.push_back({statement.name});
  WaveExprOptions options = setup.language;
  options.results = named;
  if (!setup.tables.empty())
    options.definitions = setup.tables[TableOfStep(step, CountMeasuredSteps(data), setup.tables.size())];

  const StepMeasurer measurer = {data, MeasuredRange(data, step), options};
  std::vector<std::optional<MeasResult>> results(statements.size());
  // Each pass but the last adds at least one result, so n statements need at most n + 1 passes. If
  // the first of two statements uses the second, pass 1 yields the second, pass 2 the first, and
  // pass 3 ends the loop.
  for (bool progressed = true; progressed;) {
    progressed = false;
    for (std::size_t k = 0; k < statements.size(); ++k) {
      // A finished result is not measured again, while a failed one is retried in each pass.
      if (results[k] || !statements[k].AppliesTo(data.Header().Analysis())) continue;
      if (setup.poll) setup.poll();
      results[k] = measurer.Measure(statements[k]);
      if (!results[k]) continue;
      named[k].value = results[k]->value;
      progressed = true;
    }
  }
  return results;
}

// Describes the first step whose result is not finite, or returns an empty string when there is
// none. Failed steps are passed over, as they have no result to describe.
std::string DescribeNonFinite(const MeasStatement& statement, std::span<const std::optional<MeasResult>> results,
                              const CRawData& data) {
  for (std::size_t step = 0; step < results.size(); ++step) {
    const std::optional<MeasResult>& result = results[step];
    if (!result) continue;
    const bool isFinite = IsBoundedWaveValue(result->value.real()) && IsBoundedWaveValue(result->value.imag());
    // A finite value is still reported when its quantity was unbounded somewhere, because a sum
    // can hide that.
    if (isFinite && !result->unbounded) continue;
    // The unbounded place decides the wording when there is one, since the value computed from it
    // may look different.
    const bool isNumber = result->unbounded ? result->unbounded->isNumber
                                            : !std::isnan(result->value.real()) && !std::isnan(result->value.imag());
    std::string text = Format("The measurement %s is %s", statement.name, isNumber ? "infinite" : "not a number");
    const std::string& abscissa = data.VariableCount() > 0 ? data.Variables()[0].name : "time";
    if (result->from == result->to) {
      AppendFormat(text, " at %s = %g", abscissa, result->from);
    } else {
      AppendFormat(text, " from %s = %g to %g", abscissa, result->from, result->to);
    }
    if (result->unbounded) {
      AppendFormat(text, ": its quantity is %s at %s = %g", isNumber ? "infinite" : "not a number", abscissa,
                   result->unbounded->x);
    }
    if (results.size() > 1) AppendFormat(text, " in step %zu", step + 1);
    return text + ".";
  }
  return "";
}

}  // namespace

// A failed measurement shows in the report and not in the status. Only a duplicate name gives a
// failure, and then the report is left as it was.
Status EvaluateMeasStatements(std::span<const MeasStatement> statements, CRawData& data, const MeasSetup& setup,
                              std::string& report) {
  std::set<std::string_view, LessNoCase> names;
  for (const MeasStatement& statement : statements) {
    if (names.insert(statement.name).second) continue;
    return Status::Failure(
        Format("Multiply defined .measure result:  %s   \n\n  Each .measure statement needs a unique result name.",
               statement.name));
  }

  const bool hasPoints = data.LoadRawTraces() && data.PointCount() > 0;
  // Without points there are no steps, so the result lists stay empty and the report states each
  // applicable statement as failed. Data with points has at least one step, even if the count says
  // zero.
  const std::size_t stepCount = hasPoints ? std::max<std::size_t>(CountMeasuredSteps(data), 1) : 0;
  std::vector<std::vector<std::optional<MeasResult>>> resultsOfStatement(statements.size());
  for (std::size_t step = 0; step < stepCount; ++step) {
    // Steps form the outer loop because statements use each other's results within a step, while
    // the report wants the steps of one statement together.
    const auto results = MeasureStep(statements, data, step, setup);
    for (std::size_t k = 0; k < statements.size(); ++k) resultsOfStatement[k].push_back(results[k]);
  }
  for (std::size_t k = 0; k < statements.size(); ++k) {
    if (!statements[k].AppliesTo(data.Header().Analysis())) continue;
    report += FormatMeasReport(statements[k], resultsOfStatement[k], data.IsComplex(), setup.measdgt);
    // Only an empty string is written to, so the first sentence found stays and the caller must
    // pass the string in empty.
    if (setup.nonFiniteResult && setup.nonFiniteResult->empty()) {
      *setup.nonFiniteResult = DescribeNonFinite(statements[k], resultsOfStatement[k], data);
    }
  }
  return Status::Ok();
}

}  // namespace orvane
