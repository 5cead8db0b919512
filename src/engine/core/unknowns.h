// The unknowns of a circuit, numbered as they appear: node voltages and branch currents. Ground is number 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/name_table.h"
#include "engine/core/device_records.h"

namespace orvane::ORVANE_PRECISION {

class Unknowns {
 public:
  Unknowns() { Node("0"); }

  // These find or create: "name", "instance#suffix" and "instance#branch".
  Equation Node(std::string_view name) { return Intern(name, false); }
  Equation MakeInternalNode(const DeviceInstance& instance, std::string_view suffix);
  Equation MakeBranchEquation(const DeviceInstance& instance, std::string_view suffix = "branch");

  std::optional<Equation> Find(std::string_view name) const;
  // Room for this many unknowns in all.
  void Reserve(size_t count) {
    names_.Reserve(count);
    isBranch_.reserve(count);
  }

  // With ground.
  int size() const { return names_.size(); }
  std::string_view Name(Equation unknown) const { return names_[unknown]; }
  bool IsBranch(Equation unknown) const { return isBranch_[unknown]; }
  // For messages: node "out", or the current of V1.
  std::string Describe(Equation unknown) const;
  // Of an enciphered library: messages do not name it.
  void Hide(Equation unknown);

 private:
  // Each node that a card names passes here.
  Equation Intern(std::string_view name, bool isBranch) {
    const auto [index, isNew] = names_.Intern(name);
    if (isNew) {
      isBranch_.push_back(isBranch);
    } else if (isBranch) {
      isBranch_[index] = true;  // A card may have named the branch as a node before its element was set up.
    }
    return index;
  }

  NameTable names_;
  std::vector<char> isBranch_;
  std::vector<char> hidden_;
};

}  // namespace orvane::ORVANE_PRECISION
