// The cards of the analyses and sweeps.
#include <cmath>

#include "engine/netlist/cards/command_cards.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Without a scale word it returns nothing and leaves the word for the caller, so it can be tried
// both before and after a sweep's target.
std::optional<SweepScale> ReadScale(CardReader& reader) {
  if (reader.Accept("lin")) return SweepScale::kLinear;
  if (reader.Accept("oct")) return SweepScale::kOctave;
  if (reader.Accept("dec")) return SweepScale::kDecade;
  if (reader.Accept("list")) return SweepScale::kList;
  return std::nullopt;
}

std::vector<double> ReadList(CardReader& reader) {
  std::vector<double> values;
  while (reader.AtValue()) values.push_back(reader.ReadValue("value"));
  if (values.empty()) FatalError("Missing values after \"list\"");
  return values;
}

// Decides by looking ahead what the next words name, and consumes them only once the kind is
// known. The order of the tests matters: "temp" means the temperature even after "param".
SweepTarget ReadSweepTarget(CardReader& reader, bool allowsModels) {
  using enum SweepTarget::Kind;
  const bool isParameter = reader.Accept("param");
  if (reader.Accept("temp")) return {kTemperature, "temp"};
  if (reader.AtNumber()) FatalError("Missing name of what to sweep before \"%s\"", reader.Peek());
  if (isParameter) return {kParameter, std::string(reader.Require("parameter name"))};

  // "npn 2n2222(vaf)", with or without the type.
  FieldCursor ahead = reader;
  // An empty word passes no test, so the end of the card is no special case below.
  const auto startsWith = [](std::string_view word, auto test) { return !word.empty() && test(ToLower(word.front())); };
  const bool namesSource = startsWith(reader.Peek(), [](char c) { return c == 'v' || c == 'i'; });
  // Steps over a model type: in "npn 2n2222(vaf)" no bracket follows "npn", so `ahead` moves to
  // "2n2222"; in "2n2222(vaf)" it stays.
  if (ahead.CharAfterField() != '(') ahead.Next();
  // In "v1 list (1 2)" the bracket after "list" opens values, not a model parameter.
  if (ahead.Peek() != "list" && ahead.CharAfterField() == '(') {
    if (allowsModels) {
      // Moves the reader itself to where `ahead` stands, past the type if there was one, so that
      // the model's name is read next.
      reader.Advance(reader.Rest().size() - ahead.Rest().size());
      return {kModelParameter, std::string(reader.Next()), std::string(reader.Require("model parameter"))};
    }
    // Only sources sweep here. After a source's name, "f(x)" is the starting value.
    FieldCursor parameter = ahead;
    parameter.Next();
    // A number after the bracket can't be a parameter name, so such a card goes on to be read as a
    // source.
    if (!namesSource && startsWith(parameter.Peek(), IsNameStartChar)) {
      FatalError("A .dc sweep can't change the model parameter %s(%s): .step can", ahead.Peek(), parameter.Peek());
    }
  }
  return {kSource, reader.ReadElementReference("source to sweep")};
}

// The scale word is required here, unlike in ReadSweep. For the scales other than a list, `step`
// holds the number of points, not a distance.
SweepRange ReadFrequencies(CardReader& reader) {
  const std::optional<SweepScale> scale = ReadScale(reader);
  if (!scale && reader.AtEnd()) FatalError("Missing lin, oct, dec or list");
  if (!scale) FatalError("Expected lin, oct, dec or list, not \"%s\"", reader.Peek());
  SweepRange range = {*scale};
  if (scale == SweepScale::kList) {
    range.list = ReadList(reader);
  } else {
    range.step = reader.ReadValue("number of points");
    range.start = reader.ReadValue("start frequency");
    range.stop = reader.ReadValue("stop frequency");
    if (range.step <= 0) FatalError("Number of points must be positive.");
    // Octaves and decades multiply from the start and could never leave zero; a linear sweep may
    // start there.
    if (range.start <= 0 && scale != SweepScale::kLinear) FatalError("Start frequency must be positive.");
    if (range.stop < range.start) FatalError("The stop frequency lies below the start frequency.");
  }
  // Goes through the finished sweep because the checks above don't cover a list, nor a linear
  // sweep with a start below zero.
  for (const double frequency : SweepFrequencies(range)) {
    if (frequency < 0) FatalError("A frequency can't be negative.");
  }
  return range;
}

// Reads at least one sweep, so an empty card fails in ReadSweep, and at most three; text after the
// third is left unread.
DcJob ReadDcJob(CardReader& reader) {
  constexpr size_t kMostSweeps = 3;
  DcJob job;
  do {
    job.sweeps.push_back(ReadSweep(reader, false));
  } while (!reader.AtEnd() && job.sweeps.size() < kMostSweeps);
  return job;
}

NoiseJob ReadNoiseJob(CardReader& reader) {
  // The order in the braces is the order on the card: a braced list is evaluated from left to
  // right, and each call moves the reader on.
  NoiseJob job = {ReadOutputProbe(reader), reader.ReadElementReference("input source"), ReadFrequencies(reader)};
  if (job.output.isCurrent) FatalError("The output of a noise analysis must be a voltage.");
  // Textbooks add an interval for a printed summary.
  if (reader.AtNumber()) reader.Next();
  return job;
}

