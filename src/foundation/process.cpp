/*
 * Starts child programs with posix_spawn and looks up executables on the PATH. Both ways of
 * starting a program go through Spawn, which turns a ProgramCall into argument and environment
 * arrays, file actions and attributes. RunProgramAndWait then has Reap collect the child's status,
 * by polling when there is a time limit and by one blocking wait when there is none.
 */
#include "foundation/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/paths.h"
#include "foundation/text.h"

extern char** environ;

namespace orvane {
namespace {

// The pointers lead into `words`, which must outlive them unchanged; the null marks the end of the
// array for posix_spawn.
std::vector<char*> PointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// One of the spawn's sets of options, from its init to its destroy.
template <class Options, int (*kInit)(Options*), int (*kDestroy)(Options*)>
class SpawnOptions {
 public:
  SpawnOptions() { kInit(&options_); }
  ~SpawnOptions() { kDestroy(&options_); }
  // A copy would have its contents destroyed twice.
  SpawnOptions(const SpawnOptions&) = delete;
  SpawnOptions& operator=(const SpawnOptions&) = delete;
  Options* Get() { return &options_; }

 private:
  Options options_;
};
using SpawnActions =
    SpawnOptions<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnOptions<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// None when it could not be started.
std::optional<pid_t> Spawn(const ProgramCall& call, bool ownSession) {
  std::vector<std::string> words{call.program};
  words.insert(words.end(), call.arguments.begin(), call.arguments.end());
  std::vector<char*> argv = PointersTo(words);
  // An environment that is given but empty reaches the child as just the closing null; where none
  // is given, the call below passes environ instead.
  std::vector<std::string> environment = call.environment.value_or(std::vector<std::string>());
  std::vector<char*> envp = PointersTo(environment);

  SpawnActions actions;
  if (!call.folder.empty() && posix_spawn_file_actions_addchdir_np(actions.Get(), call.folder.c_str()) != 0) {
    return std::nullopt;
  }
  if (call.quiet) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      const int mode = stream == STDIN_FILENO ? O_RDONLY : O_WRONLY;
      if (posix_spawn_file_actions_addopen(actions.Get(), stream, "/dev/null", mode, 0) != 0) return std::nullopt;
    }
  }
  SpawnAttributes attributes;
  if (ownSession && posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSID) != 0) return std::nullopt;
  pid_t child = 0;
  // This does not search the PATH, so `program` has to be a path, such as FindProgramOnPath
  // returns.
  if (posix_spawn(&child, call.program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                  call.environment ? envp.data() : environ) != 0) {
    return std::nullopt;
  }
  return child;
}

// Retries what a signal interrupts; false when the child is not there to wait for.
bool Reap(pid_t child, int& status, int options) {
  pid_t result = 0;
  while ((result = waitpid(child, &status, options)) < 0) {
    if (errno != EINTR) return false;
  }
  // Under WNOHANG a child that still runs gives 0, hence false too, and `status` then says
  // nothing.
  return result == child;
}

}  // namespace

std::optional<int> RunProgramAndWait(const ProgramCall& call) {
  const std::optional<pid_t> child = Spawn(call, false);
  if (!child) return std::nullopt;
  int status = 0;
  if (call.timeoutMilliseconds > 0) {
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(call.timeoutMilliseconds);
    bool ended = false;
    // Asking for the child before the clock lets one that ended during the last sleep keep its
    // exit code.
    while (!(ended = Reap(*child, status, WNOHANG)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kPoll);
    }
    if (!ended) {
      // SIGKILL can't be caught or ignored, so the blocking Reap comes to an end; it also keeps
      // the killed child from staying a zombie.
      kill(*child, SIGKILL);
      Reap(*child, status, 0);
      return std::nullopt;
    }
  } else if (!Reap(*child, status, 0)) {
    return std::nullopt;
  }
  // A child that a signal ended has no exit code.
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

bool StartDetachedProgram(const ProgramCall& call) { return Spawn(call, true).has_value(); }

std::optional<std::string> FindProgramOnPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  for (const std::string_view folder : Split(path, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = JoinPath(folder, name);
    struct stat status {};
    // A folder can pass X_OK as well, hence the test for a regular file.
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace orvane
