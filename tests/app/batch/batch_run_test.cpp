// Runs the real program as a script would.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "support/full_disk.h"
#include "support/interrupted_writes.h"
#include "support/run_program.h"
#include "support/sample_raw.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::Not;

// Each test gets a new fixture, and with it a new folder that holds the small RC deck bob.cir. The
// deck has a transient analysis, so a run leaves bob.raw, bob.op.raw and bob.log.
class BatchRun : public testing::Test {
 protected:
  BatchRun() { folder.Write("bob.cir", "RC\nV1 in 0 SINE(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 10m\n"); }

  // Runs the program inside the folder, so relative names in the words and the settings refer to
  // it. The settings file is always named, which keeps the user's own settings out of the tests.
  // Words are split at blanks, so an argument that contains one needs RunProgram itself.
  ProgramResult Zorb3(std::string_view words) const {
    std::vector<std::string> command = {"zorb3", "-ini", "settings.ini"};
    for (const std::string_view word : SplitWords(words)) command.emplace_back(word);
    return RunProgram(folder.Path(), command);
  }

  ScratchFolder folder;
};

TEST_F(BatchRun, WritesTheRawFileAndTheLogAsTheWordsAndSettingsAsk) {
  const ProgramResult result = Zorb3("bob.cir -b -ascii");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_THAT(folder.Read("bob.raw"), HasSubstr("\nValues:\n"));
  const std::string log = folder.Read("bob.log");
  EXPECT_THAT(log, HasSubstr("Circuit: RC"));
  // The unknowns are the voltages of in and out and the current through V1.
  EXPECT_THAT(log, HasSubstr("\nunknowns = 3\nfillins = 0\n"));  // From the solver as it stops.
  // There was no such file before: the run has written its defaults.
  EXPECT_THAT(folder.Read("settings.ini"), HasSubstr("Solver=0"));

  // Replaces what the first run saved. The alternate solver shows in the raw file's header, and
  // the file lands in the folder that the settings name.
  folder.Write("settings.ini", "[Options]\nSolver=1\nUseRawTempDir=true\nRawTempDir=runs\n");
  EXPECT_EQ(Zorb3("-b bob.cir").exitCode, 0);
  EXPECT_THAT(folder.Read("runs/bob.raw"), HasSubstr("-- Alternate Solver\n"));

  // Converts the file of the run before in place, so this step depends on that one.
  EXPECT_EQ(Zorb3("-FastAccess runs/bob.raw").exitCode, 0);
  EXPECT_THAT(folder.Read("runs/bob.raw"), HasSubstr(" fastaccess"));
}

TEST_F(BatchRun, ParseOnlyWritesTheExpandedNetlist) {
  EXPECT_EQ(Zorb3("-b bob.cir -ParseOnly flat.txt").exitCode, 0);
  EXPECT_THAT(folder.Read("flat.txt"), HasSubstr("\nR1 in out 1k\n"));
  // Parsing alone must not simulate, so there is no raw file.
  EXPECT_FALSE(FileExists(folder.PathOf("bob.raw")));
}

// Each row pairs the words of a command with a part of the message it must give. The decks fail at
// different stages: opening the file, finding a subcircuit, setting up a device, choosing the
// output names, writing, and converting.
TEST_F(BatchRun, FailuresGiveAMessageAndExitCodeOne) {
  folder.Write("bad.cir", "Bad\nX1 a 0 nosuch\n.op\n");
  // The log is named after the deck with the extension .log, which for this deck is the deck
  // itself.
  folder.Write("deck.log", "Deck\nR1 a 0 1\n.op\n");
  folder.Write("short.cir", "Short\nM1 d d 0 0 n l=1u\n.model n nmos level=5 dl=1\n.op\n");
  const std::pair<const char*, const char*> cases[] = {
      {"-b missing.cir", "Could not open input deck for reading: missing.cir"},
      {"-b", "Could not open input deck for reading"},
      {"-b bad.cir", "nosuch"},
      {"-b short.cir", "MOSFET M1, model n: Effective channel length <= 0"},
      {"-b deck.log", "would overwrite"},
      {"-b bob.cir -ParseOnly no/such/folder", "no/such/folder"},
      {"-FastAccess missing.raw", "Trouble reading file \"missing.raw\""},
      {"-FastAccess bob.cir", "Trouble converting file"},
  };
  for (const auto& [words, message] : cases) {
    const ProgramResult result = Zorb3(words);
    EXPECT_EQ(result.exitCode, 1) << words;
    EXPECT_THAT(result.errors, HasSubstr(message));
  }
  // Even a run without a deck leaves its message in a log, named after the deck that it did not
  // find.
  EXPECT_THAT(folder.Read("missing.log"), HasSubstr("Could not open input deck"));

  // Comes after the table, whose runs need room for their logs. The text form of the values makes
  // the raw file large enough to run into the limit.
  const FullDisk full(10000);
  const ProgramResult result = Zorb3("-b bob.cir -ascii");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.errors, HasSubstr("Trouble writing"));
}

