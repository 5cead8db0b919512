// Replays the seed files of a harness, or with --fuzz mutates them at random for a while.
//   harness [--fuzz SECONDS] [--seed N] [--out FOLDER] file-or-folder...
// While fuzzing, each input is first written to FOLDER/current, so that the input which crashes or hangs the program
// remains there. The messages of the readers are thrown away; the sanitizers' reports go where their options say.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"

namespace {

using Input = std::vector<std::uint8_t>;

constexpr std::size_t kLongestInput = 1 << 16;
constexpr unsigned kSecondsForOneInput = 20;

std::string currentPath;

// A signal handler may call little: write and _exit are allowed, printf and exit are not. The
// message goes to standard output because Fuzz sends standard error to /dev/null.
void OnAlarm(int) {
  constexpr char message[] = "An input took too long: it is kept as 'current'.\n";
  const int ignored = write(STDOUT_FILENO, message, sizeof message - 1);
  static_cast<void>(ignored);
  _exit(3);
}

Input ReadFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes have left the program's
// buffers before the harness runs and may crash.
void WriteFile(const std::string& path, const Input& input) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

std::vector<std::filesystem::path> SeedFiles(const std::vector<std::string>& arguments) {
  std::vector<std::filesystem::path> files;
  for (const std::string& argument : arguments) {
    if (std::filesystem::is_directory(argument)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(argument)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.emplace_back(argument);
    }
  }
  // Folders are listed in no fixed order, and the mutator picks seeds by index: without sorting,
  // the same --seed could give other inputs.
  std::ranges::sort(files);
  return files;
}

// The words and punctuation of the seeds, which mutations insert: a cheap substitute for knowing the grammar.
std::vector<Input> Tokens(const std::vector<Input>& seeds) {
  std::vector<Input> tokens;
  for (const Input& seed : seeds) {
    std::size_t start = 0;
    // The index runs one past the end, so that a word which ends the seed is closed too: "R1 10k"
    // gives "R1", " " and "10k".
    for (std::size_t i = 0; i <= seed.size() && tokens.size() < 100000; ++i) {
      const bool word = i < seed.size() && (std::isalnum(seed[i]) || seed[i] == '.' || seed[i] == '_');
      if (word) continue;
      if (i > start && i - start < 32) tokens.emplace_back(seed.begin() + start, seed.begin() + i);
      if (i < seed.size()) tokens.push_back({seed[i]});
      start = i + 1;
    }
  }
  // Equal tokens must be neighbours for unique to drop them; each is then equally likely to be
  // picked, however often the seeds use it.
  std::ranges::sort(tokens);
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

// Makes an endless row of inputs from the seeds, with one random engine behind every choice, so
// that the same seed number and files repeat the row. It holds the seeds by reference: they must
// outlive it, and there must be at least one.
class Mutator {
 public:
  Mutator(std::uint64_t seed, const std::vector<Input>& seeds) : random_(seed), seeds_(seeds), tokens_(Tokens(seeds)) {}

  // Half of the inputs grow from one of the recent ones, to stray further from the seeds.
  Input Next() {
    Input input = recent_.empty() || Below(2) ? seeds_[Below(seeds_.size())] : recent_[Below(recent_.size())];
    // Half of the time 1 to 3 changes, otherwise 1 to 16.
    const std::size_t count = 1 + Below(Below(2) ? 3 : 16);
    for (std::size_t i = 0; i < count; ++i) Mutate(input);
    // Inputs are fed back through recent_, and a single repeat can add 50 times 64 bytes, so they
    // would keep growing without this cut.
    if (input.size() > kLongestInput) input.resize(kLongestInput);
    if (recent_.size() < kRecentInputs) {
      recent_.push_back(input);
    } else {
      recent_[Below(kRecentInputs)] = input;
    }
    return input;
  }

 private:
  // Gives 0 to bound - 1. A bound of 0 is caught first, since bound - 1 would wrap to the largest
  // value.
  std::size_t Below(std::size_t bound) {
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

  void Mutate(Input& input) {
    static constexpr std::uint8_t kInteresting[] = {0,   1,   0x7f, 0x80, 0xff, '\n', '\r', ' ',  '"', '(',  ')', '{',
                                                    '}', '-', '+',  '*',  '=',  ',',  ';',  '\\', '9', '\t', '\0'};
    // The position may equal the size, so that insertions can also append; the cases that change a
    // byte in place check for it.
    const std::size_t at = Below(input.size() + 1);
    switch (Below(9)) {
      case 0:
        if (at < input.size()) input[at] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 1:
        if (at < input.size()) input[at] = kInteresting[Below(std::size(kInteresting))];
        break;
      case 2:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), kInteresting[Below(std::size(kInteresting))]);
        break;
      case 3:
        // Removes 1 to 16 bytes, fewer near the end and none at the very end.
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                    input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + Below(16) + 1)));
        break;
      case 4: {  // Repeats a stretch, which deepens nestings and lengthens lists.
        const std::size_t length = std::min(input.size() - std::min(at, input.size()), Below(64) + 1);
        // The stretch is copied out first, because inserting moves the bytes of the input and may
        // reallocate them.
        const Input stretch(input.begin() + static_cast<std::ptrdiff_t>(at),
                            input.begin() + static_cast<std::ptrdiff_t>(at + length));
        for (std::size_t copies = 1 + Below(Below(2) ? 2 : 50); copies > 0; --copies)
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), stretch.begin(), stretch.end());
        break;
      }
      case 5: {  // Splices in a stretch of another seed.
        const Input& other = seeds_[Below(seeds_.size())];
        // From may equal the size, which gives a length of 0; an empty seed thus splices in
        // nothing.
        const std::size_t from = Below(other.size() + 1);
        const std::size_t length = std::min(other.size() - from, Below(256) + 1);
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + length));
        break;
      }
      // Two of the nine draws lead here, so tokens come up twice as often as any other change.
      case 6:
      case 7:
        if (!tokens_.empty()) {
          const Input& token = tokens_[Below(tokens_.size())];
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), token.begin(), token.end());
        }
        break;
      default: {  // A number of another size.
        static constexpr const char* kNumbers[] = {
            "0",          "-1",  "1e308", "1e-308", "2147483648",           "-2147483649",
            "4294967296", "nan", "inf",   "1e999",  "99999999999999999999", "0x7fffffff"};
        const std::string number = kNumbers[Below(std::size(kNumbers))];
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), number.begin(), number.end());
        break;
      }
    }
  }

  static constexpr std::size_t kRecentInputs = 64;

  std::mt19937_64 random_;
  const std::vector<Input>& seeds_;
  std::vector<Input> recent_;
  std::vector<Input> tokens_;
};

