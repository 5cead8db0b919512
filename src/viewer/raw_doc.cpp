/*
 * Holds the data set behind a waveform window and passes on what a simulation run or the user does
 * to it. Files read from disk and files still being written share one reading routine, which
 * replaces the data only on success; the view is told afterwards by the callers that replace data
 * in an open window. During a run, the header has to arrive before any points, because points are
 * appended to the data set that it created.
 */
#include "viewer/raw_doc.h"

#include <numbers>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/status.h"
#include "platform/text_report.h"
#include "settings/settings.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

std::string ReportLine(const CRawData& data, std::size_t index) {
  const RawVariable& variable = data.Variables()[index];
  if (!data.IsComplex()) {
    const RawColumn values = data.Column(index);
    return Format("%s:\t %g\t %s\r\n", variable.name, values.empty() ? 0 : values[0], variable.type);
  }
  // The first variable of complex data is the abscissa, so only its real part is shown. The others
  // appear as magnitude and phase in degrees: the value 0 + 1i gives 1 and 90.
  const std::complex<double> value = data.ComplexValue(index, 0);
  const std::string text =
      index == 0 ? Format("%g", value.real())
                 : Format("mag: %10g phase: %10g° ", std::abs(value), std::arg(value) * 180 / std::numbers::pi);
  return Format("%s:\t%s\t%s\r\n", variable.name, text, variable.type == "frequency" ? "Hz" : variable.type);
}

void OfferToDeleteFftFile(const std::string& path) {
  const AskChoice choice = LiveSettings().autoDeleteFftFiles;
  if (choice == AskChoice::kNo || !FileExists(path)) return;
  if (choice == AskChoice::kYes ||
      AskUser(Format("Delete FFT file\n  \"%s\"?", path), MessageButtons::kYesNo) == Answer::kYes) {
    RemoveFile(path);
  }
}

}  // namespace

std::string FormatOnePointReport(const CRawData& data) {
  std::string report = Format("       --- %s ---\r\n\r\n", data.PlotName());
  for (std::size_t index = 0; index < data.VariableCount(); ++index) report += ReportLine(data, index);
  return report;
}

// The cast is unchecked and the pointer is dereferenced, so a view must exist before anything here
// calls this.
CRawView& CRawDoc::RawView() const { return static_cast<CRawView&>(*GetView()); }

std::string CRawDoc::LogFilePath() const { return ReplaceExtension(data_->Path(), ".log"); }

bool CRawDoc::ReadFile(const std::string& path, bool growing) {
  std::string message;
  std::shared_ptr<CRawData> data =
      CRawData::Open(path, {.maxPoints = LiveSettings().maxPoints, .growing = growing}, &message);
  if (!data) {
    // An open that fails without a message is reported only for a document with neither data nor a
    // source. Otherwise it fails silently and the former data stay.
    if (message.empty() && !data_ && !source_) message = Format("Trouble reading waveform file: %s", path);
    if (!message.empty()) ShowMessage({.text = message});
    return false;
  }
  // A single point makes no curve, so it is shown as text. The false result means that no data set
  // was taken over, not that reading failed.
  if (data->PointCount() == 1 && !growing) {
    for (RawVariable& variable : data->Variables()) variable.needed = true;
    data->LoadRawTraces();
    ShowTextReport({.title = FileNameOf(path), .text = FormatOnePointReport(*data)});
    return false;
  }
  data_ = std::move(data);
  // Emptied first, because ReadSteps keeps the longer list and would otherwise hold on to steps of
  // the previous file.
  steps_ = {};
  ReadSteps();
  NamePinCurrents();
  return true;
}

void CRawDoc::ReadSteps() {
  std::optional<StepList> logged = IsStepped() ? ReadStepLines(LogFilePath()) : std::nullopt;
  // A log with fewer steps than are already known is ignored: with 5 known, a list of 3 changes
  // nothing, while one of 5 or more replaces them.
  if (logged && logged->steps.size() >= steps_.steps.size()) steps_ = std::move(*logged);
}

