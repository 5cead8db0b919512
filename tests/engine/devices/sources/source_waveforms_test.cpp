/*
 * Tests the time functions of sources directly, without running a circuit, and the reader that
 * turns wave files into time and value pairs. The fixture supplies the context the waveforms are
 * built with, collects what they log, and keeps a scratch folder for sound files. Values are
 * compared with their formulas, while FirstCorners walks a waveform from corner to corner through
 * its NextCorner. SoundFile builds file images in memory whose header fields can be spoiled one at
 * a time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/common/fatal_error.h"
#include "engine/devices/sources/wave_file_source.h"
#include "engine/devices/sources/waveforms.h"
#include "support/scratch_folder.h"

namespace orvane::normal {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pointwise;
using testing::ThrowsMessage;
using Numbers = std::vector<Real>;

class SourceWaveforms : public testing::Test {
 protected:
  PulseWave Pulse(const Numbers& numbers) { return {numbers, context_}; }
  ExpWave Exp(const Numbers& numbers) { return {numbers, context_}; }
  PwlWave Pwl(const Numbers& numbers) { return {numbers, PwlWave::Origin::kCard, context_}; }

  // The file is written with its .wav extension but asked for without it, so the reader has to add
  // the extension itself. The result alternates time and value.
  Numbers ReadSound(const std::string& bytes, int channel = 0) {
    folder_.Write("sound.wav", bytes);
    return ReadWaveFileSource({"v1", "sound", folder_.Path(), channel}, log_);
  }

  std::string logText_;
  // Members are constructed in the order of declaration: the text comes before the log that
  // appends to it, and the log before the context that takes it.
  RunLog log_{[this](std::string_view text) { logText_ += text; }};
  // The print step serves as the edge time when a pulse gives none, which is why the bare step
  // below is at half height at 0.25.
  const WaveformContext context_{.sourceName = "v1", .printStep = 0.5, .stopTime = 100, .log = log_};
  ScratchFolder folder_;
};

// Returns up to `most` corners after time zero, fewer if the waveform runs out of them.
Numbers FirstCorners(const SourceWaveform& waveform, size_t most) {
  Numbers corners;
  for (Real time = 0; corners.size() < most; corners.push_back(time)) {
    // The search starts just past the last corner, since asking at the corner itself might return
    // it again.
    time = std::visit([&](const auto& wave) { return wave.NextCorner(time + 1e-9); }, waveform);
    // Leaving by break skips the push_back in the loop header, so infinity is never stored as a
    // corner.
    if (time == kInfinity) break;
  }
  return corners;
}

TEST_F(SourceWaveforms, ValuesFollowTheirDefinitions) {
  struct Case {
    const char* what;
    SourceWaveform waveform;
    std::vector<std::pair<Real, Real>> points;
  };
  const Real e1 = std::exp(-1.0);
  const Real e3 = std::exp(-3.0);
  // In "two pulses" the second period starts at 11 and falls from 15 to 17, so at 16 it is
  // halfway, at 2; at 23 both periods are over and the source rests at 1. The sine burst holds 1 +
  // 2·sin(30°) = 2 before its delay, and returns to its offset of 1 after three cycles.
  const Case cases[] = {
      {"a bare step", Pulse({0, 1}), {{0, 0}, {0.25, 0.5}, {100, 1}}},
      {"two pulses", Pulse({1, 3, 1, 1, 2, 3, 10, 2}), {{1, 1}, {1.5, 2}, {4, 3}, {16, 2}, {19, 1}, {23, 1}}},
      {"a triangle", Pulse({0, 1, 0, 1, 1, 0, 2}), {{0.5, 0.5}, {1.5, 0.5}, {7, 1}}},
      {"a sine burst", SineWave(Numbers{1, 2, 1, 1, 0, 30, 3}), {{0, 2}, {1.5, 0}, {4, 1}}},
      {"a damped sine", SineWave(Numbers{0, 1, 0.25, 0, 1}), {{1, e1}, {3, -e3}}},
      {"exp", Exp({1, 2, 1, 1, 2, 2}), {{1, 1}, {2, 2 - e1}, {4, 1 + e1 - e3}}},
      {"exp with its delays swapped", Exp({1, 2, 2, 2, 1, 1}), {{2, e1}, {4, 1 - e1 + e3}}},
      {"sffm", SffmWave(Numbers{1, 2, 1, 0.5, 0.25}), {{1, 1 + 2 * std::sin(0.5)}}},
      {"pwl, sought both ways", Pwl({1, 0, 2, 1, 2, 3, 4, 3, 5, 0}), {{4.5, 1.5}, {1.5, 1}, {0, 0}, {3, 2.5}, {9, 0}}},
  };
  for (const Case& test : cases) {
    for (const auto& [time, value] : test.points) {
      EXPECT_NEAR(EvaluateSourceWaveform(test.waveform, time), value, 1e-12) << test.what << " at " << time;
    }
  }
}

// The run skips a sine's step limit where its least is no shorter than the step in force.
TEST(SineStepLimit, NeverFallsBelowItsLeast) {
  for (const SineWave& sine : {SineWave(Numbers{0, 1, 50}), SineWave(Numbers{0, 1, -3, 0.01, 0, 17}),
                               SineWave(Numbers{0, 1, 7, 0, 0.5})}) {
    const Real least = sine.LeastStepLimit();
    Real shortest = kInfinity;
    // 4099 samples give about 82 for each cycle of the 50 Hz sine, and as 4099 is no multiple of
    // 50 they fall on different phases from cycle to cycle.
    for (Real time = 0; time < 1; time += 1.0 / 4099) shortest = Min(shortest, sine.StepLimit(time));
    EXPECT_GE(shortest, least);
    // The upper bound keeps the least useful: a value of zero would satisfy the check above but
    // never let the run skip anything.
    EXPECT_LT(shortest, 1.3 * least);
  }
  EXPECT_EQ(SineWave(Numbers{1, 1, 0}).LeastStepLimit(), kInfinity);
}

TEST_F(SourceWaveforms, RepeatedExponentialsAddUpInBursts) {
  const ExpWave single = Exp({0, 1, 0.1, 1, 0.5, 2});
  // The last three numbers repeat the exponential every 2 s, three times in a burst, with a new
  // burst every 5 s; hence the starts 0, 2, 4, then 5, 7, 9, and so on.
  const ExpWave bursts = Exp({0, 1, 0.1, 1, 0.5, 2, 2, 3, 5});
  for (Real time = 0; time < 15; time += 0.37) {
    Real sum = 0;
    // A start still in the future adds nothing, because the single wave is zero before its delay.
    for (const Real start : {0, 2, 4, 5, 7, 9, 10, 12, 14}) sum += single.Value(time - start);
    EXPECT_NEAR(bursts.Value(time), sum, 1e-12) << time;
  }
  EXPECT_THAT(FirstCorners(bursts, 8), Pointwise(DoubleNear(1e-12), {0.1, 0.5, 2.1, 2.5, 4.1, 4.5, 5.1, 5.5}));
}

TEST_F(SourceWaveforms, CornersComeOneAfterAnother) {
  // The first period turns at 1, 2, 5 and 7, the second ten later, and 21 marks the end of the
  // last period.
  EXPECT_THAT(FirstCorners(Pulse({0, 1, 1, 1, 2, 3, 10, 2}), 20), ElementsAre(1, 2, 5, 7, 11, 12, 15, 17, 21));
  // With no time at the top, the end of the rise and the start of the fall are one corner, so each
  // period has two.
  EXPECT_THAT(FirstCorners(Pulse({0, 1, 0, 1, 1, 0, 2}), 4), Pointwise(DoubleNear(1e-12), {1, 2, 3, 4}));
  // The point (3,1) lies on the flat stretch from 2 to 4, so it is dropped and makes no corner.
  EXPECT_THAT(FirstCorners(Pwl({1, 0, 2, 1, 3, 1, 4, 1, 5, 0}), 20), ElementsAre(1, 2, 4, 5));
  EXPECT_EQ(logText_, "V1: Removing PWL point (3,1)\n");
}

TEST_F(SourceWaveforms, ImpossiblePulseTimesAreCorrectedAloud) {
  EXPECT_THAT(FirstCorners(Pulse({0, 1, -1, 0, 0, 8, 10}), 4), Pointwise(DoubleNear(1e-12), {0.2, 8.2, 8.4, 10.0}));
  EXPECT_EQ(logText_,
            "WARNING: Negative Tdelay given for v1, setting to zero\n"
            "Limiting rise time of source v1 to 0.2\nLimiting fall time of source v1 to 0.2\n");
  // A period of zero grows to rise + on + fall = 3, so 3.5 is halfway up the second rise.
  EXPECT_NEAR(Pulse({0, 1, 0, 1, 1, 1, 0}).Value(3.5), 0.5, 1e-12);
  EXPECT_THAT(logText_, HasSubstr("Increasing period to 3\n"));
}

// Takes the low bytes in memory order, which is the file's order only on a little-endian machine;
// size must not exceed 4.
std::string Bytes(uint32_t value, int size) { return std::string(reinterpret_cast<const char*>(&value), size); }

struct SoundFile {
  std::string Image() const {
    // The LIST chunk declares one byte but occupies two, because chunks are padded to an even
    // length. A reader that ignores the padding would miss the data chunk after it.
    return "RIFF" + Bytes(0, 4) + "WAVEfmt " + Bytes(formatSize, 4) + Bytes(1, 2) + Bytes(channels, 2) +
           Bytes(rate, 4) + Bytes(0, 4) + Bytes(frameSize, 2) + Bytes(bits, 2) + "LIST" + Bytes(1, 4) + Bytes('x', 2) +
           "data" + Bytes(dataSize ? dataSize : data.size(), 4) + data;
  }

  uint32_t formatSize = 16;
  uint32_t channels = 1;
  uint32_t rate = 4;
  uint32_t frameSize = 2;
  uint32_t bits = 16;
  // Two 16-bit samples, low half first: 0x4000 is 0.5 and 0xC000 is -0.5 of full scale.
  std::string data = Bytes(0xC000'4000, 4);
  // Zero means the true length of data; any other value is written as it is, so that the header
  // can lie.
  uint32_t dataSize = 0;
};

TEST_F(SourceWaveforms, ReadsSamplesOfEveryWidthFromTheChosenChannel) {
  EXPECT_THAT(ReadSound(SoundFile{}.Image()), ElementsAre(0, 0.5, 0.25, -0.5));
  // Samples of 8 bits are unsigned around 128, so 0xFF and 0x01 are the two extremes; the wider
  // ones are signed.
  EXPECT_THAT(ReadSound(SoundFile{.frameSize = 1, .bits = 8, .data = "\xFF\x01"}.Image()), ElementsAre(0, 1, 0.25, -1));
  EXPECT_THAT(ReadSound(SoundFile{.frameSize = 3, .bits = 24, .data = Bytes(0xE00000, 3)}.Image()),
              ElementsAre(0, -0.25));
  // Channels count from zero, so a stereo file ends at 1, and a request for 5 falls back to that
  // last channel with a message.
  EXPECT_THAT(ReadSound(SoundFile{.channels = 2, .frameSize = 4}.Image(), 5), ElementsAre(0, -0.5));
  EXPECT_EQ(logText_, "Wave file sound: channel 5 requested, max is 1\n");
}

TEST_F(SourceWaveforms, RefusesUnsoundFiles) {
  // Each entry spoils one property. Two channels fail because the frame keeps its 2 bytes where
  // two 16-bit samples need 4, and the last entry claims far more data than the file holds.
  const SoundFile unsound[] = {
      {.formatSize = 14},           {.channels = 0},          {.channels = 2}, {.rate = 0}, {.frameSize = 0},
      {.frameSize = 8, .bits = 64}, {.dataSize = 0xFFFF'FFFF}};
  for (const SoundFile& file : unsound) {
    EXPECT_THAT([&] { ReadSound(file.Image()); },
                ThrowsMessage<SimulationError>(HasSubstr("Bad wavefile format found in")));
  }
  const std::string whole = SoundFile{}.Image();
  // Cutting the file at every possible length, from empty to one byte short, must end in the error
  // and never in a partial result.
  for (size_t size = 0; size < whole.size(); ++size) EXPECT_THROW(ReadSound(whole.substr(0, size)), SimulationError);
}

}  // namespace
}  // namespace orvane::normal
