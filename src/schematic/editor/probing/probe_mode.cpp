/*
 * Turns the pointer's events over a schematic into hints, plotted traces, cross-probing and two
 * probe marks. Each event is hit-tested afresh, and the hit goes to a Prober built for the
 * occasion from the sheet's scope and the current run data. A press plots at once or, on a net
 * with ordinary waveforms and no reference, records start_, from which the release makes a plain
 * or a differential voltage. The reference is picked in a temporary tool, which hands it back
 * through SetReference, and later offers take voltages against it.
 */
#include "schematic/editor/probing/probe_mode.h"

#include <QProcess>
#include <QStringList>
#include <utility>

#include "expr/bus_names.h"
#include "foundation/messages.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/editor/placing_modes.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "viewer/dialogs/save_traces_dialog.h"

namespace orvane {
namespace {

// In sheet units, whereas kMarkSize is in pixels: zooming changes the area on screen where the
// mark can be grabbed, but not the size of its picture.
constexpr int kMarkReach = 7;
constexpr PixelSize kMarkSize{24, 24};

// The tip of the probe is the picture's lower left corner.
void DrawProbe(SheetPainter& painter, std::string_view icon, SheetPoint tip) {
  // With the tip at pixel (100, 100) the picture fills x 100 to 124 and y 76 to 100, as y grows
  // downwards.
  const auto [x, y] = painter.Mapping().ToPixel(tip);
  painter.GetCanvas().DrawIcon(icon, {x, y - kMarkSize.height, x + kMarkSize.width, y});
}

}  // namespace

// The mark keeps the net as the sheet names it, so it is qualified here at each use. Without a
// plottable waveform the reference is passed as empty, which means ground.
Prober ProbeMode::MakeProber() const {
  const SheetScope scope = view_.Doc().Scope();
  const CRawDoc* waveform = view_.Runs().PlottableWaveform();
  return {scope,
          {.waveforms = waveform ? &waveform->Data() : nullptr,
           .operatingPoint = view_.Runs().OperatingPoint().get(),
           .reference = waveform && reference_ ? scope.QualifyNetName(reference_->net) : ""}};
}

void ProbeMode::SetReference(const std::string& net, SheetPoint markAt) {
  // Clearing comes first, so a refused bus or a net without a stored voltage leaves ground as the
  // reference, not the former node.
  ClearProbes();
  if (HasBusSyntax(net)) return MsgBoxF("\"%s\" is a BUS.\n A BUS can not be set as the node reference.", net);
  if (MakeProber().HoldsVoltage(net)) reference_ = {net, markAt};
}

void ProbeMode::ClearProbes() {
  start_.reset();
  reference_.reset();
  view_.InvalidateOverlay();
}

SheetHit ProbeMode::HitUnder(const PointerEvent& event) const {
  // A drag can only end on a net, so once it has begun pins are asked for as nets, just as with
  // Shift.
  const bool wantsNet = event.modifiers.shift || start_;
  return HitTestItem(view_.Doc().Sheet(), event.At(), wantsNet ? PinHits::kNet : PinHits::kNetOfSimpleParts);
}

bool ProbeMode::IsNearReferenceProbe(SheetPoint point) const {
  return reference_ && view_.Runs().PlottableWaveform() &&
         SheetBox::Around(reference_->point, kMarkReach).Contains(point);
}

ProbeOffer ProbeMode::OfferAt(const PointerEvent& event) const {
  const SheetHit hit = HitUnder(event);
  if (view_.Runs().SaveTracesDialog()) return OfferForSaving(view_.Doc().Scope(), hit);
  // Away from a net the drag stays alive but offers no trace, so letting go there has nothing to
  // plot.
  if (start_)
    return hit.IsNet() ? MakeProber().OfferForDrag(start_->net, hit.name) : ProbeOffer{.pointer = Pointer::kProbeStart};
  if (!hit && FindShapeNear(view_.Doc().Sheet(), event.At())) {
    return {"Right click to edit line type of this graphic object (solid, dash, dot, etc.)"};
  }
  ProbeOffer offer = MakeProber().OfferFor(hit, event.modifiers.alt);
  if (IsNearReferenceProbe(event.At())) offer.hint += "  Drag to move.";
  return offer;
}

void ProbeMode::OnMove(const PointerEvent& event) {
  // OfferAt words its answer for a drag as long as start_ is set, so a drag whose button is no
  // longer down must be dropped first.
  if (!event.leftHeld) start_.reset();
  offer_ = OfferAt(event);
}

void ProbeMode::OnPress(const PointerEvent& event) {
  // Must precede HitUnder and OfferAt, as both read start_ and would take this press for the end
  // of an earlier drag.
  start_.reset();
  doubleClicked_ = event.doubleClick && !event.modifiers.alt;
  const SheetHit hit = HitUnder(event);
  const ProbeOffer offer = OfferAt(event);
  if (CSaveTracesDlg* dialog = view_.Runs().SaveTracesDialog()) {
    for (const std::string& trace : offer.traces) dialog->SelectByName(trace, event.modifiers.ctrl);
  } else if (IsNearReferenceProbe(event.At())) {
    // Picking up the mark returns the reference to ground until the tool's release sets a new one.
    reference_.reset();
    view_.StartTool(std::make_shared<ProbeReferenceMode>(view_));
  } else if (hit.IsNet() && !(event.modifiers.alt && hit.kind == HitKind::kWire)) {
    PressOnNet(hit, event);
  } else {
    // Also takes an Alt press on a wire. If the wire has no current to plot, the offer already
    // holds its voltage instead, which is then plotted without waiting for a drag.
    Plot(offer, event);
  }
  CrossProbeLayout(hit);
}

// The layout shows the same net or part. Its program takes the names as they are, never through a shell.
void ProbeMode::CrossProbeLayout(const SheetHit& hit) const {
  const std::string& helper = LiveSettings().layoutCrossProbeHelper;
  if (helper.empty() || view_.Runs().LinkedWaveform()) return;
  const SheetScope scope = view_.Doc().Scope();
  QStringList arguments{QString::fromStdString(view_.Doc().Path())};
  // A click on net n1 passes the sheet's path, CLICKED_NET and the qualified n1; one on part R1
  // passes the path, CLICKED_COMP, R and the qualified R1.
  if (hit.IsNet()) {
    arguments << "CLICKED_NET" << QString::fromStdString(scope.QualifyNetName(hit.name));
  } else if (hit.kind == HitKind::kInstance) {
    const char letter = GetInstancePrefix(scope.sheet.instances[hit.index]);
    if (letter == kNoSpiceLetter) return;
    arguments << "CLICKED_COMP" << QString(QChar(letter)) << QString::fromStdString(scope.QualifyName(hit.name));
  } else {
    return;
  }
  // The helper runs on by itself, so a failure here means only that it did not start; its exit
  // code is never seen.
  if (!QProcess::startDetached(QString::fromStdString(helper), arguments)) {
    MsgBoxF("Could not start \"%s\" for Layout Cross-probing.", helper);
  }
}

void ProbeMode::PressOnNet(const SheetHit& hit, const PointerEvent& event) {
  const SchematicRuns& runs = view_.Runs();
  if (const CRawDoc* waveform = runs.PlottableWaveform()) {
    // With a reference the voltage is already a difference, and noise has no pairs of nets, so
    // neither waits for a release.
    if (reference_ || waveform->Data().IsNoise()) return Plot(OfferAt(event), event);
    start_ = {hit.name, event.At()};
  } else if (runs.OperatingPoint() && !runs.LinkedWaveform() && CanCarryDataFlag(view_.Doc().Scope(), hit.name)) {
    view_.StartTool(std::make_shared<PlaceDataFlagMode>(view_, hit.name, PlaceDataFlagMode::Start::kByPress));
  }
}

void ProbeMode::OnRelease(const PointerEvent& event) {
  if (start_) {
    // Worked out before start_ is cleared, since the drag's first net comes from there. Pressed on
    // a and released on b it gives V(a,b); released on a, V(a).
    const ProbeOffer offer = OfferAt(event);
    start_.reset();
    Plot(offer, event);
  } else if (std::exchange(doubleClicked_, false)) {
    OpenBlockUnder(event);
  }
}

// Cancels a pending drag, and the result tells whether there was one.
bool ProbeMode::OnRightClick(const PointerEvent& /*event*/) { return std::exchange(start_, std::nullopt).has_value(); }

void ProbeMode::Plot(const ProbeOffer& offer, const PointerEvent& event) const {
  const std::optional<std::string> trace = SelectTrace(offer.traces);
  // Looked up after the user has chosen, so that no waveform pointer is held while the choice is
  // open.
  CRawDoc* waveform = view_.Runs().PlottableWaveform();
  if (trace && waveform) waveform->ProbeTrace({.name = *trace, .forceExpression = true}, event.modifiers.ctrl);
}

void ProbeMode::OpenBlockUnder(const PointerEvent& event) const {
  const SheetHit hit = HitUnder(event);
  if (hit.kind != HitKind::kInstance || hit.pin) return;
  // A copy, which stays valid through the choice below and OpenBlock even if the sheet's list of
  // instances changes.
  const SchSymbolInst instance = view_.Doc().Sheet().instances[hit.index];
  if (!IsBlockInstance(instance)) return;
  // An array of blocks goes by one name, so the user says which member to open; without a choice
  // nothing opens.
  const std::optional<std::string> name =
      HasBusSyntax(hit.name) ? SelectInstance(InstanceMemberNames(instance)) : hit.name;
  if (name) view_.Doc().OpenBlock(instance, *name);
}

void ProbeMode::DrawOverlay(SheetPainter& painter) {
  if (start_) DrawProbe(painter, "probe_positive", start_->point);
  if (reference_ && view_.Runs().LinkedWaveform()) DrawProbe(painter, "probe_reference", reference_->point);
}

void ProbeReferenceMode::OnMove(const PointerEvent& event) {
  const SheetHit hit = HitTestItem(view_.Doc().Sheet(), event.At(), PinHits::kNet);
  const std::string net = hit.IsNet() ? view_.Doc().Scope().QualifyNetName(hit.name) : "";
  const char* gesture = event.leftHeld ? "Release" : "Click";
  hint_.clear();
  if (IsGroundNetName(net)) {
    hint_ = Format("%s to restore node %s as the reference node.", gesture, net);
  } else if (hit.IsNet() && view_.Probe().MakeProber().HoldsVoltage(hit.name)) {
    hint_ = Format("%s to make node %s the reference node.", gesture, net);
  }
}

void ProbeReferenceMode::OnRelease(const PointerEvent& event) {
  const SheetHit hit = HitTestItem(view_.Doc().Sheet(), event.At(), PinHits::kNet);
  view_.EndTool();
  // Let go away from any net, the probe counts as dropped on ground.
  view_.Probe().SetReference(hit.IsNet() ? hit.name : "0", event.At());
}

}  // namespace orvane
