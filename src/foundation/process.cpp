#include "foundation/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace orvane {
namespace {

std::vector<char*> PointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::optional<int> RunProgramAndWait(const ProgramCall& call) {
  std::vector<std::string> words{call.program};
  words.insert(words.end(), call.arguments.begin(), call.arguments.end());
  std::vector<char*> argv = PointersTo(words);
  std::vector<std::string> environment = call.environment.value_or(std::vector<std::string>());
  std::vector<char*> envp = PointersTo(environment);

  SpawnActions actions;
  if (!call.folder.empty() && posix_spawn_file_actions_addchdir_np(actions.Get(), call.folder.c_str()) != 0) {
    return std::nullopt;
  }
  pid_t child = 0;
  if (posix_spawn(&child, call.program.c_str(), actions.Get(), nullptr, argv.data(),
                  call.environment ? envp.data() : environ) != 0) {
    return std::nullopt;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

}  // namespace orvane
