#include "engine/core/unknowns.h"

namespace orvane::ORVANE_PRECISION {

Equation Unknowns::MakeInternalNode(const DeviceInstance& instance, std::string_view suffix) {
  return Intern(Format("%s#%s", instance.name, suffix), false);
}

Equation Unknowns::MakeBranchEquation(const DeviceInstance& instance, std::string_view suffix) {
  return Intern(Format("%s#%s", instance.name, suffix), true);
}

std::optional<Equation> Unknowns::Find(std::string_view name) const {
  const int index = name == "gnd" ? kGround : names_.Find(name);
  if (index == NameTable::kAbsent) return std::nullopt;
  return index;
}

std::string Unknowns::Describe(Equation unknown) const {
  const std::string_view name = Name(unknown);
  if (!IsBranch(unknown)) return Format("node \"%s\"", name);
  return Format("the current of %s", FormatInstanceName(name.substr(0, name.rfind('#'))));
}

Equation Unknowns::Intern(std::string_view name, bool isBranch) {
  const auto [index, isNew] = names_.Intern(name);
  if (isNew) isBranch_.push_back(isBranch);
  isBranch_[index] |= isBranch;  // A card may have named the branch as a node before its element was set up.
  return index;
}

}  // namespace orvane::ORVANE_PRECISION
