/*
 * Checks how settings pass between an ini file and the Settings struct, and where the output of a
 * run goes. Most tests read text into Settings and write it back, so that defaults, conversions
 * and limits show in the written value. Others test which files are accepted as settings files,
 * and that a failed or needless save does no harm to the stored file.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include "settings/run_paths.h"
#include "support/full_disk.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// Starts from an empty file, so whatever is in the result has passed through Settings.
IniFile Rewritten(const IniFile& ini) {
  IniFile written;
  WriteSettings(ReadSettings(ini), written);
  return written;
}

TEST(SettingsStore, AnEmptyFileGivesTheDefaults) {
  EXPECT_EQ(ReadSettings({}), Settings{});
  const IniFile written = Rewritten({});
  EXPECT_EQ(written.Get("Colors", "WaveColor13"), "44975");
  // Colors are written even when they are the defaults, but the two options below are left out
  // while they have no value.
  EXPECT_EQ(written.Get("Colors", "SchematicColor4"), "12648447");
  EXPECT_FALSE(written.Get("Options", "DefaultPCBnetlistFormat"));
  EXPECT_FALSE(written.Get("Options", "NetlistFont"));
}

TEST(SettingsStore, OnlyAFileOfSettingsOrNoneMayBecomeTheSettingsFile) {
  const ScratchFolder folder;
  EXPECT_TRUE(CheckSettingsFile(folder.PathOf("missing.ini")));
  EXPECT_FALSE(CheckSettingsFile(folder.Path()));
  using namespace std::string_literals;
  // One line that is neither a section, a key in a section, a comment nor blank is enough for a
  // refusal. The UTF-16 text needs the s suffix, as a plain literal would end at its first zero
  // byte.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"\r\n; a comment\r\n[Options]\r\nSolver=1\r\n[Colors]\r\n  WaveColor0 = 5\r\n", true},
      {"\xff\xfe[\0O\0]\0\n\0"s, true},  // UTF-16
      {"* deck\nR1 a 0 1k\n.op\n", false},
      {".param x=1\n", false},  // a key outside every section
      {"[Options]\nSolver=1\nR1 a 0 1k\n", false},
      {"Version 4\nSHEET 1 880 680\n", false},
      {"[Options]\nSolver=1\n\x7f"
       "ELF\x02\x01\x01",
       false},
  };
  for (const auto& [text, isSettings] : cases) {
    const std::string path = folder.Write("candidate", text);
    EXPECT_EQ(static_cast<bool>(CheckSettingsFile(path)), isSettings) << text;
  }
}

TEST(SettingsStore, ValuesAreConvertedAndHeldToTheirLimits) {
  // Numbers are held to their range (SchematicFont 0 to 5) and read up to the first other
  // character, so "8 columns" gives 8. Switches are compared with case: "ON" is off. WindowSize
  // needs four numbers, and a folder that doesn't exist is dropped.
  const struct {
    const char* line;
    const char* key;
    std::optional<std::string> written;
  } cases[] = {
      {"Solver=7", "Solver", "1"},
      {"SanSerifSchFont=false", "SchematicFont", "2"},
      {"SchematicFont=9", "SchematicFont", "5"},
      {"SchematicFont=-3", "SchematicFont", "0"},
      {"PenWidth=2", "PenWidth", "3"},
      {"DataPenWidth=0", "DataPenWidth", "1"},
      {"FastAccessRAM=0.05", "FastAccessRAM", "0.1"},
      {"FastAccessRAM=2", "FastAccessRAM", "0.9"},
      {"WaveformViewerFont=9", "WaveformViewerFont", "6"},
      {"grid=on", "grid", "on"},
      {"grid=ON", "grid", "off"},
      {"AutoPan=True", "AutoPan", "false"},
      {"AutoPan=", "AutoPan", "true"},
      {"Tabstopwidth=8 columns", "Tabstopwidth", "8"},
      {"SchFontSize=large", "SchFontSize", "0"},
      {"WindowSize=1 2 3", "WindowSize", "0 0 0 0"},
      {"WindowSize=0 -1 0 -1", "WindowSize", "0 -1 0 -1"},
      {"DefaultPCBnetlistFormat=3", "DefaultPCBnetlistFormat", "3"},
      {"TempFileDirectory=/no/such/folder", "TempFileDirectory", std::nullopt},
  };
  for (const auto& [line, key, written] : cases) {
    EXPECT_EQ(Rewritten(IniFile::Parse(std::string("[Options]\n") + line)).Get("Options", key), written) << line;
  }
}

TEST(SettingsStore, SavesOnlyChangesAndKeepsTheFileWhenThatFails) {
  const ScratchFolder folder;
  const std::string path = folder.Write("settings.ini", "[Other]\nkey=1\n");
  SettingsStore first(path);
  SettingsStore second(path);

  WriteSettings(Settings{.solver = Solver::kAlternate}, first.Ini());
  {
    // The old file fits into 100 bytes but the new settings do not, so the save breaks off while
    // writing.
    const FullDisk full(100);
    EXPECT_FALSE(first.Save());
  }
  EXPECT_EQ(folder.Read("settings.ini"), "[Other]\nkey=1\n");

  EXPECT_TRUE(first.Save());
  // The second store was loaded before the first one saved. It has no changes, so it must not
  // write its old copy over the new solver.
  EXPECT_TRUE(second.Save());
  const IniFile stored = IniFile::Load(path);
  EXPECT_EQ(ReadSettings(stored).solver, Solver::kAlternate);
  EXPECT_EQ(stored.Get("Other", "key"), "1");
}

TEST(RunPaths, GoToTheChosenFolderWhenItCanBeMade) {
  const ScratchFolder folder;
  Settings settings{.rawTempDir = folder.PathOf("runs")};
  EXPECT_EQ(MakeRunOutputPath("/jobs/amp", ".raw", settings), "/jobs/amp.raw");

  settings.useRawTempDir = true;
  EXPECT_EQ(MakeRunOutputPath("/jobs/amp", ".raw", settings), folder.PathOf("runs/amp.raw"));
  EXPECT_TRUE(DirectoryExists(folder.PathOf("runs")));

  // A folder cannot be made below a plain file, so the output goes next to the job again.
  settings.rawTempDir = folder.Write("file", "") + "/runs";
  EXPECT_EQ(MakeRunOutputPath("/jobs/amp", ".log", settings), "/jobs/amp.log");
}

}  // namespace
}  // namespace orvane
