#include "text/editor/line_store.h"

#include <algorithm>

#include "foundation/text.h"

namespace orvane {
namespace {

// GetLine returns a reference, so an index out of range needs a string that outlives the call.
const std::string kNoLine;

}  // namespace

int FindSemicolon(std::string_view text) {
  const size_t at = text.find(';');
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

LineCharClass LineColoring::ClassAt(int column) const {
  if (column < prefixLength) return LineCharClass::kComment;
  if (commentFrom >= 0 && column >= commentFrom) return LineCharClass::kComment;
  return body;
}

// The mark is cut off before the tests, so the class comes from what follows it, while columns
// still count from the start of the whole line. The mark has 10 bytes: in "*!Orvane: .tran 1 ; x"
// the semicolon at 8 of the rest gives commentFrom 18.
LineColoring ClassifyNetlistLine(std::string_view text, bool isTitle) {
  LineColoring coloring;
  if (text.empty()) return coloring;
  std::string_view rest = text;
  if (text.starts_with(kOwnCommentPrefix)) {
    coloring.prefixLength = static_cast<int>(kOwnCommentPrefix.size());
    rest = text.substr(kOwnCommentPrefix.size());
  }
  if (isTitle || IsCommentLine(rest)) {
    // commentFrom can stay -1, since the body has the comment class to the end.
    coloring.body = LineCharClass::kComment;
    return coloring;
  }
  if (IsDotCommandLine(rest)) {
    coloring.body = LineCharClass::kDotCommand;
  } else if (IsContinuationLine(rest)) {
    coloring.body = LineCharClass::kContinuation;
  }
  if (const int semicolon = FindSemicolon(rest); semicolon >= 0)
    coloring.commentFrom = coloring.prefixLength + semicolon;
  return coloring;
}

std::vector<LineCharClass> ExpandClasses(const LineColoring& coloring, int length) {
  std::vector<LineCharClass> classes(length);
  for (int i = 0; i < length; ++i) classes[i] = coloring.ClassAt(i);
  return classes;
}

const std::string& TextLineStore::GetLine(int index) const {
  return index < 0 || index >= GetLineCount() ? kNoLine : lines_[index];
}

// Unlike GetLine, this needs an index within the store.
std::vector<LineCharClass> TextLineStore::GetLineClasses(int index) const {
  return ExpandClasses(colorings_[index], static_cast<int>(lines_[index].size()));
}

void TextLineStore::InsertLine(std::string text, int index, bool update) {
  index = std::clamp(index, 0, GetLineCount());
  const int length = static_cast<int>(text.size());
  lines_.insert(lines_.begin() + index, std::move(text));
  // A placeholder keeps both lists the same length. Without `update` the longest length waits for
  // RecolorAll too.
  colorings_.insert(colorings_.begin() + index, LineColoring{});
  if (!update) return;
  // Line 0 may have lost its title.
  Classify(index);
  if (index == 0 && GetLineCount() > 1) Classify(1);
  longestLine_ = std::max(longestLine_, length);
}

void TextLineStore::SetLine(std::string text, int index) {
  if (index < 0 || index >= GetLineCount()) return;
  // Must be read before the text is replaced. With lengths 5, 9 and 7, cutting the 9 to 3 needs a
  // new pass, which gives 7; a change to a shorter line can only raise the maximum.
  const bool wasLongest = static_cast<int>(lines_[index].size()) == longestLine_;
  lines_[index] = std::move(text);
  Classify(index);
  if (wasLongest) {
    UpdateLongestLine();
  } else {
    longestLine_ = std::max(longestLine_, static_cast<int>(lines_[index].size()));
  }
}

void TextLineStore::RemoveLine(int index) {
  if (index < 0 || index >= GetLineCount()) return;
  const bool wasLongest = static_cast<int>(lines_[index].size()) == longestLine_;
  lines_.erase(lines_.begin() + index);
  colorings_.erase(colorings_.begin() + index);
  // The line that moves up to index 0 becomes the title if the flag is set.
  if (index == 0 && !lines_.empty()) Classify(0);
  if (wasLongest) UpdateLongestLine();
}

void TextLineStore::Clear() { Assign({}); }

void TextLineStore::Assign(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  if (lines_.empty()) lines_.emplace_back();
  // Sized before RecolorAll, because Classify writes by index.
  colorings_.assign(lines_.size(), {});
  RecolorAll();
}

void TextLineStore::RecolorAll() {
  UpdateLongestLine();
  for (int i = 0; i < GetLineCount(); ++i) Classify(i);
}

void TextLineStore::SetFirstLineIsTitle(bool title) {
  firstLineIsTitle_ = title;
  if (!lines_.empty()) Classify(0);
}

void TextLineStore::Classify(int index) {
  colorings_[index] = ClassifyNetlistLine(lines_[index], index == 0 && firstLineIsTitle_);
}

// The lengths are those the strings keep, so this costs a pass over the lines, not over the text.
void TextLineStore::UpdateLongestLine() {
  longestLine_ = 0;
  for (const std::string& line : lines_) longestLine_ = std::max(longestLine_, static_cast<int>(line.size()));
}

}  // namespace orvane
