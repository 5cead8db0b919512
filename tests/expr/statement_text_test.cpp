/*
 * Checks how statement text is cut up: into expressions, keyword values and parameter or function
 * definitions. Pieces are joined into one string, so a wrong border or order shows up directly.
 */
#include <gtest/gtest.h>

#include "expr/expression_extent.h"
#include "expr/keywords.h"
#include "expr/param_definitions.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// A blank ends an expression unless an operator continues it, and a single = separates while ==
// and >= belong to the expression. A number cannot be called, so 3(4) is cut but f(4, 5) is not. A
// stray closing bracket is dropped; an unclosed one runs to the end.
TEST(ExpressionExtent, SplitsWhereAnExpressionCannotGoOn) {
  const std::pair<const char*, const char*> cases[] = {
      {"V(a)+ V(b) WHEN I(R1)=1m", "V(a)+ V(b)#WHEN#I(R1)#1m"},
      {"V(n-1) I(R1:2)@2 Ix(u1:a)@3*2", "V(n-1)#I(R1:2)@2#Ix(u1:a)@3*2"},
      {"3(4) f(4, 5)", "3#(4)#f(4, 5)"},
      {"a>=1e-3;b == c\td = -1", "a>=1e-3#b == c#d#-1"},
      {"a) b  ", "a)#b"},
      {"V(a", "V(a"},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(Join(SplitExpressionWords(text), "#"), words);
  EXPECT_EQ(FindMatchingBracket("(a(b)c)d"), 6u);
  EXPECT_EQ(FindMatchingBracket("(a"), kNotFound);
}

TEST(Keywords, AreWholeWordsOutsideBraces) {
  // Neither an nor the n inside braces counts, and the first match wins over the later n=3. Nested
  // braces stay whole.
  EXPECT_EQ(GetKeywordValue("n", ".option an=1 x={n} N = {a + {b}} n=3"), "{a + {b}}");
  EXPECT_EQ(GetKeywordValue("fmt", "fmt='a b' c"), "'a b'");
  EXPECT_EQ(GetKeywordValue("fmt", "fmts=1"), "");
}

TEST(ParamDefinitions, AreCutAtTheNextAssignment) {
  const std::string parameters[] = {".param a=1 + 2 b = {x==1}, c='a*2' g(u,v)=max(u, v) d=a == b", ".PARAM A=5",
                                    ".param empty="};
  const std::string functions[] = {".func f(x, y) {x*y}", ".func h() = 3", ".func bad"};
  std::string error;
  std::string listing;
  for (const ParamDefinition& row : CollectParamDefinitions(parameters, functions, error)) {
    listing += row.name + (row.isFunction ? "(" + Join(row.formals, ",") + ")" : "") + ":" + row.text + "|";
  }
  // The later A=5 replaces a=1 + 2, regardless of case, and stands at its own place. Quotes turn
  // into braces, and a == b is not taken for an assignment. Bad entries add a line to the error
  // without stopping the rest.
  EXPECT_EQ(listing, "b:{x==1}|c:{a*2}|g(u,v):max(u, v)|d:a == b|A:5|f(x,y):{x*y}|h():3|");
  EXPECT_EQ(error, "Missing value of parameter \"empty\"\nExpected a function name and its arguments at \"bad\"");
}

}  // namespace
}  // namespace orvane
