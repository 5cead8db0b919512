#include <sys/stat.h>

#include <gmock/gmock.h>

#include <cstdlib>

#include "foundation/files.h"
#include "foundation/text.h"
#include "schematic/kit/kvd_files.h"
#include "schematic/kit/kvd_text_files.h"
#include "schematic/kit/private_library.h"
#include "schematic/kit/sheets.h"
#include "support/first_value.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::HasSubstr;

class DesignEnvironmentSchematics : public testing::Test {
 protected:
  ~DesignEnvironmentSchematics() override { unsetenv("KVD_ROOT"); }

  ProgramResult Run(const char* word, const char* file) {
    return RunProgram(folder_.Path(), {"zorb3", "-ini", "test.ini", word, file});
  }

  ScratchFolder folder_;
  PrivateUserLibrary library_{folder_.PathOf("data")};
};

TEST_F(DesignEnvironmentSchematics, ABinaryDividerRunsToItsRatio) {
  for (const char kind : {'x', 'v'}) {
    folder_.Write("divider.sch", kvd::DividerSchematic(kind, kind == 'v').Bytes());
    const ProgramResult result = Run("-b", "divider.sch");
    EXPECT_EQ(result.exitCode, 0) << kind << result.errors;
    EXPECT_NEAR(FirstValueOf(folder_.PathOf("divider.raw"), "V(out)"), 7.5, 1e-9) << kind;
  }
  const std::string sound = kvd::DividerSchematic().Bytes();
  for (const auto& [bytes, message] : {std::pair{sound + '\0', "Bad block size."},
                                       {sound.substr(0, 100), "Bad block size."},
                                       {"q" + sound.substr(1), "Bad magic number."}}) {
    folder_.Write("broken.sch", bytes);
    const ProgramResult result = Run("-b", "broken.sch");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.errors, HasSubstr(message));
    EXPECT_FALSE(FileExists(folder_.PathOf("broken.net")));
  }
}

TEST_F(DesignEnvironmentSchematics, ATextDividerIsNetlistedWithTheSymbolsOfItsLibrary) {
  folder_.Write("parts.slb", kvd::kPartsLibrary);
  folder_.Write("divider.sch", kvd::kDividerText);
  const ProgramResult result = Run("-netlist", "divider.sch");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_THAT(folder_.Read("divider.net"), HasSubstr("\nV1 N001 0 10\nR1 N001 out 1k\nR2 out 0 3k\n"));
}

// The design environment's converter, played by a script that records how it was called and leaves the text form.
TEST_F(DesignEnvironmentSchematics, TheConverterTurnsACopyIntoText) {
  folder_.Write("converted.asc", kDivider);
  const std::string converter = folder_.Write(
      "kvd/RILOUT.EXE", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$PWD\" > '" + folder_.PathOf("called") +
                            "'\ntest -f \"$1\" && test -n \"$CONVERT\" && cp '" + folder_.PathOf("converted.asc") +
                            "' KVD_TMP.ASC\nexit 0\n");
  chmod(converter.c_str(), 0700);
  setenv("KVD_ROOT", folder_.PathOf("kvd").c_str(), 1);
  folder_.Write("divider.sch", "a binary schematic that only the converter reads");

  // The copy lies in a folder whose name has a blank, and reaches the converter as one word.
  const std::string temporary = folder_.PathOf("temp with blank");
  MakeFolders(temporary);
  const char* systemTemporary = std::getenv("TMPDIR");
  const std::optional<std::string> previous =
      systemTemporary ? std::optional<std::string>(systemTemporary) : std::nullopt;
  setenv("TMPDIR", temporary.c_str(), 1);
  setenv("CONVERT", "1", 1);
  const ProgramResult result = Run("-b", "divider.sch");
  unsetenv("CONVERT");
  previous ? setenv("TMPDIR", previous->c_str(), 1) : unsetenv("TMPDIR");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_NEAR(FirstValueOf(folder_.PathOf("divider.raw"), "V(out)"), 7.5, 1e-9);
  const std::string record = folder_.Read("called");
  const std::vector<std::string_view> called = SplitLines(record);
  ASSERT_EQ(called.size(), 3u);
  EXPECT_EQ(called[0], "1");
  EXPECT_TRUE(called[1].starts_with(temporary) && called[1].ends_with("/KVD_TMP.SCH")) << called[1];
  EXPECT_EQ(called[2], called[1].substr(0, called[1].size() - 12));
  EXPECT_FALSE(DirectoryExists(std::string(called[2])));  // The copies are gone.

  // A converter that leaves nothing is reported with the schematic that was asked for.
  const ProgramResult failed = Run("-b", "divider.sch");
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_THAT(failed.errors, HasSubstr("Trouble reading " + folder_.PathOf("divider.sch")));
}

}  // namespace
}  // namespace orvane
