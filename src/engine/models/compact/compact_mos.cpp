#include "engine/models/compact/compact_mos.h"

#include <algorithm>
#include <charconv>

namespace orvane::ORVANE_PRECISION {
namespace {

// The fields of a version text are separated by points, blanks and tabs.
class VersionFields {
 public:
  explicit VersionFields(std::string_view text) : rest_(text) { Skip(); }

  bool AtEnd() const { return rest_.empty(); }
  // The number that the next field begins with: 0 when it has none, or when the text has no more fields.
  long Next() {
    const size_t end = std::min(rest_.find_first_of(kSeparators), rest_.size());
    const std::string_view field = rest_.substr(0, end);
    rest_.remove_prefix(end);
    Skip();
    long value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
  }

 private:
  static constexpr std::string_view kSeparators = ". \t";
  void Skip() { rest_.remove_prefix(std::min(rest_.find_first_not_of(kSeparators), rest_.size())); }

  std::string_view rest_;
};

}  // namespace

bool IsCompatibleVersion(std::string_view supported, std::string_view wanted) {
  VersionFields ours(supported);
  VersionFields theirs(wanted);
  if (theirs.AtEnd()) return true;
  if (ours.Next() != theirs.Next()) return false;
  while (!ours.AtEnd()) {
    const long own = ours.Next();
    const long asked = theirs.Next();
    if (own != asked) return own > asked;
  }
  while (!theirs.AtEnd()) {
    if (theirs.Next() != 0) return false;
  }
  return true;
}

}  // namespace orvane::ORVANE_PRECISION
