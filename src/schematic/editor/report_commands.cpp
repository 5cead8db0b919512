/*
 * Binds the report commands of a schematic window to their actions: two reports that are shown on
 * the sheet or copied to the clipboard, and the export of a PCB netlist. The reports come from
 * builder functions, which the copy commands run on the sheet as it is at that moment. For an
 * export the user picks path and format first; ExportNetlist then does the work and can also be
 * called without that dialog.
 */
#include "schematic/editor/report_commands.h"

#include "foundation/format.h"
#include "foundation/paths.h"
#include "platform/file_dialogs.h"
#include "platform/status.h"
#include "platform/text_report.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/files/part_reports.h"
#include "settings/settings.h"
#include "text/dialogs/tabbed_text_block.h"

namespace orvane {
namespace {

using Kind = SheetReports::Kind;

constexpr const char* kBillOfMaterialsTitle = "--- Bill of Materials ---";
constexpr const char* kEfficiencyReportTitle = "--- Efficiency Report ---";

void ToggleReport(CAscView& view, Kind kind, const char* title, SheetReports::Builder build) {
  SheetReports& reports = view.Reports();
  if (reports.IsShown(kind)) {
    reports.Hide(kind);
  } else {
    reports.Show(kind, title, std::move(build));
  }
  // Needed after hiding as well as after showing, since both change what the sheet displays.
  view.OnSheetChanged();
}

void CopyReport(Kind kind, const char* title, const std::vector<std::string>& lines) {
  TabbedTextBlock block(kind);
  block.SetLines(title, lines);
  block.CopyToClipboard();
}

// "Calay (*.net,*.cmp)" and so on, in the order of the formats' numbers.
std::vector<FileFilter> ExportFilters() {
  std::vector<FileFilter> filters;
  for (const PcbFormatInfo& format : PcbFormats()) {
    // The label separates the patterns with a comma, the filter itself with a semicolon.
    filters.push_back({Format("%s (%s)", format.name, format.hasComponentFile ? "*.net,*.cmp" : "*.net"),
                       format.hasComponentFile ? "*.net;*.cmp" : "*.net"});
  }
  return filters;
}

void AskAndExportNetlist(CAscView& view) {
  const std::string& documentPath = view.Doc().Path();
  const PcbFormatInfo* last = FindPcbFormat(LiveSettings().defaultPcbNetlistFormat);
  // Filters count from 0 and formats from 1, so format 3 is preselected as filter 2. This holds
  // only while PcbFormats() lists the formats by number without gaps. An unknown stored number
  // falls back to the default format.
  int filterIndex = static_cast<int>(last ? last->format : kDefaultPcbFormat) - 1;
  const std::optional<std::string> path =
      AskSavePath({.title = "Export PCB Netlist As",
                   .path = documentPath.empty() ? "" : ReplaceExtension(documentPath, ".net"),
                   .filters = ExportFilters(),
                   .defaultExtension = ".net",
                   .filterIndex = &filterIndex});
  // The dialog reports the chosen filter through filterIndex, and adding 1 turns it back into a
  // format number.
  const PcbFormatInfo* format = FindPcbFormat(filterIndex + 1);
  if (!path || !format) return;
  // Stored only after the test above, so a cancelled dialog leaves the remembered format alone.
  LiveSettings().defaultPcbNetlistFormat = filterIndex + 1;
  ExportNetlist(view, *format, *path);
}

}  // namespace

void AddReportCommands(CAscView& view) {
  // The handlers and conditions below capture the view by reference, so it has to outlive the
  // commands registered here.
  CommandMap& commands = view.Commands();
  const auto isTopSheet = [&view] { return !view.Doc().Block(); };
  const auto hasEfficiency = [&view] {
    return !view.Doc().Block() && view.Doc().Sheet().hasPowerResults && !view.Runs().Controller().IsRunning();
  };

  commands
      .On(sch_cmd::kShowBillOfMaterials,
          [&view] { ToggleReport(view, Kind::kBillOfMaterials, kBillOfMaterialsTitle, BuildBillOfMaterials); })
      .EnabledIf(isTopSheet)
      .CheckedIf([&view] { return view.Reports().IsShown(Kind::kBillOfMaterials); });
  commands.On(sch_cmd::kCopyBillOfMaterials, [&view] {
    CopyReport(Kind::kBillOfMaterials, kBillOfMaterialsTitle, BuildBillOfMaterials(view.Doc().Sheet()));
  });

  // The check mark asks for power results too, because the report may still be switched on when
  // the sheet has none.
  commands
      .On(sch_cmd::kShowEfficiencyReport,
          [&view] { ToggleReport(view, Kind::kEfficiencyReport, kEfficiencyReportTitle, BuildEfficiencyReport); })
      .EnabledIf(hasEfficiency)
      .CheckedIf(
          [&view] { return view.Reports().IsShown(Kind::kEfficiencyReport) && view.Doc().Sheet().hasPowerResults; });
  commands
      .On(sch_cmd::kCopyEfficiencyReport,
          [&view] {
            CopyReport(Kind::kEfficiencyReport, kEfficiencyReportTitle, BuildEfficiencyReport(view.Doc().Sheet()));
          })
      .EnabledIf(hasEfficiency);

  commands.On(sch_cmd::kExportNetlist, [&view] { AskAndExportNetlist(view); });
}

void ExportNetlist(CAscView& view, const PcbFormatInfo& format, const std::string& outputPath) {
  CAscDoc& document = view.Doc();
  // ExportPcbNetlist works on this copy, so whatever it does to the sheet doesn't reach the open
  // document.
  SchematicSheet sheet = document.Sheet();
  const std::optional<std::vector<std::string>> lines =
      ExportPcbNetlist(sheet, format.format, document.HierarchyContext(), document.IsModified());
  // The files that were read on the way are done with.
  SetStatusText("");
  // Without lines neither files nor a report window appear; the status text has been cleared by
  // then in either case.
  if (!lines) return;
  WritePcbNetlistFiles(*lines, outputPath);
  std::string text;
  // The lines come without line ends, so each gets one here, the last included.
  for (const std::string& line : *lines) text += line + '\n';
  ShowTextReport({.title = std::string(format.windowTitle), .text = text});
}

}  // namespace orvane
