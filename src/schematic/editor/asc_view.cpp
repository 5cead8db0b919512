/*
 * Binds a schematic window's commands, draws its sheet with the highlights, and passes keys and
 * right clicks on to tools and menus. A right click stores its net and point before a menu opens,
 * and the commands read them from there. The highlighted part and the search text belong to one
 * window, while the highlighted net is shared by all of them. When the sheet changes, the data
 * flags, reports and extents are brought up to date in that order.
 */
#include "schematic/editor/asc_view.h"

#include <utility>

#include "expr/bus_names.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/workspace.h"
#include "schematic/drawing/sheet_drawing.h"
#include "schematic/editor/block_symbol.h"
#include "schematic/editor/directive_commands.h"
#include "schematic/editor/editing/edit_modes.h"
#include "schematic/editor/editing/editing.h"
#include "schematic/editor/operating_point.h"
#include "schematic/editor/placing_modes.h"
#include "schematic/editor/probing/probe_mode.h"
#include "schematic/editor/report_commands.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/editor/schematic_template.h"

namespace orvane {
namespace {

constexpr int kExtentsMargin = 6;

// One string for the whole process, which is why HighlightNet can be static and each window
// compares its own nets with it.
std::string& HighlightNetName() {
  static std::string net;
  return net;
}

}  // namespace

CAscView::CAscView(CAscDoc& document) : SheetView(document), probe_(std::make_shared<ProbeMode>(*this)), runs_(*this) {
  SetIdleMode(probe_);
  AddCommands();
  AddProbeCommands();
  AddDirectiveCommands(*this);
  AddEditingCommands(*this);
  AddReportCommands(*this);
}

void CAscView::AddCommands() {
  Commands().On(sch_cmd::kOpenSheetSymbol, [this] { OpenSheetSymbol(Doc()); });
  // The click holds the net as this sheet names it, but the shared highlight is compared with
  // qualified names.
  Commands().On(sch_cmd::kHighlightNet, [this] { HighlightNet(Doc().Scope().QualifyNetName(rightClick_.net)); });
  const auto toggleDataFlags = [this] {
    hideDataFlags_ = !hideDataFlags_;
    Invalidate();
  };
  Commands().On(sch_cmd::kShowDataFlags, toggleDataFlags).CheckedIf([this] { return !hideDataFlags_; });
  Commands().On(sch_cmd::kPlaceDataFlag, [this] { PlaceDataFlag(); }).EnabledIf([this] {
    return runs_.OperatingPoint() && !hideDataFlags_;
  });
}

void CAscView::AddProbeCommands() {
  // Asked for again at each check, as the linked waveform may come and go; noise data takes no
  // reference.
  const auto takesReference = [this] { return runs_.LinkedWaveform() && !runs_.LinkedWaveform()->Data().IsNoise(); };
  const auto chooseReference = [this] {
    probe_->ClearProbes();
    StartExclusiveTool(std::make_shared<ProbeReferenceMode>(*this));
  };
  Commands().On(sch_cmd::kSetProbeReference, chooseReference).EnabledIf(takesReference);
  Commands()
      .On(sch_cmd::kMarkReference, [this] { probe_->SetReference(rightClick_.net, rightClick_.point); })
      .EnabledIf(takesReference);
}

void CAscView::PlaceDataFlag() {
  if (HasBusSyntax(rightClick_.net)) return MsgBoxF("\"%s\" is a BUS.", rightClick_.net);
  StartExclusiveTool(std::make_shared<PlaceDataFlagMode>(*this, rightClick_.net, PlaceDataFlagMode::Start::kByCommand));
}

void CAscView::OnInitialUpdate(const OpenOptions& options) {
  if (TheWorkspace().IsSingleDocumentOpen()) TheWorkspace().Maximize(Doc());
  SheetView::OnInitialUpdate(options);
  // The run starts after the base class has finished its own initial update.
  if (options.runWhenShown) runs_.Run();
}

// ResetMode runs on every open schematic, this one included, so it must come before StartTool or
// it would end the new tool.
void CAscView::StartExclusiveTool(std::shared_ptr<PointerMode> tool) {
  for (CAscDoc* document : TheWorkspace().DocumentsOfType<CAscDoc>()) document->AscView().ResetMode();
  StartTool(std::move(tool));
}

void CAscView::ResetMode() {
  probe_->ClearProbes();
  HighlightPart({});
  HighlightNet({});
  EndTool();
}

void CAscView::OnSheetChanged() {
  const SheetScope scope = Doc().Scope();
  // Goes through UnrecordedSheet, so refreshing the values adds no undo step.
  for (SchDataFlag& flag : Doc().UnrecordedSheet().dataFlags)
    UpdateDataFlagValue(flag, scope, runs_.OperatingPoint().get());
  reports_.Refresh(Doc().Sheet());
  // Comes last because ComputeExtents lets the reports enlarge the bounds.
  UpdateExtents();
}

void CAscView::OnBlockContextChanged() {
  probe_->ClearProbes();
  runs_.OnBlockContextChanged();
}

void CAscView::HighlightPart(const std::string& name) {
  // An unchanged name still needs a redraw if a search text was showing, since that is cleared
  // here.
  if (name != highlightedPart_ || !searchText_.empty()) Invalidate();
  highlightedPart_ = name;
  searchText_.clear();
}

void CAscView::HighlightNet(const std::string& net) {
  // The exchange stores the new net and yields the old one, so the schematic windows are redrawn
  // just when the two differ.
  if (std::exchange(HighlightNetName(), net) != net) TheWorkspace().InvalidateTemplateViews(DocumentKind::kSchematic);
}

void CAscView::FindNext(const std::string& text) {
  const std::string wanted(TrimBlanks(text));
  if (wanted.empty()) return;
  HighlightPart(wanted);
  HighlightNet(Doc().Scope().QualifyNetName(wanted));
  // Set after HighlightPart, which clears it. The redraw below is needed even when the part and
  // net are the same as before.
  searchText_ = wanted;
  Invalidate();
}

void CAscView::RevealHiddenAttributes() {
  FinishDrawing();
  // Paints over the present picture and changes no state of the window, so nothing has to be
  // undone afterwards.
  DrawOnBacking([this](Canvas& canvas) {
    SheetPainter painter(canvas, Mapping());
    painter.SetHighlighted(true);
    for (const SchSymbolInst& instance : Doc().Sheet().instances) {
      if (painter.MayShow(instance.bounds)) DrawHiddenAttributes(painter, instance);
    }
  });
}

bool CAscView::OnKeyDownFirst(const KeyEvent& event) {
  // TurnByKey sees the key just when the history has not taken it.
  return StepHistoryByKey(*this, event) || TurnByKey(*this, event);
}

bool CAscView::OnKeyDown(const KeyEvent& event) {
  constexpr Modifiers kAllThree{.shift = true, .ctrl = true, .alt = true};
  if (event.key == 'H' && event.modifiers == kAllThree) {
    RevealHiddenAttributes();
    return true;
  }
  if (event.key == 'R' && event.modifiers == kAllThree) {
    ReannotateSheet(*this);
    return true;
  }
  // The modifiers must match exactly, and the pointer must be over the window; otherwise the key
  // goes on to SheetView.
  if (event.key == kKeyDelete && event.modifiers == Modifiers{} && IsPointerOver()) {
    StartExclusiveTool(std::make_shared<SelectMode>(*this, EditTool::kDelete));
    return true;
  }
  return SheetView::OnKeyDown(event);
}

void CAscView::OnActivate(bool active) {
  if (active) {
    PasteFloatingSelection(*this, true);
  } else if (auto* carry = dynamic_cast<CarryMode*>(Tool()); carry && carry->CameWithFocus()) {
    carry->ReturnToOrigin();
    EndTool();
  }
}

SheetBox CAscView::ComputeExtents() const { return reports_.Extend(Doc().Sheet().bounds).Grown(kExtentsMargin); }

void CAscView::DrawContents(SheetPainter& painter) {
  const SheetScope scope = Doc().Scope();
  SheetDrawOptions options{.hideDataFlags = hideDataFlags_, .highlightName = searchText_};
  // The callback stays unset when nothing is highlighted. It refers to the local scope, so the
  // options must not be used after this function returns.
  if (!highlightedPart_.empty()) {
    options.isPartHighlighted = [&](std::string_view name) {
      return EqualsNoCase(scope.QualifyName(name), highlightedPart_);
    };
  }
  if (!HighlightNetName().empty()) {
    options.isNetHighlighted = [&](std::string_view net) {
      // Both sides are qualified and case is ignored, so two windows mark the same net even if
      // their sheets name it differently.
      return EqualsNoCase(scope.QualifyNetName(net), HighlightNetName());
    };
  }
  DrawSheet(painter, Doc().Sheet(), options);
  reports_.Draw(painter, Doc().Sheet().bounds);
}

void CAscView::OnRightClick(const PointerEvent& event) {
  const SheetHit hit = HitTestItem(Doc().Sheet(), event.At(), PinHits::kInstance);
  // Stored before any menu opens, because the menu commands read it. A hit on something other than
  // a net leaves the name empty.
  rightClick_ = {hit.IsNet() ? hit.name : "", event.At()};
  if (hit.kind == HitKind::kWire) {
    ShowContextMenu(NetContextMenu(), event.point);
  } else if (!EditAtRightClick(*this, hit, event)) {
    // Reached when the hit is no wire and EditAtRightClick has found nothing to edit.
    ShowContextMenu(SheetContextMenu(), event.point);
  }
}

}  // namespace orvane
