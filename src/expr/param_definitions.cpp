/*
 * Cuts parameter and function statements into names, formal arguments and expression texts.
 * ReadHead reads the part before the "=" and serves both parsers; it is also how ValueLength
 * recognizes that a new assignment begins. CollectParamDefinitions runs the parsers over all
 * statements, gathers their messages and finally removes repeated names.
 */
#include "expr/param_definitions.h"

#include <algorithm>
#include <unordered_set>

#include "expr/expression_extent.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

bool IsDefinedNameChar(char c) { return IsNameChar(c) || c == '#' || c == '.'; }

// Reads `name` or `name(a, b)`. False when neither stands at the cursor.
bool ReadHead(std::string_view& cursor, ParamDefinition& definition) {
  // The cursor moves even when the result is false, so callers keep the original text for their
  // messages.
  cursor = TrimLeft(cursor);
  definition.name.assign(cursor.begin(), std::ranges::find_if_not(cursor, IsDefinedNameChar));
  cursor = TrimLeft(cursor.substr(definition.name.size()));
  definition.isFunction = cursor.starts_with('(');
  if (definition.isFunction) {
    const size_t close = cursor.find(')');
    if (close == kNotFound) return false;
    const std::string formals = ReplaceAll(cursor.substr(1, close - 1), ",", " ");
    for (const std::string_view formal : SplitWords(formals)) definition.formals.emplace_back(formal);
    cursor = TrimLeft(cursor.substr(close + 1));
  }
  return !definition.name.empty();
}

bool StartsAssignment(std::string_view text) {
  ParamDefinition head;
  // Works on its own copy of the view and a throwaway definition. "==" is a comparison, so in
  // "a=1+ b==c" the value runs on through c.
  return ReadHead(text, head) && text.starts_with('=') && !text.starts_with("==");
}

// An expression runs up to the next assignment that stands outside brackets.
size_t ValueLength(std::string_view text) {
  int depth = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    depth += (c == '(' || c == '{') - (c == ')' || c == '}');
    const bool mayEnd = IsSpace(c) || c == ',' || c == '}';
    // For "1+2, b=3" the comma at index 3 is followed by an assignment, so the length is 4,
    // separator included. Commas within brackets have a depth above 0 and are passed over.
    if (depth == 0 && mayEnd && StartsAssignment(text.substr(at + 1))) return at + 1;
  }
  return text.size();
}

std::string_view WithoutSeparator(std::string_view value) {
  value = TrimBlanks(value);
  return value.ends_with(',') ? TrimRight(value.substr(0, value.size() - 1)) : value;
}

// Walks backwards so that the last definition is seen first, then restores the order: a=1 b=2 A=3
// leaves b=2 A=3. Letter case does not matter, and a function and a parameter of one name also
// replace each other.
void KeepLastOfEachName(ParamDefinitions& definitions) {
  std::unordered_set<std::string> seen;
  ParamDefinitions kept;
  for (auto definition = definitions.rbegin(); definition != definitions.rend(); ++definition) {
    if (seen.insert(ToLower(definition->name)).second) kept.push_back(std::move(*definition));
  }
  definitions.assign(kept.rbegin(), kept.rend());
}

}  // namespace

std::string ParseParamAssignments(std::string_view text, ParamDefinitions& definitions) {
  // The cursor points into this copy, so it must outlive the loop. Definitions read before an
  // error stay in the list.
  const std::string braced = QuotesToBraces(text);
  for (std::string_view cursor = TrimLeft(braced); !cursor.empty(); cursor = TrimLeft(cursor)) {
    const std::string_view start = cursor;
    ParamDefinition definition;
    if (!ReadHead(cursor, definition)) return Format("Expected a parameter name at \"%s\"", start);
    if (cursor.starts_with('=')) cursor.remove_prefix(1);
    const size_t length = ValueLength(cursor);
    definition.text = WithoutSeparator(cursor.substr(0, length));
    cursor.remove_prefix(length);
    // Catches "a= b=2", where the value ends at the blank before b.
    if (definition.text.empty()) return Format("Missing value of parameter \"%s\"", definition.name);
    definitions.push_back(std::move(definition));
  }
  return "";
}

std::string ParseFunctionDefinition(std::string_view text, ParamDefinitions& definitions) {
  std::string_view cursor = text;
  ParamDefinition definition;
  if (!ReadHead(cursor, definition) || !definition.isFunction) {
    return Format("Expected a function name and its arguments at \"%s\"", TrimBlanks(text));
  }
  if (cursor.starts_with('=')) cursor.remove_prefix(1);
  // The whole remainder is the body, so one statement defines one function: f(x,y)='x+y' gives the
  // formals x and y and the text {x+y}.
  definition.text = QuotesToBraces(TrimBlanks(cursor));
  if (definition.text.empty()) return Format("Missing body of function \"%s\"", definition.name);
  definitions.push_back(std::move(definition));
  return "";
}

ParamDefinitions CollectParamDefinitions(std::span<const std::string> paramCards,
                                         std::span<const std::string> functionCards, std::string& error) {
  ParamDefinitions definitions;
  std::vector<std::string> messages;
  const auto collect = [&](std::span<const std::string> cards, auto parse) {
    for (std::string_view card : cards) {
      // Drops the command word. The card is a copied view, so the caller's string is untouched.
      NextToken(card);
      std::string message = parse(card, definitions);
      if (!message.empty()) messages.push_back(std::move(message));
    }
  };
  collect(paramCards, ParseParamAssignments);
  // Functions come after all parameters, so a function wins over a parameter of the same name
  // wherever the statements stood.
  collect(functionCards, ParseFunctionDefinition);
  KeepLastOfEachName(definitions);
  error = Join(messages, "\n");
  return definitions;
}

}  // namespace orvane
