/*
 * Cuts the text of a waveform expression into tokens, one for each call of NextWaveToken, which
 * the parser reads through Token(). An operator is tried before an operand, and the previous token
 * decides whether a sign is a prefix. Probes such as V(a,b)@2 and numbers with scale and unit
 * become one token, while plain names are left for the parser to look up. The positions kept for
 * the current and the previous token tell the error messages which part of the text to mark.
 */
#include "waveform/expr/wave_lexer.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "expr/expression_extent.h"
#include "expr/spice_number.h"
#include "foundation/text.h"

namespace orvane {
namespace {

struct Spelling {
  std::string_view text;
  TokenKind real;
  TokenKind complex;  // PT_PLACEHOLDER: not in that language.
};

// The first row that fits wins, so a longer spelling has to stand before its own beginning: "**"
// before "*", "<=" before "<".
constexpr Spelling kOperators[] = {
    {"**", PT_POWER, PT_POWER},     {"==", PT_EQUAL, PT_EQUAL},   {"<=", PT_LTE, PT_PLACEHOLDER},
    {">=", PT_GTE, PT_PLACEHOLDER}, {"<", PT_LT, PT_PLACEHOLDER}, {">", PT_GT, PT_PLACEHOLDER},
    {"&", PT_AND, PT_PLACEHOLDER},  {"|", PT_OR, PT_PLACEHOLDER}, {"!", PT_NOT, PT_PLACEHOLDER},
    {"^", PT_XOR, PT_POWER},        {"*", PT_TIMES, PT_TIMES},    {"/", PT_DIVIDE, PT_DIVIDE},
    {"+", PT_PLUS, PT_PLUS},        {"-", PT_MINUS, PT_MINUS},    {",", PT_COMMA, PT_COMMA},
    {"(", PT_OPEN, PT_OPEN},        {"{", PT_OPEN, PT_OPEN},      {")", PT_CLOSE, PT_CLOSE},
    {"}", PT_CLOSE, PT_CLOSE},
};

bool IsOneOf(char c, std::string_view set) { return set.find(c) != set.npos; }
bool IsMantissaChar(char c) { return IsDigit(c) || c == '.'; }
bool IsSuffixChar(char c) { return IsNameStartChar(c) || IsDigit(c) || c == '%'; }

bool IsDeviceCurrentName(std::string_view text) {
  return text.size() > 2 && IsOneOf(text[0], "Ii") && IsOneOf(text[1], "ABCDEGSXabcdegsx678") && text[2] == '(';
}

bool IsDeviceVoltageName(std::string_view text) {
  constexpr std::string_view kNames[] = {"vce(", "vbe(", "vsd(", "vgd(", "vbd(", "v1(", "v2(", "vint1(", "vint2("};
  return std::ranges::any_of(kNames, [&](std::string_view name) { return IsPrefixNoCase(name, text); });
}

// What is left of the letters behind a mantissa once the scale is taken off: "V" of "megV".
std::string_view UnitLetters(std::string_view suffix) {
  // A one-letter scale can stay, as in "kV": UnitFromLetters counts the v and passes over the k.
  return IsPrefixNoCase("meg", suffix) || IsPrefixNoCase("mil", suffix) ? suffix.substr(3) : suffix;
}

}  // namespace

bool IsExprNameChar(char c) { return IsNameStartChar(c) || IsDigit(c) || IsOneOf(c, "#.:@\\"); }

// Text and abscissa name are kept as views, so both must outlive the lexer. No token is read yet;
// the first call of NextWaveToken does that.
WaveLexer::WaveLexer(std::string_view text, WaveLanguage language, std::string_view abscissaName, bool accept3k4)
    : text_(text), abscissaName_(abscissaName), complex_(language == WaveLanguage::kComplex), accept3k4_(accept3k4) {}

std::string_view WaveLexer::TakeWhile(bool (*accept)(char)) {
  const std::size_t start = cursor_;
  while (cursor_ < text_.size() && accept(text_[cursor_])) ++cursor_;
  return text_.substr(start, cursor_ - start);
}

bool IsGroundNodeName(std::string_view node) { return node == "0" || EqualsNoCase(node, "gnd"); }

void WaveLexer::NextWaveToken() {
  // Has to be asked before token_ is cleared, for it is the old token that tells a binary sign
  // from a prefix.
  const bool afterOperand = EndsOperand(token_.kind);
  previousStart_ = std::exchange(tokenStart_, cursor_);
  token_ = {};
  TakeWhile(IsSpace);
  // At the end of the text the kind stays PT_PLACEHOLDER, which is how the parser knows the end.
  if (cursor_ == text_.size() || ReadOperator(afterOperand)) return;
  token_.kind = PT_OPERAND;
  ReadOperand();
}

bool WaveLexer::BracketFollows() const {
  const std::string_view rest = TrimBlanks(Rest());
  return rest.starts_with('(') || rest.starts_with('{');
}

bool WaveLexer::ReadOperator(bool afterOperand) {
  const auto* row = std::ranges::find_if(kOperators, [&](const Spelling& s) { return Rest().starts_with(s.text); });
  const bool found = row != std::end(kOperators);
  // In the real language "!=" would otherwise be read as "!" with a stray "=" behind it, so it is
  // caught together with the single "=".
  if ((!found && Peek() == '=') || (!complex_ && Rest().starts_with("!="))) throw WaveExprError("Bad equality test\n");
  if (!found) return false;
  token_.kind = complex_ ? row->complex : row->real;
  if (token_.kind == PT_PLACEHOLDER) FailAtCursor("unknown token");
  if (!afterOperand && token_.kind == PT_PLUS) token_.kind = PT_UNARY_PLUS;
  if (!afterOperand && token_.kind == PT_MINUS) token_.kind = PT_UNARY_MINUS;
  cursor_ += row->text.size();
  return true;
}

void WaveLexer::ReadOperand() {
  const std::string_view rest = Rest();
  if (IsPrefixNoCase("v(", rest)) {
    ReadProbe(OperandKind::kNodeVoltage);
    // Drops "V(" and ")": of the 6 characters of "V(a,b)", the 3 from offset 2 remain, "a,b".
    token_.text = token_.text.substr(2, token_.text.size() - 3);
  } else if (IsPrefixNoCase("i(", rest)) {
    ReadProbe(OperandKind::kCurrent);
  } else if (IsNetworkParameterName(rest)) {
    ReadProbe(OperandKind::kNetworkParameter);
  } else if (AtAbscissaName()) {
    token_.operand = OperandKind::kAbscissa;
    token_.text = rest.substr(0, abscissaName_.size());
    cursor_ += abscissaName_.size();
  } else if (IsMantissaChar(rest[0])) {
    ReadNumber();
  } else if (IsDeviceVoltageName(rest)) {
    ReadProbe(OperandKind::kDeviceVoltage);
  } else if (IsDeviceCurrentName(rest)) {
    ReadProbe(OperandKind::kCurrent, /*nested=*/true);
  } else {
    ReadName();
  }
}

bool WaveLexer::AtAbscissaName() const {
  if (abscissaName_.empty() || !IsPrefixNoCase(abscissaName_, Rest())) return false;
  const std::string_view after = Rest().substr(abscissaName_.size());
  // With "time" as the abscissa, "time2" is another name. In the real language "time(" is not the
  // abscissa either and goes on to be read as a name.
  return after.empty() || (!IsExprNameChar(after[0]) && (complex_ || after[0] != '('));
}

void WaveLexer::ReadProbe(OperandKind kind, bool nested) {
  const std::size_t open = text_.find('(', cursor_);
  // The result counts from open, not from the start of the text. A nested probe may hold brackets
  // of its own, so it ends at the matching one instead of the first.
  const std::size_t close = nested ? FindMatchingBracket(text_.substr(open)) : text_.substr(open).find(')');
  if (close == text_.npos) FailUpTo("unbalenced parentheses", text_.size());
  token_.operand = kind;
  token_.text = text_.substr(cursor_, open + close + 1 - cursor_);
  cursor_ += token_.text.size();
  if (Peek() != '@' || Rest().size() < 2 || !IsDigit(Rest()[1])) return;
  // The "@" is then left to start a token, which it cannot.
  const std::string_view nodes = std::string_view(token_.text).substr(2, token_.text.size() - 3);
  // Only the first node is looked at: V(0,b)@2 is refused, V(b,0)@2 is not.
  if (kind == OperandKind::kNodeVoltage && IsGroundNodeName(TrimBlanks(nodes.substr(0, nodes.find(','))))) return;
  ++cursor_;
  const std::string_view digits = TakeWhile(IsDigit);
  token_.step = INT32_MAX;  // Stays when the number is too large to be read.
  std::from_chars(digits.data(), digits.data() + digits.size(), token_.step);
}

void WaveLexer::ReadNumber() {
  const std::size_t start = cursor_;
  const std::string_view mantissa = TakeWhile(IsMantissaChar);
  if (std::ranges::count(mantissa, '.') > 1) FailAtCursor("too many decimal points");
  if (mantissa == ".") FailAtCursor("no digits in number");

  // Letters behind an exponent name a unit, never a scale.
  const bool hasExponent = IsOneOf(Peek(), "eE");
  const std::string_view letters = hasExponent ? ReadExponentAndLetters() : TakeWhile(IsSuffixChar);
  // "2megV" goes to ParseSpiceNumber whole, because the scale is among its letters; of "1e3V" the
  // unit letter is taken off and "1e3" remains.
  std::string_view number = text_.substr(start, cursor_ - start - (hasExponent ? letters.size() : 0));
  const double value = ParseSpiceNumber(number, accept3k4_).value_or(0);
  // In the complex language "2i" is the number 2 on the imaginary axis.
  const bool imaginary = complex_ && !letters.empty() && IsOneOf(letters.back(), "iI");
  token_.operand = OperandKind::kNumber;
  token_.value = imaginary ? std::complex<double>(0, value) : value;
  token_.unit = UnitFromLetters(UnitLetters(letters));
}

std::string_view WaveLexer::ReadExponentAndLetters() {
  ++cursor_;
  if (IsOneOf(Peek(), "+-")) ++cursor_;
  if (TakeWhile(IsDigit).empty()) FailAtCursor("bad scientific notation");
  const std::string_view letters = TakeWhile(IsNameStartChar);
  // Refuses "1e2.5": the digits end at the 2, and a "." may not follow them.
  if (cursor_ < text_.size() && !IsSpace(Peek()) && !IsOneOf(Peek(), "+/-*%=(),&|^}")) {
    FailAtCursor("non-integer exponent");
  }
  return letters;
}

void WaveLexer::ReadName() {
  if (!IsNameStartChar(Peek())) FailAtCursor("unknown token");
  const std::size_t start = cursor_;
  const std::string_view name = TakeWhile(IsExprNameChar);
  const std::size_t close = text_.find(')', cursor_);
  // This name takes its brackets along, so the parser gets one name to look up and not a call.
  if (!complex_ && Peek() == '(' && close != text_.npos && EqualsNoCase(name, "output_impedance_at_V")) {
    cursor_ = close + 1;
  }
  token_.text = text_.substr(start, cursor_ - start);
}

std::string WaveLexer::Marked(std::size_t from, std::size_t to) const {
  const auto characterEnd = [&](std::size_t at) {
    while (at < text_.size() && (text_[at] & 0xC0) == 0x80) ++at;  // Never inside a UTF-8 sequence.
    return std::min(at, text_.size());
  };
  // The end mark goes in first, since inserting the front one would shift its place. An end past
  // the text is cut back to its size.
  return std::string(text_).insert(characterEnd(to), "»").insert(characterEnd(from), "«");
}

void WaveLexer::FailUpTo(std::string_view reason, std::size_t end) const {
  throw WaveExprError("Error: " + std::string(reason) + " in: \"" + Marked(tokenStart_, end) + "\"");
}

// One past the cursor, so that the offending character is inside the marks.
void WaveLexer::FailAtCursor(std::string_view reason) const { FailUpTo(reason, cursor_ + 1); }

void WaveLexer::FailOnToken(std::string_view reason) const { FailUpTo(reason, cursor_); }

void WaveLexer::FailSyntax() const {
  // Marks from one byte behind the start of the previous token to one byte behind that of the
  // current one: "a b" gives a« »b.
  throw WaveExprError("-- Syntax Error --\n" + Marked(previousStart_ + 1, tokenStart_ + 1));
}

void WaveLexer::FailGrammar() const { throw WaveExprError("-- Grammatical Error --\n" + std::string(text_)); }

void WaveLexer::FailOnWhole() const { throw WaveExprError("Syntax Error in:\n\"" + std::string(text_) + "\""); }

}  // namespace orvane
