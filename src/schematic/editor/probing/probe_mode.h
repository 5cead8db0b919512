// The mouse of a schematic window while no tool is in use: it tells what lies under it, and plots it on a click.
#pragma once

#include <optional>
#include <string>

#include "schematic/drawing/pointer_mode.h"
#include "schematic/editor/probing/prober.h"

namespace orvane {

class CAscView;

class ProbeMode : public PointerMode {
 public:
  explicit ProbeMode(CAscView& view) : view_(view) {}

  // Voltages are taken against this net of the sheet from now on. Ground removes the reference, and a bus is refused.
  void SetReference(const std::string& net, SheetPoint markAt);
  void ClearProbes();
  Prober MakeProber() const;

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override;
  void OnRelease(const PointerEvent& event) override;
  bool OnRightClick(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return offer_.pointer; }
  std::string Hint() const override { return offer_.hint; }
  bool PansOnDrag() const override { return !start_; }

 private:
  struct ProbeMark {
    std::string net;  // As the sheet names it.
    SheetPoint point;
  };

  SheetHit HitUnder(const PointerEvent& event) const;
  ProbeOffer OfferAt(const PointerEvent& event) const;
  bool IsNearReferenceProbe(SheetPoint point) const;
  void PressOnNet(const SheetHit& hit, const PointerEvent& event);
  void Plot(const ProbeOffer& offer, const PointerEvent& event) const;
  void OpenBlockUnder(const PointerEvent& event) const;
  void CrossProbeLayout(const SheetHit& hit) const;

  CAscView& view_;
  ProbeOffer offer_;
  std::optional<ProbeMark> start_;  // Of a press that a release on another net would make a differential probe.
  std::optional<ProbeMark> reference_;
  bool doubleClicked_ = false;
};

// The next release of the button chooses the reference node.
class ProbeReferenceMode : public PointerMode {
 public:
  explicit ProbeReferenceMode(CAscView& view) : view_(view) {}

  void OnMove(const PointerEvent& event) override;
  void OnRelease(const PointerEvent& event) override;
  Pointer Shape() const override { return Pointer::kDifferentialProbe; }
  std::string Hint() const override { return hint_; }

 private:
  CAscView& view_;
  std::string hint_;
};

}  // namespace orvane
