// trundle: puts an updated executable in the place of the running one, once that has ended, and starts it again.
//
//   trundle NEW EXECUTABLE [-Tarnwell] [-wait PID] [-cd FOLDER] [-- ARGUMENTS...]
//
// It waits for the process PID to end, renames NEW to EXECUTABLE (so the old program stays whole until the new one
// is in its place), and then runs EXECUTABLE with "-FlashUpdatedExe" and the ARGUMENTS, in FOLDER, the program's
// working folder, against which ARGUMENTS such as documents were given. When the rename fails, the old executable is
// started as it is.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr auto kLongestWait = 120s;
constexpr auto kPollPeriod = 50ms;

bool HasEnded(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

void AwaitEnd(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + kLongestWait;
  while (!HasEnded(pid) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kPollPeriod);
}

bool Replace(const char* replacement, const char* executable) {
  if (std::rename(replacement, executable) == 0) return true;
  std::fprintf(stderr, "trundle: could not rename \"%s\" to \"%s\": %s\n", replacement, executable,
               std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: trundle NEW EXECUTABLE [-Tarnwell] [-wait PID] [-cd FOLDER] [-- ARGUMENTS...]\n", stderr);
    return EXIT_FAILURE;
  }
  const char* replacement = argv[1];
  const char* executable = argv[2];
  bool project = false;
  pid_t waitFor = 0;
  const char* folder = nullptr;
  int next = 3;
  for (; next < argc && std::strcmp(argv[next], "--") != 0; ++next) {
    if (std::strcmp(argv[next], "-Tarnwell") == 0) {
      project = true;
    } else if (std::strcmp(argv[next], "-wait") == 0 && next + 1 < argc) {
      waitFor = static_cast<pid_t>(std::atoi(argv[++next]));
    } else if (std::strcmp(argv[next], "-cd") == 0 && next + 1 < argc) {
      folder = argv[++next];
    }
  }
  if (waitFor > 0) AwaitEnd(waitFor);
  if (folder && chdir(folder) != 0) {
    std::fprintf(stderr, "trundle: could not change to \"%s\": %s\n", folder, std::strerror(errno));
  }

  std::vector<std::string> words = {executable};
  if (Replace(replacement, executable)) words.emplace_back("-FlashUpdatedExe");
  if (project) words.emplace_back("-Tarnwell");
  for (int i = next + 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  execv(executable, arguments.data());
  std::fprintf(stderr, "trundle: could not start \"%s\": %s\n", executable, std::strerror(errno));
  return EXIT_FAILURE;
}