// A slip of the keyboard that names another file for the settings leaves that file alone, and does nothing else.
TEST_F(BatchRun, ASettingsFileThatHoldsNoSettingsIsRefusedAndLeftAsItWas) {
  folder.Write("sheet.asc", "Version 4\nSHEET 1 880 680\nFLAG 32 144 0\nTEXT 0 200 Left 2 !.op\n");
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The section name behind it must not make the file pass for settings.
  folder.Write("data.bin", std::string("\x1f\x8b\x08\0[Options]\nSolver=1\n", 20));
  // The first name of each row is the file wrongly given after -ini. In the last row the deck is a
  // good one, so nothing but the settings can stop the run.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"bob.cir", {"zorb3", "-b", "-ini", "bob.cir"}},
      {"sheet.asc", {"zorb3", "-ini", "sheet.asc", "-netlist", "sheet.asc"}},
      {"data.bin", {"zorb3", "-ini", "data.bin", "-b", "bob.cir"}},
  };
  for (const auto& [named, command] : cases) {
    // Read before the run, as the comparison has to show that not a byte has changed.
    const std::string before = folder.Read(named);
    const ProgramResult result = RunProgram(folder.Path(), command);
    EXPECT_EQ(result.exitCode, 1) << named;
    EXPECT_THAT(result.errors, HasSubstr("is not a settings file")) << named;
    EXPECT_EQ(folder.Read(named), before) << named;
  }
  // Neither the netlist nor the simulation that the commands ask for may have been started.
  EXPECT_FALSE(FileExists(folder.PathOf("sheet.net")));
  EXPECT_FALSE(FileExists(folder.PathOf("bob.raw")));

  // An empty file, or one of sections, keys and comments, is a settings file.
  for (const char* settings : {"", "; kept by hand\n\n[Options]\nSolver=1\n# another comment\n"}) {
    folder.Write("settings.ini", settings);
    const ProgramResult result = Zorb3("-b bob.cir");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // Holds for the empty file as well, since the run saves its settings there.
    EXPECT_THAT(folder.Read("settings.ini"), HasSubstr("[Options]\n"));
  }
  // The second round's comment survives the saving.
  EXPECT_THAT(folder.Read("settings.ini"), HasSubstr("; kept by hand\n"));
}