void CRawDoc::NamePinCurrents() {
  auto* source = dynamic_cast<WaveformSource*>(Source());
  // Called both after reading a file and after linking to a run, since the naming needs the data
  // and the source, and either may come first.
  if (source && data_) source->NamePinCurrents(*data_);
}

bool CRawDoc::OnOpen(const std::string& path) { return ReadFile(path, live_); }

bool CRawDoc::SaveModified() {
  // Only asks the load to stop. The result is false if it is still going on after that.
  if (IsLoading()) RawView().RequestAbortLoading();
  return !IsLoading();
}

void CRawDoc::OnClose() {
  ReleaseStatusHint();
  SetRunStatusText("");
  if (isFftResult_) OfferToDeleteFftFile(Path());
}

void CRawDoc::LinkToRun(DocumentRef<> source, bool live, std::span<const std::string> inputs) {
  source_ = std::move(source);
  live_ = live;
  runInputs_.assign(inputs.begin(), inputs.end());
  NamePinCurrents();
}

std::optional<std::string> CRawDoc::InputAt(const std::string& path) const { return FindSameFile(path, runInputs_); }

bool CRawDoc::OnRawHeaderWritten(const std::string& rawPath) {
  if (!ReadFile(rawPath, true)) return false;
  RawView().OnDataReplaced(true);
  return true;
}

bool CRawDoc::ReopenRawFile(const std::string& rawPath) {
  // The size is tested first, so that a missing or empty file is passed over without a message.
  // The path changes only once the new data are in place.
  if (!IsNonEmptyFile(rawPath) || !ReadFile(rawPath, false)) return false;
  SetPath(rawPath);
  RawView().OnDataReplaced(false);
  return true;
}

bool CRawDoc::OnNewPoints(std::span<const std::byte> records, std::int64_t /*count*/) {
  if (!data_->AppendPoints(records)) return false;
  // This only starts a timer if none is running, so batches that arrive close together are drawn
  // at once.
  RawView().Live().OnNewPoints();
  return true;
}

void CRawDoc::OnPlotRestart(bool autorange, bool discardValues) {
  // This also resets the announced end of the time range, so SetLiveTimeRange has to be called
  // after it to have an effect.
  RawView().Live().Restart(autorange);
  // A read in progress needs its data set whole; the run's first points will end it.
  if (!discardValues || IsLoading()) return;
  data_->DiscardValues();
  RawView().OnDataReplaced(true);
}

void CRawDoc::SetLiveTimeRange(double time) { RawView().Stack().Data().announcedEnd = time; }

void CRawDoc::RefreshViews() {
  if (IsLoading()) return;
  data_->RescanFlags();
  // The step list is not emptied here, so a log that is shorter than what is known cannot shrink
  // it.
  ReadSteps();
  // Following ends before the zoom, which also drops the announced end and any pending requests
  // for wider axes.
  RawView().Live().Stop();
  RawView().ZoomToFit();
}

void CRawDoc::OnVisibleTraces() {
  if (IsLoading()) return;
  if (QWidget* frame = RawView().parentWidget(); frame->isMinimized()) frame->showNormal();
  RawView().ChooseVisibleTraces(RawView().Stack().ActivePane());
}

bool CRawDoc::ProbeTrace(const ProbeTarget& target, bool remove) {
  const std::optional<std::string> text = FindProbeTrace(*data_, target);
  if (text) RawView().Probe(*text, remove);
  return text.has_value();
}

bool CRawDoc::ProbeTraceName(const std::string& name) {
  const auto found = FindProbeTrace(*data_, {.name = name, .forceExpression = true});
  // Unlike ProbeTrace, this refuses during a load and tests that the expression can be resolved
  // before the view is touched.
  if (!found || IsLoading() || !RawView().Stack().Data().ResolveTrace(*found)) return false;
  RawView().Probe(*found, false);
  return true;
}

}  // namespace orvane
