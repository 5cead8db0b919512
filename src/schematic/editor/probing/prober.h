// Works out what a click on a sheet would plot, and how to tell the user so. It needs no window.
#pragma once

#include <string>
#include <vector>

#include "platform/pointers.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/schematic_style.h"
#include "schematic/editor/sheet_scope.h"

namespace orvane {

class CRawData;

struct ProbeOffer {
  std::string hint;
  Pointer pointer = SchematicCrosshair();
  std::vector<std::string> traces = {};  // Several for a bus or an array: the user picks one.
};

struct ProbeSources {
  CRawData* waveforms = nullptr;  // Null while there is nothing to plot into.
  CRawData* operatingPoint = nullptr;
  std::string reference;  // The qualified net against which voltages are taken; empty for ground.
};

class Prober {
 public:
  Prober(SheetScope scope, ProbeSources sources) : scope_(std::move(scope)), sources_(std::move(sources)) {}

  // With Alt held, a wire stands for its current and a part for its power.
  ProbeOffer OfferFor(const SheetHit& hit, bool alt) const;

  // For a drag from one net of the sheet to another.
  ProbeOffer OfferForDrag(const std::string& fromNet, const std::string& toNet) const;

  // Whether the waveforms hold the net's voltage, or that of a member.
  bool HoldsVoltage(const std::string& net) const;

 private:
  ProbeOffer OfferForText(const SheetHit& hit) const;
  ProbeOffer OfferForNet(const SheetHit& hit) const;
  ProbeOffer OfferForWireCurrent(const SheetHit& hit) const;
  ProbeOffer OfferForVoltage(const std::string& net) const;
  ProbeOffer OfferForPart(const SheetHit& hit, bool alt) const;
  ProbeOffer OfferForPartTrace(const SheetHit& hit, bool alt) const;
  std::vector<std::string> VoltageTraces(const std::string& net, const std::string& against) const;
  std::vector<std::string> CurrentTraces(const SheetHit& hit) const;
  std::string OperatingPointOfPart(const SheetHit& hit) const;
  std::string OperatingPointText(const std::string& expression) const;
  bool IsNoise() const;

  SheetScope scope_;
  ProbeSources sources_;
};

// While the user chooses what a run saves: the offer's trace is the entry of the list that a click would pick.
ProbeOffer OfferForSaving(const SheetScope& scope, const SheetHit& hit);

}  // namespace orvane
