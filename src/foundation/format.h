// printf-style formatting into a std::string: type-safe, without a length limit and always in the C locale.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane {

// One argument of Format.
struct FormatArg {
  enum class Kind { kInteger, kReal, kText };

  template <std::integral T>
  FormatArg(T value) : kind(Kind::kInteger), integer(static_cast<long long>(value)), real(static_cast<double>(value)) {}
  template <std::floating_point T>
  FormatArg(T value) : kind(Kind::kReal), real(static_cast<double>(value)) {}
  FormatArg(std::string_view value) : text(value) {}
  FormatArg(const std::string& value) : text(value) {}
  FormatArg(const char* value) : text(value ? value : "") {}

  Kind kind = Kind::kText;
  long long integer = 0;
  double real = 0;
  std::string_view text;
};

void AppendFormatArgs(std::string& out, std::string_view format, std::initializer_list<FormatArg> args);

// Each conversion adapts to its argument: %s takes any string, %d any integer and %g any real, with no length
// modifier needed. The width of %s counts characters, not bytes.
template <typename... Args>
[[nodiscard]] std::string Format(std::string_view format, const Args&... args) {
  std::string text;
  AppendFormatArgs(text, format, {FormatArg(args)...});
  return text;
}

template <typename... Args>
void AppendFormat(std::string& out, std::string_view format, const Args&... args) {
  AppendFormatArgs(out, format, {FormatArg(args)...});
}

}  // namespace orvane
