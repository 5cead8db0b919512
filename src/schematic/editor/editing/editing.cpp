#include "schematic/editor/editing/editing.h"

#include "platform/standard_commands.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/files/instance_results.h"

namespace orvane {

void AddEditingCommands(CAscView& view) {
  CAscDoc& document = view.Doc();
  view.Commands().On(cmd::kUndo, [&] { document.Undo(); }).EnabledIf([&] { return document.CanUndo(); });
  view.Commands().On(cmd::kRedo, [&] { document.Redo(); }).EnabledIf([&] { return document.CanRedo(); });
}

bool EditAtRightClick(CAscView& view, const SheetHit& hit, const PointerEvent& /*event*/) {
  if (hit.kind != HitKind::kInstance) return false;
  const std::shared_ptr<const InstanceResults> results = view.Doc().Sheet().instances[hit.index].results;
  if (!results || results->remarks.empty()) return false;
  ShowInstanceWarning(hit.name, results->remarks);
  return true;
}

}  // namespace orvane
