// The device kinds that Orvane has. A new one needs a line in each of the two lists, in any place.
#include <array>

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

constexpr DeviceType (*kDeviceTypeMakers[])() = {
    ResistorType,
    CapacitorType,
    BehavioralSourceType,
    NonlinearCapacitorType,
    VcvsType,
    VccsType,
    CccsType,
    CcvsType,
    SwitchType,
    Switch2Type,
    CurrentSwitchType,
    DiodeType,
    FowlerNordheimDiodeType,
    BjtType,
    MextramType,
    JfetType,
    MesfetType,
    VbicType,
    UrcType,
    TranlineType,
    LtraType,
    TxlType,
    CplType,
    Mos1Type,
    Mos2Type,
    Mos3Type,
    Mos6Type,
    Bsim1Type,
    Bsim2Type,
    Bsim3Type,
    B3soiType,
    HisimHvType,
    EkvType,
    VdmosType,
    IgbtType,
    InductorType,
    MutualInductanceType,
    VoltageSourceType,
    CurrentSourceType,
    MachineType,
    SpecialFunctionType,
    CosimType,
    Bsim4Type,
};
// clang-format on

using DeviceTypeTable = std::array<std::optional<DeviceType>, kDeviceKindCount>;

DeviceTypeTable MakeDeviceTypeTable() {
  DeviceTypeTable table;
  for (const auto make : kDeviceTypeMakers) {
    DeviceType type = make();
    table[static_cast<int>(type.kind)] = std::move(type);
  }
  return table;
}

}  // namespace

const DeviceType* FindDeviceType(DeviceKind kind) {
  static const DeviceTypeTable table = MakeDeviceTypeTable();
  const std::optional<DeviceType>& type = table[static_cast<int>(kind)];
  return type ? &*type : nullptr;
}

}  // namespace orvane::ORVANE_PRECISION
