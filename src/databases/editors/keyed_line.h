// The text of a component, from which an editor takes the items that it knows. The rest is kept as it was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Words are separated by blanks, commas and "=". What stands in braces, parentheses or quotes is one word, and so is
// the name after "file" or "wavefile". Keywords match in any letter case. The text must outlive the object.
class KeyedLine {
 public:
  using Place = size_t;  // The index of a word.

  explicit KeyedLine(std::string_view text);

  // The first word of that text that has not been taken and is no other word's value.
  std::optional<Place> Find(std::string_view keyword) const;
  // Empty past the end, and for a word that has been taken.
  std::string_view Word(Place place) const;
  // Whether an "=" or a parenthesis follows the word, as in "m=2" and "step(1 2)".
  bool IsKey(Place place) const;
  // Takes the word with those that touch it, as in "1/(a+b)", and moves past them.
  std::string_view TakeAt(Place& place);
  // Takes the word alone.
  void Drop(Place place) { words_[place].taken = true; }

  // Takes the key and gives its value, which is empty when the key is absent.
  std::string TakeValue(std::string_view key);
  bool TakeFlag(std::string_view keyword);
  std::string Rest() const;

 private:
  struct Span {
    size_t start = 0;
    size_t end = 0;
    bool taken = false;
  };

  std::string_view GapBefore(Place place) const;

  std::string_view text_;
  std::vector<Span> words_;
};

// Adds an item that is not empty, after a blank when the line has some already.
void AppendItem(std::string& line, std::string_view item);
// Adds key=value unless the value is blank.
void AppendKeyedItem(std::string& line, std::string_view key, std::string_view value);
std::string_view WithoutQuotes(std::string_view text);

}  // namespace orvane
