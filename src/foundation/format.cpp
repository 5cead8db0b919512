/*
 * Walks a format text once, copying what lies between the conversions and turning each conversion
 * into text by both its letter and the kind of its argument. Parsing eats the front of a view, and
 * "*" counts come from the same queue as the values, so the order of the calls is the order of the
 * arguments. Plain integers go through to_chars, texts are cut and padded here, and other numbers
 * reach snprintf with a format rebuilt to suit the type that is passed.
 */
#include "foundation/format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "foundation/c_locale.h"
#include "foundation/encoding.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// A precision of -1 means that none was given, which snprintf also takes from a negative one. The
// letter stays 's' when the format ends before naming one.
struct Conversion {
  std::string flags;
  int width = 0;
  int precision = -1;
  char letter = 's';
};

// Hands out the arguments in order, and an empty text for each one that is missing.
class ArgumentQueue {
 public:
  explicit ArgumentQueue(std::span<const FormatArg> args) : args_(args) {}
  FormatArg Take() { return next_ < args_.size() ? args_[next_++] : FormatArg(""); }

 private:
  // A view of the caller's list, so the queue must not outlive the call that the list was made
  // for.
  std::span<const FormatArg> args_;
  size_t next_ = 0;
};

std::string_view TakeAnyOf(std::string_view& format, std::string_view characters) {
  const std::string_view taken = format.substr(0, format.find_first_not_of(characters));
  format.remove_prefix(taken.size());
  return taken;
}

// Without digits the count is 0, so "%.f" has precision 0, not -1. A text given for "*" counts as
// 0 too, the default of its integer.
int TakeCount(std::string_view& format, ArgumentQueue& args) {
  if (!TakeAnyOf(format, "*").empty()) return static_cast<int>(args.Take().integer);
  int count = 0;
  for (const char digit : TakeAnyOf(format, "0123456789")) count = 10 * count + (digit - '0');
  return count;
}

// Flags go first, so that a leading 0 is not read as part of the width: "-08.3lf" gives flags
// "-0", width 8, precision 3 and letter 'f'.
Conversion TakeConversion(std::string_view& format, ArgumentQueue& args) {
  Conversion conversion;
  conversion.flags = TakeAnyOf(format, "-+ #0");
  conversion.width = TakeCount(format, args);
  if (!TakeAnyOf(format, ".").empty()) conversion.precision = TakeCount(format, args);
  // Length modifiers are dropped, since the argument knows its own type and AppendArgument adds
  // the "ll" that integers need.
  TakeAnyOf(format, "hlLzjt");
  if (!format.empty()) {
    conversion.letter = format.front();
    format.remove_prefix(1);
  }
  return conversion;
}

void AppendText(std::string& out, const Conversion& conversion, std::string_view text) {
  if (conversion.precision >= 0) text = LeftCharacters(text, conversion.precision);
  const size_t width = std::abs(conversion.width);
  // The min keeps the unsigned difference from wrapping when the text is wider than the field:
  // width 5 pads "ab" with 3 blanks and "abcdefg" with none.
  const size_t padding = width == 0 ? 0 : width - std::min(width, CharacterCount(text));
  if (conversion.width < 0 || conversion.flags.find('-') != kNotFound) {
    out.append(text).append(padding, ' ');
  } else {
    out.append(padding, ' ').append(text);
  }
}

template <typename Number>
void AppendNumber(std::string& out, const Conversion& conversion, std::string_view letters, Number value) {
  const ScopedCLocale locale;
  // Width and precision travel as arguments, so flags "-" and letters "g" make "%-*.*g".
  const std::string format = ("%" + conversion.flags + "*.*").append(letters);
  const size_t start = out.size();
  // Tries 32 bytes, then 256, then 2048. A length equal to the room is too long as well, because
  // the terminator took the last place. A negative length, an error, leaves `out` as it was.
  for (size_t room = 32;; room *= 8) {
    out.resize(start + room);
    const int length = std::snprintf(&out[start], room, format.c_str(), conversion.width, conversion.precision, value);
    if (length < static_cast<int>(room)) {
      out.resize(start + std::max(length, 0));
      return;
    }
  }
}

// A plain decimal integer, the commonest conversion, needs no locale and no format of its own.
bool AppendPlainInteger(std::string& out, const Conversion& conversion, const FormatArg& arg) {
  if (arg.kind != FormatArg::Kind::kInteger || !conversion.flags.empty() || conversion.width != 0 ||
      conversion.precision >= 0) {
    return false;
  }
  // The longest 64-bit results, with sign, have 20 characters, and to_chars adds no terminator.
  char digits[24];
  std::to_chars_result written;
  if (conversion.letter == 'd' || conversion.letter == 'i') {
    written = std::to_chars(std::begin(digits), std::end(digits), arg.integer);
  } else if (conversion.letter == 'u') {
    // The value was widened to long long before, so an int of -1 prints as 18446744073709551615.
    written = std::to_chars(std::begin(digits), std::end(digits), static_cast<unsigned long long>(arg.integer));
  } else {
    return false;
  }
  out.append(digits, written.ptr);
  return true;
}

// The order of the cases matters: a text stays a text whatever the letter, an integer under "%g"
// uses the real value that FormatArg also filled in, and 2.5 under "%d" falls to "g" instead of
// being read as an integer.
void AppendArgument(std::string& out, const Conversion& conversion, const FormatArg& arg) {
  const auto isOneOf = [&](std::string_view letters) { return letters.find(conversion.letter) != kNotFound; };
  if (AppendPlainInteger(out, conversion, arg)) return;
  if (arg.kind == FormatArg::Kind::kText) {
    AppendText(out, conversion, arg.text);
  } else if (isOneOf("aAeEfFgG")) {
    AppendNumber(out, conversion, {&conversion.letter, 1}, arg.real);
  } else if (arg.kind == FormatArg::Kind::kReal) {
    AppendNumber(out, conversion, "g", arg.real);
  } else if (conversion.letter == 'c') {
    AppendText(out, conversion, std::string(1, static_cast<char>(arg.integer)));
  } else {
    AppendNumber(out, conversion, std::string("ll") + (isOneOf("ouxX") ? conversion.letter : 'd'), arg.integer);
  }
}

}  // namespace

void AppendFormatArgs(std::string& out, std::string_view format, std::initializer_list<FormatArg> args) {
  ArgumentQueue queue(args);
  for (size_t percent; (percent = format.find('%')) != kNotFound;) {
    out.append(format.substr(0, percent));
    format.remove_prefix(percent + 1);
    const Conversion conversion = TakeConversion(format, queue);
    // Tested before Take(), so that "%%" uses up no argument.
    if (conversion.letter == '%') {
      out += '%';
    } else {
      AppendArgument(out, conversion, queue.Take());
    }
  }
  out.append(format);
}

}  // namespace orvane