// The keywords may stand before, between or after the times. They are tried first, so a circuit
// parameter with the name of a keyword is not taken as a time.
TransientJob ReadTransientJob(CardReader& reader) {
  TransientJob job;
  std::vector<double> times;
  for (bool read = true; read;) {
    if (reader.Accept("uic") || reader.Accept("skipbp")) {
      job.uic = true;
    } else if (reader.Accept("startup")) {
      job.startup = true;
    } else if (reader.Accept("steady")) {
      job.steady = true;
    } else if (reader.Accept("step")) {
      job.stepLoad = true;
    } else if (reader.Accept("nodiscard")) {
      job.noDiscard = true;
    } else if ((read = times.size() < 4 && reader.AtValue())) {
      times.push_back(reader.ReadValue("time"));
    }
  }
  reader.ExpectEnd();
  if (times.empty()) FatalError("Missing stop time.");
  // A single time is the stop time: "5m" becomes a print step of 0 and a stop of 5m.
  if (times.size() == 1) times.insert(times.begin(), 0);
  // Times that were left out become 0, so the start defaults to 0 and the maximum step to 0.
  times.resize(4);
  job.printStep = times[0];
  job.stop = times[1];
  job.start = times[2];
  job.maxStep = times[3];
  if (job.stop <= 0) FatalError("Stop time must be positive.");
  if (job.start < 0) FatalError("Start time cannot be negative.");
  if (job.start >= job.stop) FatalError("Start time cannot be later than the Stop time.");
  if (job.printStep < 0 || job.maxStep < 0) FatalError("A time step can't be negative.");
  return job;
}

}  // namespace

// The scale may stand on either side of the target. If both are given the later one counts, and
// with neither the sweep is linear.
SweptQuantity ReadSweep(CardReader& reader, bool allowsModels) {
  const std::optional<SweepScale> scaleBefore = ReadScale(reader);
  SweptQuantity sweep = {ReadSweepTarget(reader, allowsModels)};
  SweepRange& range = sweep.range;
  range.scale = ReadScale(reader).value_or(scaleBefore.value_or(SweepScale::kLinear));
  if (range.scale == SweepScale::kList) {
    range.list = ReadList(reader);
    return sweep;
  }
  range.start = reader.ReadValue("starting value");
  range.stop = reader.ReadValue("ending value");
  // A sweep over a single point may leave out its step, but one that is written must still be
  // consumed, or a following sweep would start at it.
  if (range.start != range.stop || reader.AtValue()) range.step = reader.ReadValue("step of the sweep");
  // The sign on the card is ignored: from 5 to 0 with a step of 1, the step becomes -1.
  if (range.scale == SweepScale::kLinear) range.step = std::copysign(range.step, range.stop - range.start);
  CheckSweepRange(range);
  return sweep;
}

OutputProbe ReadOutputProbe(CardReader& reader) {
  const std::string_view word = reader.Require("output");
  if ((word != "v" && word != "i") || !reader.Skip('(')) FatalError("Expected V(node) or I(element), not \"%s\"", word);
  OutputProbe probe = {.isCurrent = word == "i"};
  // Taken before the name is read, since reading it moves the reader past the field.
  probe.writtenName = reader.Original(reader.Peek());
  probe.name = probe.isCurrent ? reader.ReadElementReference("element name") : reader.ReadNodeName();
  // A second node, as in v(a,b), is the reference; a current has none.
  if (!probe.isCurrent && reader.NextChar() != ')') {
    probe.writtenReference = reader.Original(reader.Peek());
    probe.reference = reader.ReadNodeName();
  }
  if (!reader.Skip(')')) FatalError("Unbalanced brackets after \"%s\"", probe.WrittenName());
  return probe;
}

// The output is optional and is recognized by the bracket after its first word. "rin" and "rout"
// may come in either order, a repeated one replaces the earlier value, and the first other word
// ends the reading.
NetworkJob ReadNetworkJob(CardReader& reader) {
  NetworkJob job;
  if (reader.CharAfterField() == '(') job.output = ReadOutputProbe(reader);
  job.source = reader.ReadElementReference("input source");
  while (true) {
    if (reader.Accept("rin")) {
      job.rin = reader.ReadValue("value of Rin");
    } else if (reader.Accept("rout")) {
      job.rout = reader.ReadValue("value of Rout");
    } else {
      return job;
    }
  }
}

// Returns nothing for a command that is no analysis, so the caller can try it elsewhere. An ".op"
// card has no settings to read and leaves them at their default.
std::optional<AnalysisJob> ReadAnalysis(CardReader& reader, std::string_view command) {
  AnalysisJob job;
  if (command == ".dc") {
    job.settings = ReadDcJob(reader);
  } else if (command == ".ac") {
    job.settings = AcJob{ReadFrequencies(reader)};
  } else if (command == ".noise") {
    job.settings = ReadNoiseJob(reader);
  } else if (command == ".tf") {
    job.settings = TransferFunctionJob{ReadOutputProbe(reader), reader.ReadElementReference("input source")};
  } else if (command == ".tran") {
    job.settings = ReadTransientJob(reader);
  } else if (command != ".op") {
    return std::nullopt;
  }
  job.cardText = reader.Card().text;
  return job;
}

}  // namespace orvane
