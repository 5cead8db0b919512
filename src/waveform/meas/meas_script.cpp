/*
 * Runs a script of measurement commands on a data set and writes the results to a text file.
 * ParseScript sorts the lines by command, then the Fourier lines run, and the statements follow if
 * those succeeded. The parts share one output string, which is saved once at the end, and a
 * MeasFormat that option lines change in place.
 */
#include "waveform/meas/meas_script.h"

#include <ranges>

#include "expr/keywords.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/joined_lines.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "waveform/meas/fourier.h"
#include "waveform/meas/meas_evaluator.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

struct MeasScript {
  std::vector<std::string> parameters;
  std::vector<std::string> functions;
  std::vector<std::string> fourierLines;
  std::vector<MeasStatement> statements;
  std::string complaints;
};

// A command starts with ".", "," or "..".
bool IsCommand(std::string_view line, std::string_view name) {
  // The two-character mark is tested first, as ".." also starts with ".". Otherwise the truth
  // value serves as the count, 1 or 0.
  const size_t marks = line.starts_with("..") ? 2 : line.starts_with('.') || line.starts_with(',');
  return marks > 0 && IsPrefixNoCase(name, line.substr(marks));
}

void ApplyOptions(std::string_view line, MeasFormat& format) {
  // A keyword that is missing or can't be read leaves the earlier setting in force.
  format.measdgt = ParseInt(GetKeywordValue("measdgt", line)).value_or(format.measdgt);
  format.meascplxfmt = FindComplexFormat(GetKeywordValue("meascplxfmt", line)).value_or(format.meascplxfmt);
}

MeasScript ParseScript(std::string_view text, MeasFormat& format) {
  MeasScript script;
  while (!text.empty()) {
    const std::string line = ReadJoinedLine(text);
    if (IsCommand(line, "option")) ApplyOptions(line, format);
    if (IsCommand(line, "param")) script.parameters.push_back(line);
    if (IsCommand(line, "func")) script.functions.push_back(line);
    if (IsCommand(line, "four")) script.fourierLines.push_back(ToLower(line));
    // The complex format is taken as it stands at this line, so an option line affects only the
    // statements after it. The digits are read after parsing, so their last setting holds for the
    // whole script.
    script.complaints += CollectMeasLine(line, format.meascplxfmt, script.statements);
  }
  return script;
}

// On a data set of its own, because the analysis changes which variables are needed.
Status RunFourierLines(const MeasScript& script, const std::string& rawPath, std::string& output) {
  if (script.fourierLines.empty()) return Status::Ok();
  const std::unique_ptr<CRawData> data = CRawData::Open(rawPath);
  FourierReport report = {"\n"};
  // The last line of the script is reported first. If a line fails, the text gathered so far is
  // not added to the output.
  for (const std::string& line : std::views::reverse(script.fourierLines)) {
    if (Status status = PerformFourier(line, data.get(), /*step=*/{}, /*hooks=*/{}, report); !status) return status;
  }
  output += report.text;
  return Status::Ok();
}

// A figure of an infinite quantity, or one that is no number, is listed and then named as an error.
Status RunStatements(const MeasScript& script, CRawData& data, MeasSetup setup, std::string& output) {
  std::string ignored;  // The measurements that use a malformed definition fail.
  setup.language.definitions =
      std::make_shared<ParamDefinitions>(CollectParamDefinitions(script.parameters, script.functions, ignored));
  std::string nonFinite;
  // The evaluator writes only to an empty string, so this one must be fresh for each run.
  setup.nonFiniteResult = &nonFinite;
  const Status status = EvaluateMeasStatements(script.statements, data, setup, output);
  if (!nonFinite.empty()) AppendFormat(output, "\nError: %s\n", nonFinite);
  return status;
}

}  // namespace

// There is one format for the whole process, created at the first call. Changes made through the
// reference last until the next change.
MeasFormat& LiveMeasFormat() {
  static MeasFormat format;
  return format;
}

Status ExecuteMeasScript(const std::string& scriptPath, const std::string& outputPath, CRawData& data,
                         const WaveExprOptions& language, MeasFormat& format) {
  const std::optional<DecodedText> text = ReadTextFile(scriptPath);
  if (!text) return Status::Failure(Format("Could not read input script \"%s\"", scriptPath));
  const Status unwritable = Status::Failure(Format("Could not create or write to output file \"%s\"", outputPath));
  // Writing the output would overwrite the script, so the same file for both is refused before
  // anything runs.
  if (IsSameFile(scriptPath, outputPath)) return unwritable;

  const MeasScript script = ParseScript(text->text, format);
  std::string output = Format("* %s\n%s", outputPath, script.complaints);
  Status status = RunFourierLines(script, data.Path(), output);
  if (status) status = RunStatements(script, data, {.language = language, .measdgt = format.measdgt}, output);
  // The file is written even when a command failed, so complaints and partial results reach the
  // user. A failure to write takes the place of the earlier status.
  if (!SaveTextFile(outputPath, output)) return unwritable;
  // Tested after saving, so that the file still shows why lines were turned down.
  if (script.statements.empty() && script.fourierLines.empty()) {
    return Status::Failure(Format("No valid .measure statements were found in file:\n\n   \"%s\"", scriptPath));
  }
  return status;
}

}  // namespace orvane
