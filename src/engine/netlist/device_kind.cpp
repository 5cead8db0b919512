/*
 * Gives each device kind its name for messages, from an array indexed by the kind's number.
 */
#include "engine/netlist/device_kind.h"

namespace orvane {

std::string_view DeviceKindName(DeviceKind kind) {
  // The names stand in the order of the DeviceKind enumerators: kUrc is 0 and gives "URC", kBsim4
  // is 8 and gives "BSIM4". A kind inserted into the enum needs its name at the same place here,
  // or the kinds after it take their neighbours' names. Spellings can differ from the enumerators,
  // as "NLC" for kNonlinearCapacitor does.
  constexpr std::string_view kNames[] = {"URC",
                                         "ASRC",
                                         "BJT",
                                         "VBIC",
                                         "MEXTRAM",
                                         "BSIM1",
                                         "BSIM2",
                                         "BSIM3",
                                         "BSIM4",
                                         "B3SOI",
                                         "EKV",
                                         "Mos1",
                                         "Mos2",
                                         "Mos3",
                                         "Mos6",
                                         "Vdmos1",
                                         "Capacitor",
                                         "NLC",
                                         "CCCS",
                                         "CCVS",
                                         "CSwitch",
                                         "Diode",
                                         "Fowler-Nordheim Diode",
                                         "Inductor",
                                         "mutual",
                                         "Isource",
                                         "JFET",
                                         "LTRA",
                                         "MES",
                                         "Resistor",
                                         "Switch",
                                         "Switch2",
                                         "Tranline",
                                         "VCCS",
                                         "VCVS",
                                         "Vsource",
                                         "Special function",
                                         "TransLine",
                                         "CplLines",
                                         "COSIM",
                                         "HiSIMHV",
                                         "Machine",
                                         "IGBT"};
  // The count is taken from the last enumerator, kIgbt, so a missing or surplus name stops the
  // build. Two names in the wrong order pass unnoticed.
  static_assert(std::size(kNames) == kDeviceKindCount);
  // The index is not checked, so the kind must be one of the enumerators. The view points to a
  // string literal and stays valid for the whole run.
  return kNames[static_cast<int>(kind)];
}

}  // namespace orvane
