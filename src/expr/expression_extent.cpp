/*
 * Splits text into expressions by tracking only what kind of token came last. ExprExtentScanner
 * eats tokens from the front of its text until an operand follows another without an operator, a
 * lone "=" closes the expression, or a closer has no opener. ScanExpressionExtent turns the
 * remainder into a length, which NextExprWord cuts off and SplitExpressionWords repeats to the
 * end.
 */
#include "expr/expression_extent.h"

#include <algorithm>

#include "expr/spice_number.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Apart from the blanks, TakeToken handles each of these characters before it reaches TakeOperand,
// so a name has at least one character. A character added here alone would yield an empty name,
// and IsProbeName reads name[0].
constexpr std::string_view kNameEnds = " \t\n\v\f\r()&|^+-*/,<=>{}";
constexpr std::string_view kOperatorChars = "!~&|^*/,<>+-";

// The brackets of V(), I(), Ic() and the like hold node and element names, in which any character may stand.
bool IsProbeName(std::string_view name) {
  // Only the first two letters count. "if" and "int" do not qualify, so their arguments are
  // scanned as expressions.
  return (ToLower(name[0]) == 'v' || ToLower(name[0]) == 'i') &&
         (name.size() == 1 || std::string_view("ABCDEGS678").find(ToUpper(name[1])) != kNotFound);
}

class ExprExtentScanner {
 public:
  explicit ExprExtentScanner(std::string_view text) : rest_(text) {}

  // Returns what follows the expression.
  std::string_view Scan() {
    do {
      rest_ = TrimLeft(rest_);
    } while (!rest_.empty() && TakeToken());
    return rest_;
  }

 private:
  enum class Previous { kOperator, kValue, kName, kProbeName };

  // False when the expression has ended.
  bool TakeToken() {
    const char c = rest_[0];
    if (c == '(' || c == '{') return TakeOpening();
    if (c == ')' || c == '}') return TakeClosing();
    const bool endsInEquals = rest_.size() > 1 && rest_[1] == '=' && std::string_view("!<>=").find(c) != kNotFound;
    if (endsInEquals || kOperatorChars.find(c) != kNotFound) {
      rest_.remove_prefix(endsInEquals ? 2 : 1);
      previous_ = Previous::kOperator;
      return true;
    }
    if (c == '=') {
      rest_.remove_prefix(1);
      // At the very start, or behind an operator, the "=" is skipped and the scan goes on; behind
      // an operand it belongs to the extent and ends it.
      return previous_ == Previous::kOperator;
    }
    if (previous_ != Previous::kOperator) return false;
    TakeOperand();
    return true;
  }

  bool TakeOpening() {
    // "2 (x)" ends before the bracket, while "f (x)" goes on as a call.
    if (previous_ == Previous::kValue) return false;
    // Jumps to the closer but leaves it for TakeClosing, which balances depth_. Without the jump,
    // "V(a b)" would end at b. An unclosed bracket is scanned like any other.
    const size_t close = previous_ == Previous::kProbeName ? FindMatchingBracket(rest_) : kNotFound;
    rest_.remove_prefix(close == kNotFound ? 1 : close);
    previous_ = Previous::kOperator;
    ++depth_;
    return true;
  }

  bool TakeClosing() {
    rest_.remove_prefix(1);
    if (rest_.starts_with('@')) rest_.remove_prefix(std::min(rest_.find_first_not_of("0123456789", 1), rest_.size()));
    previous_ = Previous::kValue;
    // A closer without an opener is consumed too, and then ends the expression.
    return depth_-- > 0;
  }

  void TakeOperand() {
    previous_ = Previous::kValue;
    if (ParseSpiceNumber(rest_)) return;
    const std::string_view name = rest_.substr(0, rest_.find_first_of(kNameEnds));
    rest_.remove_prefix(name.size());
    previous_ = IsProbeName(name) ? Previous::kProbeName : Previous::kName;
  }

  std::string_view rest_;
  Previous previous_ = Previous::kOperator;
  int depth_ = 0;
};

}  // namespace

std::size_t ScanExpressionExtent(std::string_view text) { return text.size() - ExprExtentScanner(text).Scan().size(); }

std::string NextExprWord(std::string_view& cursor) {
  std::string_view word = cursor.substr(0, ScanExpressionExtent(cursor));
  cursor.remove_prefix(word.size());
  while (!word.empty() && (IsSpace(word.back()) || word.back() == '=')) word.remove_suffix(1);
  while (!word.empty() && (IsSpace(word.front()) || word.front() == '=')) word.remove_prefix(1);
  return std::string(word);
}

std::vector<std::string> SplitExpressionWords(std::string_view text) {
  const std::string blanked = ReplaceAll(ReplaceAll(text, ";", " "), "\t", " ");
  std::vector<std::string> words;
  // Each pass consumes at least one character, because the scanner starts as if behind an operator
  // and so accepts whatever comes first. A word of only blanks and "=" comes back empty and is
  // dropped.
  for (std::string_view cursor = blanked; !cursor.empty();) {
    std::string word = NextExprWord(cursor);
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

std::size_t FindMatchingBracket(std::string_view text) {
  const size_t pair = text.empty() ? kNotFound : std::string_view("({[<").find(text[0]);
  if (pair == kNotFound) return kNotFound;
  const char closer = ")}]>"[pair];
  // Only brackets of the same kind as the first are counted, so "(a{)" matches at index 3.
  int depth = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == text[0]) ++depth;
    if (text[at] == closer && --depth == 0) return at;
  }
  return kNotFound;
}

std::string QuotesToBraces(std::string_view text) {
  std::string braced(text);
  for (size_t open = braced.find('\''); open != kNotFound; open = braced.find('\'', open)) {
    const size_t close = braced.find('\'', open + 1);
    if (close == kNotFound) break;
    braced[open] = '{';
    braced[close] = '}';
  }
  return braced;
}

}  // namespace orvane
