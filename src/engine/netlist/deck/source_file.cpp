#include "engine/netlist/deck/source_file.h"

#include <algorithm>

#include "engine/common/run_log.h"
#include "foundation/encoding.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

// Hides a line from other simulators.
constexpr std::string_view kOwnLinePrefix = "*!Orvane: ";

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsControlOrBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsControlOrBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '"' && line[at] != ';' && line[at] != '$') continue;
    if (line[at] == '"') quoted = !quoted && line.find('"', at + 1) != kNotFound;
    const bool loneDollar =
        line[at] == '$' && at > 0 && IsSpace(line[at - 1]) && (at + 1 == line.size() || IsSpace(line[at + 1]));
    if (!quoted && (line[at] == ';' || loneDollar)) return Trimmed(line.substr(0, at));
  }
  return line;
}

}  // namespace

std::string_view DeckCard::Command() const {
  return text.starts_with('.') ? text.substr(0, text.find_first_of(" =(,{\"'")) : std::string_view();
}

SourceFile::SourceFile(std::string path, std::string_view contents, CardOrigin origin, bool hasTitle)
    : path_(std::move(path)), origin_(origin) {
  // No card is longer than its lines, so the texts never move.
  original_.reserve(contents.size());
  lower_.reserve(contents.size());
  cards_.reserve(std::ranges::count(contents, '\n') + 1);
  if (hasTitle) title_ = Trimmed(NextLine(contents));
  for (int number = hasTitle ? 2 : 1; !contents.empty(); ++number) AddLine(NextLine(contents), number);
  std::ranges::replace_if(original_, IsControlOrBlank, ' ');
  lower_.append(original_);
  ToLowerInPlace(lower_);
}

void SourceFile::AddLine(std::string_view line, int number) {
  line = Trimmed(line);
  if (line.starts_with('*') && IsPrefixNoCase(kOwnLinePrefix, line)) line = Trimmed(line.substr(kOwnLinePrefix.size()));
  if (line.empty() || std::string_view("*;#$").find(line[0]) != kNotFound) return;
  line = WithoutComment(line);
  if (line.starts_with("..")) line.remove_prefix(1);

  const bool continues = line[0] == '+' && !cards_.empty();
  if (!continues) cards_.push_back({{lower_.data() + original_.size(), 0}, this, number});
  original_ += continues ? ' ' : line[0] == ',' ? '.' : line[0];
  original_ += line.substr(1);
  std::string_view& text = cards_.back().text;
  text = {text.data(), text.size() + line.size()};
}

std::string DescribeCard(const DeckCard& card) {
  constexpr size_t kLongestExcerpt = 200;
  const std::string text = WithoutMarkedText(card.file->Original(card.text));
  const std::string_view excerpt = LeftCharacters(text, kLongestExcerpt);
  const std::string name = FileNameOf(card.file->Path());
  switch (card.file->Origin()) {
    case CardOrigin::kEnciphered: return Format("%s, line %d", name, card.line);
    case CardOrigin::kGenerated: return Format("generated card: %s", excerpt);
    default: return Format("%s, line %d: %s%s", name, card.line, excerpt, excerpt.size() < text.size() ? "..." : "");
  }
}

void FailAt(const DeckCard& card, std::string_view message) {
  constexpr size_t kLongestMessage = 700;
  if (card.file->Origin() == CardOrigin::kEnciphered) message = "Error in an enciphered library";
  throw CardError(Format("%s\n    in %s", LeftCharacters(TrimRight(message), kLongestMessage), DescribeCard(card)));
}

}  // namespace orvane
