/*
 * Runs real shell commands to show how programs are looked up, waited for, stopped at their time
 * limit and started detached. The outcome is read from exit codes, elapsed time and a file that
 * the detached shell writes.
 */
#include "foundation/process.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

TEST(Process, AProgramThatOutlastsItsTimeIsKilled) {
  const std::string shell = FindProgramOnPath("sh").value_or("");
  ASSERT_THAT(shell, testing::EndsWith("/sh"));
  EXPECT_EQ(FindProgramOnPath("no-such-program-anywhere"), std::nullopt);
  EXPECT_EQ(FindProgramOnPath("bin/sh"), std::nullopt);  // A path is no name to look up.

  // The program would sleep 20 s and may run 0.1 s, so any time below 10 s shows an early end,
  // even on a slow machine.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgramAndWait({.program = shell, .arguments = {"-c", "exec sleep 20"}, .timeoutMilliseconds = 100}),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(RunProgramAndWait({.program = shell, .arguments = {"-c", "exit 3"}, .timeoutMilliseconds = 10000}), 3);
}

TEST(Process, ADetachedProgramRunsInItsFolderAndOutlivesTheCall) {
  const ScratchFolder folder;
  const std::string shell = FindProgramOnPath("sh").value_or("/bin/sh");
  ASSERT_TRUE(StartDetachedProgram(
      {.program = shell, .arguments = {"-c", "sleep 0.2; pwd > where.txt"}, .folder = folder.Path()}));
  EXPECT_FALSE(StartDetachedProgram({.program = folder.PathOf("missing")}));
  for (int tries = 0; tries < 200 && !FileExists(folder.PathOf("where.txt")); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The shell creates the file for its redirection before pwd writes into it, so its existence
  // alone does not mean that the text is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_THAT(folder.Read("where.txt"), testing::HasSubstr(FileNameOf(folder.Path())));
}

}  // namespace
}  // namespace orvane
