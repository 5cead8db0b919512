/*
 * Turns the fields of one card into nodes, numbers, expressions and parameter values. Names are
 * resolved through the card's scope, so the same text can mean something else in each subcircuit
 * call. Plain numbers take a short path, while other values are parsed and then evaluated or
 * compiled. Parsed syntax is shared between the calls of a subcircuit, but its value is worked out
 * anew each time. The reading methods move the cursor past what they take, so their order must
 * follow the card.
 */
#include "engine/netlist/cards/card_reader.h"

#include <algorithm>
#include <cmath>

#include "expr/spice_number.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// A field together with the parentheses that it opens: "2*sqrt(a,b)".
size_t ValueLength(std::string_view text) {
  // A quoted text counts as one field, whatever separators it contains.
  if (text.starts_with('\'')) return FieldCursor(text).Next().size();
  int depth = 0;
  size_t length = 0;
  for (; length < text.size(); ++length) {
    const char c = text[length];
    // Separators end the value only outside brackets: "2*sqrt(a,b) 3" gives the 11 characters up
    // to the closing bracket.
    if (depth == 0 && c != '(' && IsFieldSeparator(c)) break;
    depth += (c == '(' || c == '{') - (c == ')' || c == '}');
  }
  return length;
}

}  // namespace

int FindParamRow(std::span<const ParamDesc> table, std::string_view name) {
  const auto row = std::ranges::find(table, name, &ParamDesc::name);
  return row == table.end() ? kNoRow : static_cast<int>(row - table.begin());
}

NodeRef CardReader::NodeOf(std::string_view field) {
  // Only cards that start with "q" may put a node in square brackets: "[sub]" becomes "sub", while
  // "[]" stays as it is.
  const bool bracketed = card_->text.starts_with('q') && field.size() > 2 && field[0] == '[' && field.back() == ']';
  const std::string_view name = bracketed ? field.substr(1, field.size() - 2) : field;
  return scope_->Node(name);
}

std::string CardReader::ReadNodeName() {
  const std::string_view field = Require("node");
  return scope_->NodeName(field);
}

std::string CardReader::ReadElementReference(std::string_view what) {
  const std::string_view field = Require(what);
  return scope_->ElementReference(field);
}

bool CardReader::AtNumber() const {
  const std::string_view field = Peek();
  // A quote or a brace opens an expression, which counts as a number here.
  return !field.empty() && (IsDigit(field[0]) || std::string_view(".+-{'").find(field[0]) != kNotFound);
}

// In "x=1" the name x starts an assignment, even if the circuit has a parameter x.
bool CardReader::AtValue() const { return AtNumber() || (!AtAssignment() && scope_->HasParameter(Peek())); }

std::optional<double> CardReader::NumberIn(std::string_view field) const {
  const std::optional<double> number = ParseSpiceNumber(field, Context().settings.accept3k4Notation);
  // The whole field must be used up, so "5k+1" is no plain number and goes on to the expression
  // parser.
  return number && field.empty() && std::isfinite(*number) ? number : std::nullopt;
}

const ExprSyntax& CardReader::Parse(std::string_view text, bool caretIsPower, ExprSyntax& unshared) const {
  // The result may refer to `unshared`, which must therefore outlive it. A shared entry is found
  // by the text's address alone, so one place in a file must be read with the same `caretIsPower`
  // each time.
  ExprSyntax& syntax = scope_->Caller() ? Context().parsedExpressions[text.data()] : unshared;
  if (syntax.items.empty()) syntax = ParseExpression(text, caretIsPower, Context().settings.accept3k4Notation);
  return syntax;
}

