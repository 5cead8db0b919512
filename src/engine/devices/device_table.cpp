// The device kinds that Orvane has. A new one needs a line in each of the two lists, in any place.
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "engine/core/device_type.h"

namespace orvane::ORVANE_PRECISION {

// clang-format off
DeviceType ResistorType();
DeviceType CapacitorType();
DeviceType BehavioralSourceType();
DeviceType NonlinearCapacitorType();
DeviceType VcvsType();
DeviceType VccsType();
DeviceType CccsType();
DeviceType CcvsType();
DeviceType SwitchType();
DeviceType Switch2Type();
DeviceType CurrentSwitchType();
DeviceType DiodeType();
DeviceType FowlerNordheimDiodeType();
DeviceType BjtType();
DeviceType MextramType();
DeviceType JfetType();
DeviceType MesfetType();
DeviceType VbicType();
DeviceType UrcType();
DeviceType TranlineType();
DeviceType LtraType();
DeviceType TxlType();
DeviceType CplType();
DeviceType Mos1Type();
DeviceType Mos2Type();
DeviceType Mos3Type();
DeviceType Mos6Type();
DeviceType Bsim1Type();
DeviceType Bsim2Type();
DeviceType Bsim3Type();
DeviceType B3soiType();
DeviceType EkvType();
DeviceType VdmosType();
DeviceType IgbtType();
DeviceType InductorType();
DeviceType MutualInductanceType();
DeviceType VoltageSourceType();
DeviceType CurrentSourceType();
DeviceType MachineType();
DeviceType SpecialFunctionType();
DeviceType CosimType();
DeviceType Bsim4Type();
DeviceType HisimHvType();

namespace {

// Pairs a kind with the function that builds its description. The function is called on demand, so
// listing a kind here costs nothing until a circuit asks for it.
struct DeviceTypeMaker {
  DeviceKind kind;
  DeviceType (*make)();
};

// Searched by kind, so the order is free; of two rows with the same kind the first would win. A
// kind without a row is no error here: the lookups below return null for it.
constexpr DeviceTypeMaker kDeviceTypeMakers[] = {
    {DeviceKind::kResistor, ResistorType},
    {DeviceKind::kCapacitor, CapacitorType},
    {DeviceKind::kBehavioralSource, BehavioralSourceType},
    {DeviceKind::kNonlinearCapacitor, NonlinearCapacitorType},
    {DeviceKind::kVcvs, VcvsType},
    {DeviceKind::kVccs, VccsType},
    {DeviceKind::kCccs, CccsType},
    {DeviceKind::kCcvs, CcvsType},
    {DeviceKind::kSwitch, SwitchType},
    {DeviceKind::kSwitch2, Switch2Type},
    {DeviceKind::kCurrentSwitch, CurrentSwitchType},
    {DeviceKind::kDiode, DiodeType},
    {DeviceKind::kFowlerNordheimDiode, FowlerNordheimDiodeType},
    {DeviceKind::kBjt, BjtType},
    {DeviceKind::kMextram, MextramType},
    {DeviceKind::kJfet, JfetType},
    {DeviceKind::kMesfet, MesfetType},
    {DeviceKind::kVbic, VbicType},
    {DeviceKind::kUrc, UrcType},
    {DeviceKind::kTranline, TranlineType},
    {DeviceKind::kLtra, LtraType},
    {DeviceKind::kTxl, TxlType},
    {DeviceKind::kCpl, CplType},
    {DeviceKind::kMos1, Mos1Type},
    {DeviceKind::kMos2, Mos2Type},
    {DeviceKind::kMos3, Mos3Type},
    {DeviceKind::kMos6, Mos6Type},
    {DeviceKind::kBsim1, Bsim1Type},
    {DeviceKind::kBsim2, Bsim2Type},
    {DeviceKind::kBsim3, Bsim3Type},
    {DeviceKind::kB3soi, B3soiType},
    {DeviceKind::kHisimHv, HisimHvType},
    {DeviceKind::kEkv, EkvType},
    {DeviceKind::kVdmos, VdmosType},
    {DeviceKind::kIgbt, IgbtType},
    {DeviceKind::kInductor, InductorType},
    {DeviceKind::kMutualInductance, MutualInductanceType},
    {DeviceKind::kVoltageSource, VoltageSourceType},
    {DeviceKind::kCurrentSource, CurrentSourceType},
    {DeviceKind::kMachine, MachineType},
    {DeviceKind::kSpecialFunction, SpecialFunctionType},
    {DeviceKind::kCosim, CosimType},
    {DeviceKind::kBsim4, Bsim4Type},
};
// clang-format on

// Each kind is made when it is first asked for: a run makes only the few that its circuit uses, where all of them,
// with their tables of parameters, cost as much as a short simulation.
struct LazyDeviceType {
  // Cannot be copied or moved, which ties each entry to its place in the static array.
  std::once_flag made;
  // Stays empty for a kind that has no maker; both lookups test it before they hand out a pointer.
  std::optional<DeviceType> type;
  // Filled from `type` and meaningful only when that is set.
  DeviceKindDesc desc;
};

// Returns the entry of a kind and fills it on the first request. Later requests find the flag set
// and go straight to the stored entry, so the pointers handed out below stay the same for the rest
// of the run.
const LazyDeviceType& MadeDeviceType(DeviceKind kind) {
  static std::array<LazyDeviceType, kDeviceKindCount> table;
  // The kind is used as an index without a check, so its number must lie from 0 to
  // kDeviceKindCount − 1.
  LazyDeviceType& entry = table[static_cast<int>(kind)];
  // Threads that ask for the same kind at once wait here until one of them has filled the entry.
  // Different kinds have flags of their own and do not hold each other up.
  std::call_once(entry.made, [&] {
    const auto maker = std::ranges::find(kDeviceTypeMakers, kind, &DeviceTypeMaker::kind);
    // An ordinary return still sets the flag, so a kind without a maker is searched for once and
    // remains empty.
    if (maker == std::end(kDeviceTypeMakers)) return;
    const DeviceType& type = entry.type.emplace(maker->make());
    // Catches a row that pairs a kind with the wrong function. An exception leaves the flag unset,
    // so the next request tries again and throws again instead of using the wrong type.
    if (type.kind != kind) throw std::logic_error("The list of device kinds names one under another's kind.");
    entry.desc = {type.instanceParams.Descs(), type.modelParams.Descs(), type.hasBuiltInType, type.ownDefaultChannel};
  });
  return entry;
}

}  // namespace

const DeviceType* FindDeviceType(DeviceKind kind) {
  const LazyDeviceType& entry = MadeDeviceType(kind);
  return entry.type ? &*entry.type : nullptr;
}

// Goes through the same entry as FindDeviceType, so asking for the description alone also makes
// the type.
const DeviceKindDesc* DescribeDeviceKind(DeviceKind kind) {
  const LazyDeviceType& entry = MadeDeviceType(kind);
  return entry.type ? &entry.desc : nullptr;
}

}  // namespace orvane::ORVANE_PRECISION