// Whatever the path that leads to it, no file that a run reads is replaced by one of its results: the run stops
// before it writes any.
TEST_F(BatchRun, NoOutputOfARunIsWrittenOverAFileThatItReads) {
  // A valid piece of a netlist, so that a run which missed the clash would go through and fail the
  // checks below.
  const std::string parts = "* more parts\nR2 in 0 2k\n";
  // The first gap takes the included file, the second the analysis, which decides what results
  // there are.
  const std::string deck = "RC\nV1 in 0 PWL file=wave.txt\nR1 in 0 1k\n.include %s\n%s\n";
  const auto link = [&](const char* name, const char* target) {
    std::filesystem::create_symlink(target, folder.PathOf(name));
  };
  // The first three rows include a file that has the name of a result: the log, the operating
  // point, and the raw file of a stepped run's log. The others reach the included file by an
  // argument, a symbolic link, a .wave line, a path with dots, or a hard link.
  const struct {
    const char* included;
    const char* analysis;
    const char* words;
    const char* output;  // That leads to the included file, when it is not that file's own name.
  } cases[] = {
      {"deck.log", ".op", "-b deck.cir", nullptr},
      {"deck.op.raw", ".tran 1m", "-b deck.cir", nullptr},
      {"deck.log.raw", ".step param x 1 2 1\n.op", "-b deck.cir", nullptr},
      {"inc.txt", ".op", "-b deck.cir -ParseOnly inc.txt", nullptr},
      {"inc.txt", ".op", "-b deck.cir", "deck.raw"},
      {"inc.txt", ".tran 1m", "-b deck.cir", "deck.op.raw"},
      {"inc.txt", ".op", "-b deck.cir", "deck.log"},
      {"inc.txt", ".tran 1m\n.wave inc.txt 16 10k V(in)", "-b deck.cir", nullptr},
      {"inc.txt", ".op", "-b deck.cir -ParseOnly ./sub/../inc.txt", nullptr},
      {"sub/inc.txt", ".op", "-b deck.cir -ParseOnly sub/hard.txt", nullptr},
  };
  // Creates the folder sub, without which the path ./sub/../inc.txt would lead nowhere.
  folder.Write("sub/x", "");
  for (const auto& [included, analysis, words, output] : cases) {
    for (const char* leftOver : {"deck.raw", "deck.op.raw", "deck.log", "deck.log.raw", "sub/hard.txt"}) {
      // Links of an earlier row have to go first: creating a link fails where a name exists, and
      // writing through one would change its target. Removing a name that does not exist is no
      // error.
      std::filesystem::remove(folder.PathOf(leftOver));
    }
    folder.Write(included, parts);
    folder.Write("wave.txt", "0 0\n1m 1\n");
    folder.Write("deck.cir", Format(deck, included, analysis));
    // The target is relative, so it is looked up from the folder of the link.
    if (output) link(output, included);
    if (std::string(words).ends_with("hard.txt")) {
      // A hard link has no target to follow and its path differs, so the two names can be matched
      // only by the identity of the file. It needs the included file to exist already.
      std::filesystem::create_hard_link(folder.PathOf(included), folder.PathOf("sub/hard.txt"));
    }
    const ProgramResult result = Zorb3(words);
    EXPECT_EQ(result.exitCode, 1) << included << " " << words;
    EXPECT_THAT(result.errors, HasSubstr("would overwrite its input")) << included << " " << words;
    // The message has to name the input, not the output that leads to it.
    EXPECT_THAT(result.errors, HasSubstr(FileNameOf(included))) << words;
    EXPECT_EQ(folder.Read(included), parts) << included << " " << words;
  }

  // A file that a source reads its points from counts too.
  for (const char* leftOver : {"deck.raw", "deck.op.raw", "deck.log"}) std::filesystem::remove(folder.PathOf(leftOver));
  // This deck includes nothing, which leaves the points of V1 as the one file that the result
  // could hit.
  folder.Write("deck.cir", "RC\nV1 in 0 PWL file=wave.txt\nR1 in 0 1k\n.tran 1m\n");
  link("deck.raw", "wave.txt");
  EXPECT_THAT(Zorb3("-b deck.cir").errors, HasSubstr("would overwrite its input \"" + folder.PathOf("wave.txt")));
  EXPECT_EQ(folder.Read("wave.txt"), "0 0\n1m 1\n");
}

// The windows and the network's transfers are modules that the executable loads when it needs them: it does not even
// name Qt's libraries, and the windows find all that they take from the executable.
TEST_F(BatchRun, OnlyTheWindowsLoadTheLibrariesOfTheDesktop) {
  // An executable carries the names of the libraries it is linked with, so a search of its bytes
  // finds them.
  EXPECT_THAT(ReadFileBytes(JoinPath(InstallFolder(), "zorb3")).value_or(""), Not(HasSubstr("libQt6")));

  // The program inherits this process's environment, so the variables are taken out here. Their
  // values are copied first, because the pointer from getenv need not outlive unsetenv.
  std::vector<std::pair<std::string, std::string>> displays;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* value = std::getenv(name)) displays.emplace_back(name, value);
    unsetenv(name);
  }
  // Without any words the program goes on to open a window, and must fail with a message instead.
  const ProgramResult result = Zorb3("");
  // Put back at once, for the tests that run later in this process.
  for (const auto& [name, value] : displays) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.errors, HasSubstr("There is no display to open a window on"));
}

TEST_F(BatchRun, ARunThatFailsBeforeItWritesAnythingLeavesTheLastResultsWhole) {
  // An assertion, as all that follows compares with the files of this run.
  ASSERT_EQ(Zorb3("-b bob.cir").exitCode, 0);
  const std::string raw = folder.Read("bob.raw");
  const std::string op = folder.Read("bob.op.raw");
  ASSERT_THAT(op, HasSubstr("Operating Point"));
  // The first deck has a resistor without a value, the second a .step without parameters. Both
  // keep the name bob.cir, so their results would take the places of the good ones.
  for (const char* broken : {"RC\nV1 in 0 SINE(0 1 1k)\nR1 in out\n.tran 10m\n", "RC\nR1 in 0 1k\n.tran 10m\n.step\n"}) {
    folder.Write("bob.cir", broken);
    EXPECT_EQ(Zorb3("-b bob.cir").exitCode, 1) << broken;
    EXPECT_EQ(folder.Read("bob.raw"), raw) << broken;
    EXPECT_EQ(folder.Read("bob.op.raw"), op) << broken;
  }
  // A run that writes results takes the old operating point away, unless it writes its own.
  folder.Write("bob.cir", "RC\nV1 in 0 1\nR1 in 0 1k\n.tran 1m uic\n");
  ASSERT_EQ(Zorb3("-b bob.cir").exitCode, 0);
  EXPECT_FALSE(FileExists(folder.PathOf("bob.op.raw")));
}

