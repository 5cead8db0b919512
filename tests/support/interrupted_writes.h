// Kills a process in the middle of its writing, to show that a file it replaces is whole at any moment.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "foundation/files.h"

namespace orvane {

// The temporary files of unfinished saves in the folder.
inline int CountTemporaryFiles(const std::string& folder) {
  const auto entries = ListFolder(folder);
  return static_cast<int>(std::ranges::count_if(entries, [](const FolderEntry& entry) {
    return entry.name.starts_with(".orvane-") && entry.name.ends_with(".tmp");
  }));
}

// The name of a temporary file that a save of a process that has gone left behind.
inline std::string AbandonedTemporaryName() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return ".orvane-" + std::to_string(child) + "-0.tmp";
}

// Starts the process with `start`, which returns its id, `rounds` times, and kills it after waits spread evenly from
// nothing to `longest`. `check` looks at the disk after each kill. Given the folder it saves in, one more round kills
// the process as soon as its temporary file is there, so that one kill at least lands in the middle of a save however
// busy the machine is.
inline void KillAtMoments(int rounds, std::chrono::microseconds longest, const std::function<pid_t()>& start,
                          const std::function<void(int round)>& check, const std::string& savingFolder = {}) {
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = start();
    std::this_thread::sleep_for(longest * round / std::max(1, rounds - 1));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    check(round);
  }
  if (savingFolder.empty()) return;
  const pid_t child = start();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (CountTemporaryFiles(savingFolder) == 0 && std::chrono::steady_clock::now() < giveUp &&
         waitpid(child, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  check(rounds);
}

// A child process that does `work` again and again until it is killed.
inline pid_t ForkRepeating(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child != 0) return child;
  for (;;) work();
}

}  // namespace orvane
