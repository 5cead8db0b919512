/*
 * Names the unknowns that devices create, looks unknowns up by name, and words them for messages,
 * where a hidden one shows only its sort.
 */
#include "engine/core/unknowns.h"

namespace orvane::ORVANE_PRECISION {

Equation Unknowns::MakeInternalNode(const DeviceInstance& instance, std::string_view suffix) {
  const Equation unknown = Intern(Format("%s#%s", instance.name, suffix), false);
  if (instance.hidden) Hide(unknown);
  return unknown;
}

Equation Unknowns::MakeBranchEquation(const DeviceInstance& instance, std::string_view suffix) {
  const Equation unknown = Intern(Format("%s#%s", instance.name, suffix), true);
  if (instance.hidden) Hide(unknown);
  return unknown;
}

void Unknowns::Hide(Equation unknown) {
  // `hidden_` reaches only as far as the highest unknown hidden so far, so a reader must check its
  // size first.
  if (hidden_.size() <= static_cast<size_t>(unknown)) hidden_.resize(unknown + 1);
  hidden_[unknown] = true;
}

std::optional<Equation> Unknowns::Find(std::string_view name) const {
  const int index = name == "gnd" ? kGround : names_.Find(name);
  if (index == NameTable::kAbsent) return std::nullopt;
  return index;
}

std::string Unknowns::Describe(Equation unknown) const {
  const std::string_view name = Name(unknown);
  const bool hidden = static_cast<size_t>(unknown) < hidden_.size() && hidden_[unknown];
  if (hidden) return IsBranch(unknown) ? "a current of an enciphered library" : "a node of an enciphered library";
  if (!IsBranch(unknown)) return Format("node \"%s\"", name);
  // Cuts at the last '#': "V1#branch" gives "V1", and an instance name that holds a '#' itself
  // keeps it.
  return Format("the current of %s", FormatInstanceName(name.substr(0, name.rfind('#'))));
}

}  // namespace orvane::ORVANE_PRECISION
