// The heads of the model and instance records of every device kind.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/common/fatal_error.h"
#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

struct DeviceType;

// The number of an unknown, a node voltage or a branch current, and of its row in the matrix.
using Equation = int;
inline constexpr Equation kGround = 0;
inline constexpr Equation kNoTerminal = -1;  // An optional terminal that the card leaves out.

struct DeviceModel {
  const DeviceType* type = nullptr;
  std::string name;
  bool hidden = false;  // Defined in an enciphered library.

  std::string DisplayName() const { return hidden ? "A model of an enciphered library" : name; }
};

inline constexpr std::string_view kHiddenTableName = "<enciphered>";

// Models and instances never move, so they may point at one another.
struct DeviceInstance {
  static constexpr int kTerminals = 8;  // An instance with more takes the rest in `std::vector<Equation> moreNodes`.

  const DeviceModel* model = nullptr;
  std::string_view name;  // "r5", or "r:x1:5" inside a subcircuit.
  std::array<Equation, kTerminals> nodes{};
  bool unsaved = false;  // A part of another element, with no variable of its own in the raw file.
  bool hidden = false;   // From an enciphered library, whose text no message may show.
  std::string_view shownIn;  // Of a hidden instance: the innermost call that the user wrote, "x1"; may be empty.
  std::string_view writtenName;  // Of a top-level element, as its card spells it: "RLoad". May be empty.
  // The number of devices in parallel. With 0 the instance is out of the circuit: no operation visits it, and its
  // currents read 0. Every pass reads it first, so it lies last, beside the fields of the kind's record.
  Real m = 1;

  std::string DisplayName() const {
    if (!hidden) return writtenName.empty() ? FormatInstanceName(name) : std::string(writtenName);
    if (shownIn.empty()) return "An element of an enciphered library";
    return "An element of an enciphered library in " + FormatInstanceName(shownIn);
  }
  // The two heads of its column in the operating-point tables.
  std::string TableName() const {
    if (!hidden) return std::string(name);
    return shownIn.empty() ? std::string(kHiddenTableName) : FormatInstanceName(shownIn).append(":").append(kHiddenTableName);
  }
  std::string TableModelName() const {
    return hidden || model->hidden ? std::string(kHiddenTableName) : model->name;
  }
  bool InSubcircuit() const { return name.find(':') != name.npos; }
};

template <class Model>
const Model& ModelOf(const DeviceInstance& instance) {
  return static_cast<const Model&>(*instance.model);
}

}  // namespace orvane::ORVANE_PRECISION