double CardReader::ReadValue(std::string_view what) {
  // Tried on a copy, so that the reader has not moved if the field is more than a number.
  FieldCursor after = *this;
  if (const std::optional<double> number = NumberIn(after.Next())) {
    static_cast<FieldCursor&>(*this) = after;
    return *number;
  }
  SkipSeparators();
  const std::string_view text = Rest().substr(0, ValueLength(Rest()));
  if (text.empty() || AtAssignment()) FatalError("Missing %s", what);
  ExprSyntax unshared;
  const ExprSyntax& syntax = Parse(text, false, unshared);
  if (syntax.length != text.size()) FatalError("Bad value \"%s\"", text);
  const double value = EvaluateConstant(syntax, *scope_);
  Advance(text.size());
  return value;
}

std::vector<double> CardReader::ReadValues(std::span<const ParamDesc> reserved) {
  std::vector<double> values;
  for (int depth = 0;;) {
    const int before = depth;
    const std::string_view from = Rest();
    depth += SkipSeparators();
    if (depth <= 0) {
      // A closing bracket ends the list even when another opens right after it and the depth comes
      // out unchanged, as in "1) (2". A name from `reserved` ends it too, even if a circuit
      // parameter has that name. Inside brackets neither is tested, and anything but a value is an
      // error.
      const bool closed = from.substr(0, from.size() - Rest().size()).find(')') != kNotFound;
      if (closed || depth < before || !AtValue() || FindParamRow(reserved, Peek()) != kNoRow) return values;
    }
    if (AtEnd()) FatalError("Unbalanced brackets: a \")\" is missing");
    values.push_back(ReadValue("value"));
  }
}

ExprTerm CardReader::ReadExpression(ExprUse use, ExprBuilder& builder) {
  Skip('=');
  // The blanks go first because `syntax.length` counts from the start of the parsed text.
  Advance(Rest().size() - TrimLeft(Rest()).size());
  if (Rest().empty()) FatalError("Missing expression");
  ExprSyntax unshared;
  const ExprSyntax& syntax = Parse(Rest(), use == ExprUse::kLaplace, unshared);
  const ExprTerm term = CompileExpression(syntax, use, *scope_, builder);
  if (term.IsConstant() && !std::isfinite(term.constant)) FatalError("The expression has no finite value");
  Advance(syntax.length);
  if (const char next = NextChar(); next == ')' || next == '}') FatalError("Unbalanced brackets at \"%s\"", Rest());
  return term;
}

std::shared_ptr<const BehavioralExpr> CardReader::ReadWholeExpression(ExprUse use) {
  ExprBuilder builder;
  return builder.Finish(ReadExpression(use, builder));
}

ParamValue CardReader::ReadParamValue(std::span<const ParamDesc> table, int row) {
  const auto [name, type] = table[row];
  const auto readNumber = [&, name = name] {
    if (AtEnd() || AtAssignment()) FatalError("Missing value of \"%s\"", name);
    return ReadValue(name);
  };
  switch (type) {
    // A bare flag is 1, and "=0" after it turns it off.
    case ParamType::kFlag: return {.integer = NextChar() == '=' ? RoundToInt(readNumber()) : 1};
    case ParamType::kInteger: return {.integer = RoundToInt(readNumber())};
    case ParamType::kReal: return {.real = readNumber()};
    case ParamType::kText: return {.text = Original(Next())};
    case ParamType::kInstanceName: return {.text = ReadElementReference("element name")};
    case ParamType::kLaplace: return {.expression = ReadWholeExpression(ExprUse::kLaplace)};
    case ParamType::kRealVector: return {.reals = ReadValues(table)};
    case ParamType::kPwl: return {.reals = ReadPwlPoints(*this, table)};
    case ParamType::kExpression:
      // Expressions for "q" and "flux" are compiled with a use of their own, chosen by the
      // parameter's name.
      return {.expression =
                  ReadWholeExpression(name == "q" || name == "flux" ? ExprUse::kWithX : ExprUse::kBehavioral)};
  }
  FatalError("The parameter \"%s\" can't be given on a card", name);
}

void CardReader::List(std::string_view note) const {
  if (IsListed()) Context().listing->Add(*card_, note);
}

}  // namespace orvane
