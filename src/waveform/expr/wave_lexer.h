// The tokens of both waveform languages. Names are cut out here and resolved by the parser.
#pragma once

#include <complex>
#include <cstddef>
#include <string_view>

#include "waveform/expr/wave_tree.h"

namespace orvane {

enum class OperandKind {
  kNumber,
  kName,
  kAbscissa,
  kNodeVoltage,  // V(a) or V(a,b)
  kCurrent,      // I(R1), Ic(Q1), Ix(U1:2)
  kDeviceVoltage,
  kNetworkParameter,
};

struct WaveToken {
  TokenKind kind = PT_PLACEHOLDER;
  OperandKind operand = OperandKind::kName;
  std::string_view text;  // Of a name or a probe, without "@n"; of a node voltage, what stands in its brackets.
  std::size_t step = 0;
  std::complex<double> value;
  Unit unit;
};

bool IsExprNameChar(char c);
// The names of ground in V(): its voltage is the number 0, which has no steps.
bool IsGroundNodeName(std::string_view node);

// Its errors are thrown as WaveExprError.
class WaveLexer {
 public:
  WaveLexer(std::string_view text, WaveLanguage language, std::string_view abscissaName, bool accept3k4);

  const WaveToken& Token() const { return token_; }
  void NextWaveToken();
  // Whether the next token is "(" or "{".
  bool BracketFollows() const;

  // These messages quote the text, with « and » around the place of the fault.
  [[noreturn]] void FailOnToken(std::string_view reason) const;
  [[noreturn]] void FailSyntax() const;
  [[noreturn]] void FailGrammar() const;
  [[noreturn]] void FailOnWhole() const;

 private:
  std::string_view Rest() const { return text_.substr(cursor_); }
  char Peek() const { return cursor_ < text_.size() ? text_[cursor_] : '\0'; }
  std::string_view TakeWhile(bool (*accept)(char));
  std::string Marked(std::size_t from, std::size_t to) const;
  [[noreturn]] void FailAtCursor(std::string_view reason) const;
  [[noreturn]] void FailUpTo(std::string_view reason, std::size_t end) const;
  bool ReadOperator(bool afterOperand);
  void ReadOperand();
  bool AtAbscissaName() const;
  void ReadProbe(OperandKind kind, bool nested = false);
  void ReadNumber();
  std::string_view ReadExponentAndLetters();
  void ReadName();

  std::string_view text_;
  std::string_view abscissaName_;
  bool complex_;
  bool accept3k4_;
  WaveToken token_;
  std::size_t cursor_ = 0;
  std::size_t tokenStart_ = 0;  // Before the token's leading blanks.
  std::size_t previousStart_ = 0;
};

}  // namespace orvane
