// Memory that a process which is about to end leaves to the system, which takes the whole address space back at once,
// instead of giving it back piece by piece: for a large circuit that took a tenth of a second.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// The sanitizers' builds free everything, so that their leak checks still see all of it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kFreesEverythingBeforeExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kFreesEverythingBeforeExit = true;
#else
inline constexpr bool kFreesEverythingBeforeExit = false;
#endif
#else
inline constexpr bool kFreesEverythingBeforeExit = false;
#endif

// Keeps `object` reachable, and undestroyed, until the process ends. Only for what holds nothing but memory, or threads
// that have been told to end and touch nothing but that memory: whatever else its destructor would do (files, figures
// for the log) must be done by then.
template <class T>
void LeaveToExit(std::unique_ptr<T> object) {
  if constexpr (kFreesEverythingBeforeExit) return;
  static std::mutex mutex;
  static auto* const left = new std::vector<void*>;
  const std::scoped_lock lock(mutex);
  left->push_back(object.release());
}

}  // namespace orvane
