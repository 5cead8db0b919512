#include "engine/output/raw_file_writer.h"

#include <charconv>
#include <cstring>

#include "engine/common/fatal_error.h"
#include "engine/output/run_output.h"
#include "foundation/clock.h"
#include "foundation/encoding.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

constexpr std::string_view kPointCountLabel = "\nNo. Points: ";
constexpr int kAsciiDecimals = 15;

std::string_view PlotName(PlotKind kind, bool icCapMode) {
  switch (kind) {
    case PlotKind::kOperatingPoint: return "Operating Point";
    case PlotKind::kDcSweep: return "DC transfer characteristic";
    case PlotKind::kAc: return icCapMode ? "acan" : "AC Analysis";
    case PlotKind::kTransient: return "Transient Analysis";
    case PlotKind::kNoise: return "Noise Spectral Density - (V/Hz½ or A/Hz½)";
    case PlotKind::kTransferFunction: return "Transfer Function";
  }
  return {};
}

std::string FlagWords(const PlotRequest& request, const RecordFormat& format, bool icCapMode) {
  std::string words = format.complex ? " complex" : " real";
  if (icCapMode) return words;
  if (format.doubles) words += " double";
  if (request.direction == PlotDirection::kForward) words += " forward";
  if (request.direction == PlotDirection::kReverse) words += " reverse";
  if (request.scale == PlotScale::kLinear) words += " linear";
  if (request.scale == PlotScale::kLog) words += " log";
  if (request.options.plotwinsize == 0) words += " nocompression";
  if (request.step || request.nestedSweep) words += " stepped";
  return words;
}

std::string CommandText(const OutputSetup& setup, bool icCapMode) {
  if (icCapMode) return std::string(kIcCapMarker);
  return std::string(kRawCommandText) + (setup.extendedPrecision ? " -- Alternate Solver" : "");
}

std::string HeaderText(const OutputSetup& setup, const PlotRequest& request, std::span<const OutputVariable> columns,
                       const RecordFormat& format, bool icCapMode) {
  std::string text =
      Format("Title: %s\nDate: %s\nPlotname: %s\n", setup.title, GetDateString(), PlotName(request.kind, icCapMode));
  if (!request.noiseOutput.empty()) text += Format("Output: %s\n", request.noiseOutput);
  if (!request.noiseOutputReference.empty()) text += Format("Output Reference: %s\n", request.noiseOutputReference);
  text += Format("Flags:%s\nNo. Variables: %zu", FlagWords(request, format, icCapMode), columns.size());
  text +=
      Format("%s%s\nCommand: %s\n", kPointCountLabel, FormatPointCount(0, 0, icCapMode), CommandText(setup, icCapMode));
  if (request.options.baudrate != 0) {
    text += Format("Baudrate: %g\nEye Diagram delay: %g\n", request.options.baudrate, request.options.delay);
  }
  for (const auto& [name, annotation] : setup.backAnnotations)
    text += Format("Backannotation: %s %s\n", name, annotation);
  text += "Variables:\n";
  for (size_t i = 0; i < columns.size(); ++i) text += Format("\t%zu\t%s\t%s\n", i, columns[i].name, columns[i].type);
  return text += format.ascii ? "Values:\n" : "Binary:\n";
}

}  // namespace

RawFileWriter::RawFileWriter(const OutputSetup& setup, const PlotRequest& request,
                             std::span<const OutputVariable> columns, const RecordFormat& format, bool icCapMode)
    : file_(OutputFile::Create(setup.rawPath)), format_(format), icCapMode_(icCapMode) {
  if (!file_) FatalError("Could not open file \"%s\" for output", setup.rawPath);
  const std::string header = EncodeText(HeaderText(setup, request, columns, format, icCapMode));
  pointCountPos_ = header.find(kPointCountLabel) + kPointCountLabel.size();
  file_->Append(header);
}

void RawFileWriter::Add(std::span<const double> row) {
  if (format_.ascii) {
    AddAscii(row);
  } else {
    AddBinary(row);
  }
  ++pointCount_;
}

void RawFileWriter::AddBinary(std::span<const double> row) {
  const size_t size = format_.BinarySize();
  std::byte* const record = file_->Extend(size);
  if (size == row.size_bytes()) {
    std::memcpy(record, row.data(), size);
  } else {
    std::memcpy(record, row.data(), sizeof(double));
    for (size_t i = 1; i < row.size(); ++i) {
      const auto value = static_cast<float>(row[i]);
      std::memcpy(record + sizeof(double) + (i - 1) * sizeof value, &value, sizeof value);
    }
  }
  if (copy_) copy_->insert(copy_->end(), record, record + size);
}

void RawFileWriter::AddAscii(std::span<const double> row) {
  file_->Append(std::to_string(pointCount_) + '\t');
  for (size_t i = 0; i < row.size(); ++i) {
    const bool isRealPart = format_.complex && i % 2 == 0;
    const bool isImaginaryPart = format_.complex && !isRealPart;
    char text[32];
    char* end = text;
    if (!isImaginaryPart) *end++ = '\t';
    end = std::to_chars(end, std::end(text) - 1, row[i], std::chars_format::scientific, kAsciiDecimals).ptr;
    *end++ = isRealPart ? ',' : '\n';
    file_->Append({text, end});
  }
}

void RawFileWriter::Publish() { file_->Overwrite(pointCountPos_, FormatPointCount(pointCount_, offset_, icCapMode_)); }

void RawFileWriter::BeginStep() {
  stepStartPos_ = file_->Size();
  stepStartCount_ = pointCount_;
}

void RawFileWriter::DropRecordsOfStep() {
  // The count goes first, so that the header never promises more than the file holds.
  pointCount_ = stepStartCount_;
  Publish();
  file_->Truncate(stepStartPos_);
}

}  // namespace orvane
