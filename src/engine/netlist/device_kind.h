// What the reader knows of a device kind: its place in the device table and the names and types of its parameters.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class BehavioralExpr;

// In the order of the device table.
enum class DeviceKind {
  kUrc,
  kBehavioralSource,
  kBjt,
  kVbic,
  kMextram,
  kBsim1,
  kBsim2,
  kBsim3,
  kBsim4,
  kB3soi,
  kEkv,
  kMos1,
  kMos2,
  kMos3,
  kMos6,
  kVdmos,
  kCapacitor,
  kNonlinearCapacitor,
  kCccs,
  kCcvs,
  kCurrentSwitch,
  kDiode,
  kFowlerNordheimDiode,
  kInductor,
  kMutualInductance,
  kCurrentSource,
  kJfet,
  kLtra,
  kMesfet,
  kResistor,
  kSwitch,
  kSwitch2,
  kTranline,
  kVccs,
  kVcvs,
  kVoltageSource,
  kSpecialFunction,
  kTxl,
  kCpl,
  kCosim,
  kHisimHv,
  kMachine,
  kIgbt,
};
inline constexpr int kDeviceKindCount = static_cast<int>(DeviceKind::kIgbt) + 1;

// The kind's name in messages, such as "BSIM4".
std::string_view DeviceKindName(DeviceKind kind);

// How a parameter's value is written, and the member of ParamValue that receives it.
enum class ParamType {
  kFlag,          // integer: 1, or n of "name=n"
  kInteger,       // integer
  kReal,          // real
  kText,          // text, without quotes and in its own letter case
  kInstanceName,  // text: the full name of an element of the same subcircuit call
  kExpression,    // expression, also for noise densities over "freq"
  kLaplace,       // expression over "s"
  kRealVector,    // reals
  kPwl,           // reals: t0, v0, t1, v1 ... with files, repeats and scale factors applied
};

// One row of a parameter table. A parameter is known by the position of its row; an alias is a row of its own.
struct ParamDesc {
  std::string_view name;  // lower case, as cards are read; a row spelled otherwise is never found
  ParamType type;
};

struct ParamValue {
  double real = 0;
  int integer = 0;
  std::string text;
  std::vector<double> reals;
  std::shared_ptr<const BehavioralExpr> expression;
};

// The channel of a MOSFET.
struct ChannelSize {
  double length = 0;
  double width = 0;
};

struct DeviceKindDesc {
  std::span<const ParamDesc> instanceParams;
  std::span<const ParamDesc> modelParams;
  // For a kind whose cards name a built-in type where others name a model: whether there is a type of this name.
  bool (*hasBuiltInType)(std::string_view name) = nullptr;
  // For a kind that sizes a device without l or w itself, whatever the run options defl and defw say.
  std::optional<ChannelSize> ownDefaultChannel;
};

}  // namespace orvane