int Fuzz(const std::vector<Input>& seeds, double seconds, std::uint64_t seed, const std::string& folder) {
  std::filesystem::create_directories(folder);
  currentPath = (std::filesystem::path(folder) / "current").string();
  // The readers' own messages would drown the sanitizers' reports.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  std::signal(SIGALRM, OnAlarm);

  Mutator mutator(seed, seeds);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::size_t runs = 0;
  // The time is looked at only between inputs, so the last one may run past the end.
  while (std::chrono::steady_clock::now() < end) {
    const Input input = mutator.Next();
    WriteFile(currentPath, input);
    // The alarm covers the harness alone and is disarmed after it, so that making and writing the
    // next input does not count.
    alarm(kSecondsForOneInput);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    alarm(0);
    ++runs;
  }
  // Reached only if no input ended the process, so there is nothing to keep.
  std::filesystem::remove(currentPath);
  std::printf("%zu inputs, none failed\n", runs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any harness call, so that the readers find the private folders in the environment
  // from the start.
  orvane::KeepAwayFromUserFiles();
  double seconds = 0;
  std::uint64_t seed = 1;
  std::string folder = ".";
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // An option needs a word after it; as the last word it is taken for a path.
    if (word == "--fuzz" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (word == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--out" && i + 1 < argc) {
      folder = argv[++i];
    } else {
      paths.push_back(word);
    }
  }
  std::vector<Input> seeds;
  for (const std::filesystem::path& file : SeedFiles(paths)) seeds.push_back(ReadFile(file));
  if (seeds.empty()) {
    std::fprintf(stderr, "No seed files in the paths given\n");
    return 2;
  }
  if (seconds > 0) return Fuzz(seeds, seconds, seed, folder);
  for (const Input& input : seeds) LLVMFuzzerTestOneInput(input.data(), input.size());
  // The empty input, and every seed cut short, are malformed in the plainest ways.
  LLVMFuzzerTestOneInput(nullptr, 0);
  // Only the length is halved, the bytes are shared: a seed of 9 bytes is read as its first 4.
  for (const Input& input : seeds) LLVMFuzzerTestOneInput(input.data(), input.size() / 2);
  std::printf("%zu seeds read\n", seeds.size());
  return 0;
}
