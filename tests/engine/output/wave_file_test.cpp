/*
 * Checks the .wave statement by running a few points with a card and comparing the bytes of the
 * resulting file, or the message of the failure. Names are relative to the bench's scratch folder.
 */
#include "engine/output/output_bench.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using testing::StartsWith;

using WaveStatement = OutputBench;

TEST_F(WaveStatement, WritesAPcmFile) {
  Run({{0, 0.5}, {1e-3, 0.5}}, {".wave \"My Sound.wav\" 16 44.1k V(OUT)"});
  // 1 ms at 44.1 kHz gives samples 0 to 44, so 45 of two bytes: 90 is 5A, and 36 more for the rest
  // of the header make 7E. The s suffix keeps the zero bytes in the string.
  std::string expected =
      "RIFF\x7E\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x44\xAC\0\0\x88\x58\1\0\2\0\x10\0"
      "data\x5A\0\0\0"s;
  for (int i = 0; i < 45; ++i) expected += "\0\x40"s;
  EXPECT_EQ(folder.Read("My Sound.wav"), expected);
}

TEST_F(WaveStatement, InterpolatesClampsAndQuantizes) {
  circuit.instances = {{"r1", {{"I", 0}}}};
  // Sampling starts at the run's first time, 5, so rate 2 reads 5, 5.5 and 6: clamped low, zero,
  // clamped high. Channels are interleaved, and 12 bits sit in the upper part of a 16-bit word.
  // With 8 and 32 bits the lowest value is one above the type's minimum.
  const std::pair<const char*, std::string> cases[] = {
      {"8 2 out", "\x01\x80\xFF"s},
      {"8 1 out I(R1)", "\x01\xFF\xFF\xFF"s},
      {"12 1 out", "\x00\x80\xF0\x7F"s},
      {"24 1 out", "\x00\x00\x80\xFF\xFF\x7F"s},
      {"32 1 out", "\x01\x00\x00\x80\xFF\xFF\xFF\x7F"s},
  };
  for (const auto& [fields, samples] : cases) {
    Run({{5, -1.2}, {6, 1.2}}, {".wave o.wav "s + fields});
    // The samples begin after the 44 bytes of header.
    EXPECT_EQ(folder.Read("o.wav").substr(44), samples) << fields;
  }
}

TEST_F(WaveStatement, RefusesBadCards) {
  circuit.instances = {{"r1", {{"I", 0}}}};
  const std::pair<const char*, const char*> cases[] = {
      {"", "Bad .wave syntax: Expected filename"},
      {"o.wav", "Bad .wave syntax: Expected number of bits"},
      {"o.wav 33 8k out", "Number of bits"},
      {"o.wav 16 0 out", "Invalid sample rate"},
      {"o.wav 16 -8k out", "Invalid sample rate"},
      {"o.wav 16 8k", "No traces listed"},
      {"o.wav 16 8k NoSuch", "Couldn't find node V(NoSuch)"},
      {"o.wav 16 8k I()", "Missing device name"},
      {"o.wav 16 8k I(Rx)", "Couldn't find device \"I(Rx)\""},
      {"o.wav 16 8k Ic(R1)", "No such device current"},
      {"no/folder.wav 16 8k out", "Trouble creating output .wav file"},
  };
  for (const auto& [fields, message] : cases) {
    EXPECT_THAT(FailureOf([&] { Run({{0, 0}}, {".wave "s + fields}); }), StartsWith(message));
  }
}

}  // namespace
}  // namespace orvane
