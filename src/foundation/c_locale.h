// Keeps the C library's number conversions independent of the user's locale.
#pragma once

#include <clocale>

namespace orvane {

// Puts the calling thread into the C locale while it lives.
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(Locale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  static locale_t Locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
  }

  locale_t previous_;
};

}  // namespace orvane
