/*
 * Keeps a settings text as a list of sections, each a list of entries in file order, and writes it
 * back in that order. Parse builds it with the same FindOrAddSection and Set that later changes
 * use, so a section that appears twice is merged into the first, and a repeated key keeps its
 * first place with its last value. Lines that are no entries are stored with an empty key, which
 * the other methods must allow for.
 */
#include "foundation/ini_file.h"

#include <algorithm>
#include <iterator>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// The first match, or null. It points into the vector itself, so it holds only until that vector
// grows or loses items.
template <typename Items, typename Member>
auto* FindNamed(Items& items, Member member, std::string_view name) {
  const auto found = std::ranges::find_if(items, [&](const auto& item) { return EqualsNoCase(item.*member, name); });
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  std::string_view section;
  for (std::string_view line : SplitLines(text)) {
    line = TrimBlanks(line);
    if (line.starts_with('[')) {
      // "[ab]" has its bracket at 3, which gives a length of 2. Without a "]" the length is huge
      // and substr takes the rest of the line.
      section = TrimBlanks(line.substr(1, line.find(']') - 1));
      // Added at once, so that a section without entries is kept too.
      ini.FindOrAddSection(section);
    } else if (const size_t equals = line.find('='); equals != kNotFound && equals != 0 && !line.starts_with(';')) {
      // Split at the first "=", so "a = b=c" gives key "a" and value "b=c".
      ini.Set(section, TrimRight(line.substr(0, equals)), TrimLeft(line.substr(equals + 1)));
    } else if (!line.empty()) {
      // Comments, and lines that are not entries, go back where they were.
      ini.FindOrAddSection(section).entries.push_back(Entry{.key = {}, .value = std::string(line)});
    }
  }
  return ini;
}

bool IniFile::IsSettingsText(std::string_view text) {
  // Taken as unsigned, because accented letters in a signed char would be negative and count as
  // control characters.
  const auto isControl = [](unsigned char c) { return c < ' ' && c != '\t' && c != '\n' && c != '\r'; };
  if (std::ranges::any_of(text, isControl)) return false;
  bool inSection = false;
  for (std::string_view line : SplitLines(text)) {
    line = TrimBlanks(line);
    if (line.empty() || line.starts_with(';') || line.starts_with('#')) continue;
    // Entries count only after a complete header; one that comes earlier makes the text something
    // other than settings.
    if (line.starts_with('[') && line.find(']') != kNotFound) {
      inSection = true;
    } else if (!inSection || line.find('=') == kNotFound || line.starts_with('=')) {
      return false;
    }
  }
  return true;
}

IniFile IniFile::Load(const std::string& path) {
  const auto file = ReadTextFile(path);
  return file ? Parse(file->text) : IniFile();
}

// A nameless section further down keeps its "[]", or its lines would join the section above when
// read again.
std::string IniFile::ToText() const {
  std::string text;
  for (const Section& section : sections_) {
    // What stands above the first section has no name.
    if (!section.name.empty() || &section != &sections_.front()) AppendFormat(text, "[%s]\n", section.name);
    for (const Entry& entry : section.entries) {
      // Both formats take the same two arguments; an empty key prints as nothing before the kept
      // line.
      AppendFormat(text, entry.key.empty() ? "%s%s\n" : "%s=%s\n", entry.key, entry.value);
    }
  }
  return text;
}

Status IniFile::Save(const std::string& path) const {
  MakeFolders(StripFileName(path));
  return SaveTextFile(path, ToText());
}

// A key with an empty value gives an empty text, so callers can tell it from a missing key.
std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const Section* found = FindNamed(sections_, &Section::name, section);
  const Entry* entry = found ? FindNamed(found->entries, &Entry::key, key) : nullptr;
  return entry ? std::optional(entry->value) : std::nullopt;
}

std::vector<IniFile::Entry> IniFile::Entries(std::string_view section) const {
  std::vector<Entry> entries;
  if (const Section* found = FindNamed(sections_, &Section::name, section)) {
    std::ranges::copy_if(found->entries, std::back_inserter(entries),
                         [](const Entry& entry) { return !entry.key.empty(); });
  }
  return entries;
}

// The reference holds only until another section is added, which may move them all.
IniFile::Section& IniFile::FindOrAddSection(std::string_view name) {
  Section* found = FindNamed(sections_, &Section::name, name);
  return found ? *found : sections_.emplace_back(Section{std::string(name)});
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  Section& found = FindOrAddSection(section);
  Entry* entry = FindNamed(found.entries, &Entry::key, key);
  if (!entry) entry = &found.entries.emplace_back(Entry{std::string(key)});
  // A line end inside a value would start a new line in the file and be parsed as something else,
  // so "a\nb" is stored as "a b".
  entry->value = Join(SplitLines(value), " ");
}

// The section stays, even when its last entry goes.
void IniFile::Remove(std::string_view section, std::string_view key) {
  if (Section* found = FindNamed(sections_, &Section::name, section)) {
    std::erase_if(found->entries, [&](const Entry& entry) { return EqualsNoCase(entry.key, key); });
  }
}

}  // namespace orvane
