/*
 * Turns one channel of a RIFF/WAVE file into time and value pairs. The whole file is read into
 * memory first; its chunks are then walked to find the sample format and the place of the data,
 * and after that the samples are picked out frame by frame. The layout is checked before any
 * sample is read, and the sample loop relies on those checks for its bounds. Files that cannot be
 * opened or parsed end the run, while an unsuitable channel number is replaced and logged.
 */
#include "engine/devices/sources/wave_file_source.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/common/fatal_error.h"
#include "foundation/files.h"
#include "foundation/paths.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kPcmFormatSize = 16;
constexpr uint32_t kPcmTag = 1;

// Starts at the last byte, so 01 02 gives 0x0201 = 513. The caller must keep offset + size inside
// `bytes`, and size at 4 or less for the result to fit.
uint32_t LittleEndian(std::string_view bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i > 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + i - 1]);
  return value;
}

struct WaveLayout {
  int channels = 0;
  uint32_t sampleRate = 0;
  size_t frameSize = 0;
  size_t sampleSize = 0;
  size_t dataOffset = 0;
  size_t dataSize = 0;
};

bool ReadFormat(std::string_view format, WaveLayout& layout) {
  if (format.size() < kPcmFormatSize || LittleEndian(format, 0, 2) != kPcmTag) return false;
  layout.channels = static_cast<int>(LittleEndian(format, 2, 2));
  layout.sampleRate = LittleEndian(format, 4, 4);
  layout.frameSize = LittleEndian(format, 12, 2);
  // Bits are rounded up to whole bytes: 12 bits take 2. The test below makes a frame hold a sample
  // of each channel, which keeps reads of the last frame inside the data.
  layout.sampleSize = (LittleEndian(format, 14, 2) + 7) / 8;
  return layout.channels > 0 && layout.sampleRate > 0 && layout.sampleSize > 0 &&
         layout.sampleSize <= sizeof(int32_t) && layout.frameSize >= layout.channels * layout.sampleSize;
}

// The check of the first bytes also fixes the format as the first chunk, so the layout is filled
// in before a data chunk can be met. Other chunks are stepped over by their size.
std::optional<WaveLayout> ReadLayout(std::string_view file) {
  if (file.size() < kRiffHeaderSize || !file.starts_with("RIFF") || file.substr(8, 8) != "WAVEfmt ") return {};
  WaveLayout layout;
  for (size_t chunk = kRiffHeaderSize; chunk + kChunkHeaderSize <= file.size();) {
    const size_t body = chunk + kChunkHeaderSize;
    const size_t size = LittleEndian(file, chunk + 4, 4);
    if (chunk == kRiffHeaderSize && !ReadFormat(file.substr(body, size), layout)) return {};
    if (file.substr(chunk, 4) == "data") {
      if (size > INT32_MAX) return {};
      layout.dataOffset = body;
      layout.dataSize = size;
      return layout;
    }
    chunk = body + size;
    // Not every writer pads a chunk to an even size.
    if (size % 2 != 0 && chunk < file.size() && file[chunk] == '\0') ++chunk;
  }
  return {};
}

// The name is tried as given first, then with ".wav"; a file that exists but cannot be read also
// leads on to the next try.
std::string ReadFile(const WaveFileRequest& request) {
  for (const char* extension : {"", ".wav"}) {
    const std::optional<std::string> path = ResolvePath(std::string(request.fileName) + extension, request.folder);
    if (!path || !FileExists(*path)) continue;
    if (std::optional<std::string> bytes = ReadFileBytes(*path)) {
      if (request.inputs) request.inputs->Note(*path);
      return std::move(*bytes);
    }
  }
  FatalError("%s: Could not open wavefile: %s\n", FormatInstanceName(request.sourceName), request.fileName);
}

// Of 2 channels, a request for 5 gives the last, 1. A negative one goes by its magnitude and
// wraps: −4 gives 4 % 2 = 0. `channels` must not be 0, which ReadFormat sees to.
size_t ChooseChannel(const WaveFileRequest& request, int channels, RunLog& log) {
  if (request.channel >= channels) {
    log.Printf("Wave file %s: channel %d requested, max is %d\n", request.fileName, request.channel, channels - 1);
    return channels - 1;
  }
  const long channel = std::labs(request.channel);
  if (channel >= channels) {
    log.Printf(
        "%s: channel %d requested from wavefile %s, highest available channel number is %d,"
        " using channel %d instead.\n",
        FormatInstanceName(request.sourceName), channel, request.fileName, channels - 1, channel % channels);
  }
  return channel % channels;
}

// Samples of one byte are unsigned, and wider ones signed.
Real SampleValue(uint32_t sample, size_t size) {
  // 128 is silence and 255 gives 1, while 0 falls slightly below −1.
  if (size == 1) return (static_cast<Real>(sample) - 128) / 127;
  // Shifting the sample to the top puts its sign bit in place: 0x8000 of 2 bytes becomes −2^31,
  // and so −1.
  return static_cast<Real>(static_cast<int32_t>(sample << (32 - 8 * size))) * 0x1p-31;
}

}  // namespace

std::vector<Real> ReadWaveFileSource(const WaveFileRequest& request, RunLog& log) {
  const std::string name = FormatInstanceName(request.sourceName);
  const std::string file = ReadFile(request);
  const std::optional<WaveLayout> layout = ReadLayout(file);
  if (!layout) FatalError("%s: Bad wavefile format found in %s\n", name, request.fileName);
  if (layout->dataOffset + layout->dataSize > file.size()) {
    FatalError("%s: Trouble reading data from wavefile %s", name, request.fileName);
  }

  const size_t first = layout->dataOffset + ChooseChannel(request, layout->channels, log) * layout->sampleSize;
  // An incomplete frame at the end is dropped; data shorter than one frame gives no points.
  const size_t frames = layout->dataSize / layout->frameSize;
  std::vector<Real> points;
  points.reserve(2 * frames);
  for (size_t frame = 0; frame < frames; ++frame) {
    const uint32_t sample = LittleEndian(file, first + frame * layout->frameSize, layout->sampleSize);
    points.push_back(static_cast<Real>(frame) / layout->sampleRate);
    points.push_back(SampleValue(sample, layout->sampleSize));
  }
  return points;
}

}  // namespace orvane::ORVANE_PRECISION
