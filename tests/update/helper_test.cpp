// The helper that puts the new executable in place of the old one and starts it again.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "foundation/format.h"
#include "foundation/paths.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// Only %s is filled in here; the rest is left to the shell. The record goes beside the script,
// found through $0, because the working directory is itself under test and may be another folder.
std::string Script(std::string_view name) {
  return Format("#!/bin/sh\necho \"%s $* in $(pwd)\" > \"$(dirname \"$0\")/started\"\n", name);
}

// Polls every 20 ms, at most 250 times, so about five seconds. The last look after the loop still
// counts a file that appeared during the final sleep.
bool AwaitFile(const std::string& path) {
  for (int i = 0; i < 250 && !FileExists(path); ++i) usleep(20000);
  return FileExists(path);
}

TEST(UpdateHelper, SwapsTheExecutableOnceTheProgramHasEndedAndStartsItWithItsDocuments) {
  ScratchFolder folder;
  const std::string executable = folder.Write("zorb3", Script("old"));
  const std::string replacement = folder.Write("zorb3.new", Script("new"));
  folder.Write("documents/a.asc", "");
  chmod(executable.c_str(), 0755);
  chmod(replacement.c_str(), 0755);

  const pid_t program = fork();  // Stands for the program that is being updated.
  if (program == 0) {
    pause();
    _exit(0);
  }
  const pid_t helper = StartProgram(folder.Path(),
                                    {"trundle", replacement, executable, "-wait", Format("%d", program), "-cd",
                                     folder.PathOf("documents"), "--", "a.asc", "two words.cir"},
                                    folder.PathOf("out"), folder.PathOf("errors"));
  // Gives the helper time to act too early. While the process named by -wait lives, nothing may be
  // started and the old executable must keep its content.
  usleep(200000);
  EXPECT_FALSE(FileExists(folder.PathOf("started")));
  EXPECT_EQ(folder.Read("zorb3"), Script("old"));

  kill(program, SIGTERM);
  // Reaping matters: a killed child that nobody has waited for stays a zombie, and its process id
  // still exists.
  waitpid(program, nullptr, 0);
  ASSERT_TRUE(AwaitFile(folder.PathOf("started")));
  // If waitpid failed, -1 would read as exit status 255, not as success.
  int status = -1;
  waitpid(helper, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << folder.Read("errors");
  // In the folder against which the documents were named.
  EXPECT_EQ(folder.Read("started"), "new -FlashUpdatedExe a.asc two words.cir in " + folder.PathOf("documents") + "\n");
  EXPECT_EQ(folder.Read("zorb3"), Script("new"));
  EXPECT_FALSE(FileExists(replacement));
}

TEST(UpdateHelper, StartsTheOldProgramWhenThereIsNoNewOne) {
  ScratchFolder folder;
  const std::string executable = folder.Write("zorb3", Script("old"));
  chmod(executable.c_str(), 0755);
  const ProgramResult result =
      RunProgram(folder.Path(), {"trundle", folder.PathOf("missing.new"), executable});
  EXPECT_THAT(result.errors, testing::HasSubstr("could not rename"));
  ASSERT_TRUE(AwaitFile(folder.PathOf("started")));
  // Two spaces, since $* is empty when no arguments are passed on.
  EXPECT_EQ(folder.Read("started"), "old  in " + folder.Path() + "\n");
}

}  // namespace
}  // namespace orvane
