/*
 * Decides what a net name means and which name a net goes by. The predicates work on the text of a
 * name alone, except that ground also depends on the live project's settings. PreferNetName ranks
 * two names while nets are being merged; the functions that take a sheet apply the outcome, which
 * they read from `netAliases`.
 */
#include "schematic/files/net_names.h"

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

// Whether the name is the prefix and a number that is padded with zeros to exactly that width.
bool IsGeneratedName(std::string_view name, std::string_view prefix, std::size_t width) {
  // With prefix "N" and width 3, N007 and N1234 match, but N12 and N0007 do not.
  if (!name.starts_with(prefix)) return false;
  const std::string_view digits = name.substr(prefix.size());
  return IsDigitsOnly(digits) && (digits.size() == width || (digits.size() > width && digits.front() != '0'));
}

// The nets between the parentheses of a V(...), renamed.
std::string RenameNetList(const SchematicSheet& sheet, std::string_view nets) {
  std::vector<std::string_view> names = Split(nets, ',');
  for (std::string_view& name : names) {
    const std::string_view survivor = SurvivingNetName(sheet, TrimBlanks(name));
    // Ground is written as "0" only where an alias led to it; a name without an alias keeps its
    // spelling and its blanks.
    if (survivor != TrimBlanks(name)) name = IsGroundNetName(survivor) ? "0" : survivor;
  }
  return Join(names, ",");
}

}  // namespace

bool NameSet::Insert(std::string_view name) { return lowerCaseNames_.insert(ToLower(name)).second; }

bool NameSet::Contains(std::string_view name) const {
  return !lowerCaseNames_.empty() && lowerCaseNames_.contains(ToLower(name));
}

// The name is not added to the set, so a caller must keep `counter` between calls to avoid getting
// it twice. With N001 taken and a counter of 0, the result is N002 and the counter 2.
std::string NameSet::NextUnused(const char* format, int& counter) const {
  std::string name;
  do {
    name = Format(format, ++counter);
  } while (Contains(name));
  return name;
}

bool IsGroundNetName(std::string_view name) {
  if (name == "0") return true;
  const DesignProject& project = LiveDesignProject();
  if (project.mode != DesignEnvironmentMode::kProject) return EqualsNoCase(name, "GND");
  if (EqualsNoCase(name, "GND") && project.projectSettings.gndTo0) return true;
  // This setting takes in names such as AGND, and also plain GND when `gndTo0` is off.
  return project.projectSettings.xgndxTo0 && ContainsNoCase(name, "GND");
}

bool IsNoConnectNetName(std::string_view name) {
  return name.empty() || (IsPrefixNoCase("NC_", name) && IsDigitsOnly(name.substr(3)));
}

NameSet PortNames(const SchematicSheet& sheet) {
  NameSet names;
  for (const SheetPort& port : sheet.ports) {
    names.Insert(port.name);
    for (const std::string& member : ExpandNetNames(port.name)) names.Insert(member);
  }
  return names;
}

// The tests run from strongest to weakest: port, non-empty, ground, not generated, all digits.
// Between two plain names the candidate wins, so the result depends on the order in which names
// are offered.
bool PreferNetName(const NameSet& portNames, std::string_view current, std::string_view candidate) {
  if (portNames.Contains(current) != portNames.Contains(candidate)) return portNames.Contains(candidate);
  if (current.empty() || candidate.empty()) return !candidate.empty();
  if (IsGroundNetName(candidate) || IsGroundNetName(current)) return IsGroundNetName(candidate);
  for (const auto& [prefix, width] : {std::pair{"NC_", 2}, std::pair{"N", 3}}) {
    if (IsGeneratedName(current, prefix, width)) return true;
    if (IsGeneratedName(candidate, prefix, width)) return false;
  }
  if (IsDigitsOnly(candidate) || IsDigitsOnly(current)) return IsDigitsOnly(candidate);
  // Without a '[' the inner search gives the end position, and the outer one then finds nothing.
  const bool isBusMember = candidate.find(']', candidate.find('[')) != kNotFound;
  return !isBusMember;
}

// Looks up one step only, so chains in `netAliases` must have been flattened. The view points into
// `name` or the sheet and must not outlive either.
std::string_view SurvivingNetName(const SchematicSheet& sheet, std::string_view name) {
  if (sheet.netAliases.empty()) return name;
  const auto alias = sheet.netAliases.find(ToLower(name));
  return alias == sheet.netAliases.end() ? name : std::string_view(alias->second);
}

std::vector<std::string> ExpandNetNames(const SchematicSheet& sheet, std::string_view text) {
  std::vector<std::string> members = ExpandNetNames(text);
  for (std::string& member : members) member = std::string(SurvivingNetName(sheet, member));
  return members;
}

std::string RenameVoltageRefs(const SchematicSheet& sheet, std::string_view text) {
  if (sheet.netAliases.empty()) return std::string(text);
  std::string renamed;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Keeps the end of a longer name, as in INV(a), from being taken for a voltage.
    const bool endsLongerName = i > 0 && IsNameStartChar(text[i - 1]);
    const std::size_t closer = !endsLongerName && IsPrefixNoCase("V(", text.substr(i)) ? text.find(')', i) : kNotFound;
    if (closer == kNotFound) {
      renamed += text[i];
      continue;
    }
    renamed += text.substr(i, 2);
    renamed += RenameNetList(sheet, text.substr(i + 2, closer - i - 2)) + ')';
    i = closer;
  }
  return renamed;
}

}  // namespace orvane