// Also when the file is none that it converts, and it writes nothing there.
TEST_F(BatchRun, AConversionClearsAwayWhatAKilledOneLeft) {
  folder.Write("runs/bob.cir", "RC\n");
  // Placed beside the file to be converted, not in the working folder, as that is where a
  // conversion would put its own.
  folder.Write("runs/" + AbandonedTemporaryName(), "half a conversion");
  EXPECT_EQ(Zorb3("-FastAccess runs/bob.cir").exitCode, 1);
  EXPECT_EQ(CountTemporaryFiles(folder.PathOf("runs")), 0);
}

// A conversion in place, and a .wav file that a run writes, replace the old file only when they are complete.
TEST_F(BatchRun, AConversionOrARunKilledMidwayLeavesTheOldFileWhole) {
  // With steps of at most 20u, one second takes at least 50000 of them, which gives the kills time
  // to come midway.
  folder.Write("sound.cir", "Sound\nV1 in 0 SINE(0 0.5 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 0 1 0 20u\n"
                            ".wave sound.wav 16 100k V(out)\n");
  // So many points that the conversion lasts long enough to be interrupted.
  const SampleRaw big = SampleRaw::Transient(Ramp(0, 1, 300000))
                            .Add("V(a)", [](double t) { return t; })
                            .Add("V(b)", [](double t) { return 1 - t; })
                            .Add("I(R1)", [](double t) { return t * t; });
  const struct {
    std::string file, old;
    std::vector<std::string> command;
  } cases[] = {
      {"big.raw", big.Bytes(), {"zorb3", "-ini", "settings.ini", "-FastAccess", "big.raw"}},
      {"sound.wav", "the sound of an earlier run", {"zorb3", "-ini", "settings.ini", "-b", "sound.cir"}},
  };
  // The output of the killed programs goes to a folder of its own, so that it does not mix with
  // the files under test.
  const ScratchFolder streams;
  for (const auto& [file, old, command] : cases) {
    folder.Write(file, old);
    // The first run goes undisturbed. It gives the span over which the kills are spread and the
    // finished file to compare with.
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult first = RunProgram(folder.Path(), command);
    ASSERT_EQ(first.exitCode, 0) << file << ": " << first.errors;
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const std::string made = folder.Read(file);
    // If both were alike, the check after each kill could not tell an old file from a new one.
    ASSERT_NE(made, old);

    int abandoned = 0;
    KillAtMoments(
        8, whole,
        [&] {
          // Each round starts from the old file again, as an earlier round may have finished its
          // work.
          folder.Write(file, old);
          return StartProgram(folder.Path(), command, streams.PathOf("out"), streams.PathOf("err"));
        },
        [&](int round) {
          const std::string onDisk = folder.Read(file);
          // Compared inside EXPECT_TRUE, so that a failure prints the size and not the contents of
          // a large file.
          EXPECT_TRUE(onDisk == old || onDisk == made) << file << " after kill " << round << ": " << onDisk.size();
          // A temporary file left behind shows that the kill came while the output was being
          // written.
          abandoned += CountTemporaryFiles(folder.Path());
        },
        folder.Path());
    // Without such a kill the rounds would pass and prove nothing.
    EXPECT_GT(abandoned, 0) << file << ": no kill came in the middle";
    // The program's next save clears away what the killed ones left.
    std::ofstream(folder.PathOf(file), std::ios::binary) << old;
    ASSERT_EQ(RunProgram(folder.Path(), command).exitCode, 0) << file;
    // The same command has to give the same bytes each time, both here and in the rounds above.
    EXPECT_TRUE(folder.Read(file) == made) << file;
    EXPECT_EQ(CountTemporaryFiles(folder.Path()), 0) << file;
  }
}

}  // namespace
}  // namespace orvane
