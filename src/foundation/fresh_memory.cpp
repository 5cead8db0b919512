#include "foundation/fresh_memory.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace orvane {
namespace {

// One thread for the process, which it never stops: it holds nothing but its queue.
class FaultingThread {
 public:
  FaultingThread() { std::thread([this] { Serve(); }).detach(); }

  void Add(uintptr_t first, uintptr_t end) {
    {
      const std::scoped_lock lock(mutex_);
      ranges_.emplace_back(first, end);
    }
    added_.notify_one();
  }

 private:
  void Serve() {
    for (;;) {
      std::unique_lock lock(mutex_);
      added_.wait(lock, [this] { return !ranges_.empty(); });
      const auto [first, end] = ranges_.front();
      ranges_.pop_front();
      lock.unlock();
      // Writable, as the owner's first write would make them, but without writing: a page already in use keeps its
      // contents. A range that is no longer mapped only fails.
      madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
  }

  std::mutex mutex_;
  std::condition_variable added_;
  std::deque<std::pair<uintptr_t, uintptr_t>> ranges_;
};

bool HasOtherCores() {
  cpu_set_t cores;
  return sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 1;
}

}  // namespace

void FaultInElsewhere(const void* data, size_t bytes) {
  static const bool hasOtherCores = HasOtherCores();
  if (bytes < kLeastBytesFaultedElsewhere || !hasOtherCores) return;
  static const uintptr_t page = sysconf(_SC_PAGESIZE);
  const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (first >= end) return;
  static auto* const thread = new FaultingThread;
  thread->Add(first, end);
}

}  // namespace orvane
