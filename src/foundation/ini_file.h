// A settings file of [sections] and key=value lines. Names ignore case; order, unknown entries and comments are kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/status.h"

namespace orvane {

class IniFile {
 public:
  struct Entry {
    std::string key;
    std::string value;
    bool operator==(const Entry&) const = default;
  };

  static IniFile Parse(std::string_view text);
  // Text that is nothing but [sections], key=value lines within them, comments and blank lines, as a settings file
  // holds; an empty text is one too. A netlist, a schematic or binary data is none.
  static bool IsSettingsText(std::string_view text);
  // A file that is missing or unreadable is an empty one.
  static IniFile Load(const std::string& path);
  std::string ToText() const;
  // Makes the folder when it is missing.
  Status Save(const std::string& path) const;

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::vector<Entry> Entries(std::string_view section) const;
  // Line ends in the value become blanks.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  void Remove(std::string_view section, std::string_view key);

  bool operator==(const IniFile&) const = default;

 private:
  struct Section {
    std::string name;
    std::vector<Entry> entries;  // A line kept as it stands, such as a comment, has no key.
    bool operator==(const Section&) const = default;
  };

  Section& FindOrAddSection(std::string_view name);

  std::vector<Section> sections_;
};

}  // namespace orvane
