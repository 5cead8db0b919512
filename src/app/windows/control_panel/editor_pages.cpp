// The pages for the schematic and symbol editors, the waveform viewer and the netlister.

#include <algorithm>

#include "app/windows/control_panel/pages.h"
#include "app/windows/control_panel/shortcut_map_dialog.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/workspace.h"
#include "viewer/raw_view.h"
#include "viewer/text_files.h"

namespace orvane {
namespace {

constexpr int kThickPen = 3;
constexpr int kDeepestUndo = 4096;
constexpr int kSmallestSchematicFont = 4;
constexpr int kLargestSchematicFont = 50;
// A position in the face list of AddSchematicFontGroup, counted from 0: Tahoma.
constexpr int kResetSchematicFont = 3;

int PenWidth(bool thick) { return thick ? kThickPen : 1; }

// The setting is a width in pixels but is edited as a tick. Any width above 1 shows as ticked, and
// a tick is stored as kThickPen, so a width of 2 becomes 3 once the page is applied.
bool* EditPenWidth(SettingsPage& page, int Settings::*width) {
  return page.Edit(
      width, [](int pixels) { return pixels > 1; }, PenWidth);
}

// Puts the value into the live settings and shows it in the open schematics and symbols.
template <class T>
void Preview(T Settings::*setting, T value, bool resetMode) {
  LiveSettings().*setting = value;
  TheWorkspace().RedrawAllDrawingViews(resetMode);
}

void AddPreviewedCheck(SettingsPage& page, Form& form, const char* text, bool Settings::*setting,
                       bool resetMode = false) {
  // Points into a value that the page's load and store functions own together, so handlers may
  // keep the pointer as long as the page lives.
  bool* value = page.Edit(setting);
  form.Check(text, value).OnChange([=] { Preview(setting, *value, resetMode); });
}

int StepSchematicFontSize(int size, int direction) {
  size += 2 * direction;
  // Steps by two and keeps to even sizes by rounding odd ones up: from 9, up gives 11 and then 12,
  // down gives 7 and then 8. Both limits are even, so the clamp cannot bring back an odd size:
  // from 50, up gives 52 and then 50 again.
  size = std::clamp(size + size % 2, kSmallestSchematicFont, kLargestSchematicFont);
  Preview(&Settings::schFontSize, size, true);
  return size;
}

void AddSchematicFontGroup(SettingsPage& page, Form& group) {
  int* face = page.Edit(&Settings::schematicFont);
  // The setting is the position of the face in this list, so a change of order would give stored
  // settings another font. kResetSchematicFont depends on the order too.
  group.Choice("Font[*]:", {"Arial", "Arial Narrow", "Courier New", "Tahoma", "Times New Roman", "Verdana"}, face)
      .OnChange([face] { Preview(&Settings::schematicFont, *face, true); });
  group.Spin("Size[*]:", page.Edit(&Settings::schFontSize), StepSchematicFontSize);
  AddPreviewedCheck(page, group, "Bold[*]", &Settings::boldSchFont, true);
}

// Runs inside SettingsPage::Reset, before the controls are loaded from `values`. The face set here
// therefore reaches the control as well as the open drawings, while the other values are the
// built-in ones.
void PreviewDraftingReset(Settings& values) {
  values.schematicFont = kResetSchematicFont;
  for (const auto setting :
       {&Settings::markUnconnectedPins, &Settings::boldSchFont, &Settings::showTitleBox, &Settings::showSchematicGrid,
        &Settings::markTextAnchors, &Settings::reverseMouseWheelScroll}) {
    LiveSettings().*setting = values.*setting;
  }
  // A loop of its own, because these settings are int members and those above are bool, and one
  // braced list cannot hold both pointer types.
  for (const auto setting : {&Settings::penWidth, &Settings::schFontSize, &Settings::schematicFont}) {
    LiveSettings().*setting = values.*setting;
  }
  TheWorkspace().RedrawAllDrawingViews(true);
}

void AddColorsButton(SettingsPage& page, Form& row, std::function<void()> editColors) {
  // The button is disabled when no color editor was linked, so the handlers passed in here call
  // page.links.editColors without testing it.
  row.Button("Color Scheme[*]", std::move(editColors)).EnabledIf([&page] { return page.links.editColors != nullptr; });
}

void AddHotKeysButton(SettingsPage& page, Form& row, ShortcutScope scope) {
  row.Button("Hot Keys[*]", [&page, scope] { EditShortcuts(page.links.shortcuts, scope); });
}

void AddWaveformFont(SettingsPage& page, Form& form) {
  int* face = page.Edit(&Settings::waveformViewerFont);
  // Face 0 is "System", which takes neither a size nor boldness from here, so both controls are
  // enabled only for a named face.
  const auto named = [face] { return *face != 0; };
  form.Choice("Font[*]:", {"System", "Arial", "Arial Narrow", "Courier New", "Tahoma", "Times New Roman", "Verdana"},
              face);
  const auto step = [](int size, int direction) { return std::max(size + direction, 0); };
  form.Spin("Font point size[*]:", page.Edit(&Settings::waveformViewerFontSize), step).EnabledIf(named);
  form.Check("Bold Font[*]", page.Edit(&Settings::waveformViewerBoldFont)).EnabledIf(named);
}

void AddRunFolder(SettingsPage& page, Form& group) {
  bool* used = page.Edit(&Settings::useRawTempDir);
  std::string* folder = page.Edit(&Settings::rawTempDir);
  group.Check("Store .raw, .plt and .log data files in a specific directory[*]", used);
  Form& row = group.Row();
  // The folder can be edited only while the box above is ticked, but its text is kept and stored
  // either way.
  row.Box().EnabledIf([used] { return *used; });
  row.Text("Directory:", folder);
  row.Button("Browse", [folder] {
    // Browsing starts in the folder entered, or in the system's temporary folder when none is. A
    // folder that does not exist is replaced by an empty start path. If AskFolder gives no folder,
    // the text stays as it was.
    const std::string start = folder->empty() ? SystemTempFolder() : *folder;
    *folder = AskFolder(DirectoryExists(start) ? start : "").value_or(*folder);
  });
}

void OpenPlotDefs() {
  EditPlotDefsFile();
  // With no such document in the workspace after the call, there is nothing to announce.
  if (TheWorkspace().DocumentsOfKind(DocumentKind::kPlotDefs).empty()) return;
  ShowMessage({"The Plot.defs document has been opened.\nYou can edit after you dismiss the Control Panel.",
               MessageKind::kInformation});
}

// Called by SettingsPage::Apply after the page's values are stored, with a copy of the settings
// from just before.
void FollowWaveformSettings(const Settings& before) {
  Settings& now = LiveSettings();
  const bool stillSystemFont = now.waveformViewerFont == 0 && before.waveformViewerFont == 0;
  // A size picked for a named face is dropped when the user has gone back to "System" before
  // applying: from System at 10, choosing Arial, then 12, then System again leaves 10. This comes
  // before the comparison below, so a size put back here does not count as a change.
  if (stillSystemFont && now.waveformViewerBoldFont == before.waveformViewerBoldFont) {
    now.waveformViewerFontSize = before.waveformViewerFontSize;
  }
  if (now.radianMeasure != before.radianMeasure) {
    // The expressions of the open plots are compiled anew, in the other unit.
    for (CRawDoc* document : TheWorkspace().DocumentsOfType<CRawDoc>()) {
      // Documents whose view is missing or of another type are passed over.
      if (auto* view = dynamic_cast<CRawView*>(document->GetView())) view->Redraw();
    }
  } else if (now != before) {
    // Any other difference needs no new compilation, so the waveform views are just invalidated.
    // When nothing has changed, the plots are left alone.
    TheWorkspace().InvalidateTemplateViews(DocumentKind::kWaveform);
  }
}

}  // namespace

void BuildDraftingPage(SettingsPage& page) {
  Form& columns = page.form.Row();
  Form& left = columns.Column();
  left.Check("Allow direct component pin shorts[*]", page.Edit(&Settings::directCompPinShorts));
  left.Check("Automatically scroll the view[*]", page.Edit(&Settings::autoPan));
  AddPreviewedCheck(page, left, "Mark text justification anchor points", &Settings::markTextAnchors);
  AddPreviewedCheck(page, left, "Mark unconnected pins", &Settings::markUnconnectedPins);
  AddPreviewedCheck(page, left, "Show schematic grid points[*]", &Settings::showSchematicGrid);
  left.Check("Orthogonal snap wires", page.Edit(&Settings::orthoSnapWires));
  left.Check("Ortho drag mode[*]", page.Edit(&Settings::orthogonalDrag));
  left.Check("Cut angled wires during drags", page.Edit(&Settings::cutAngledWires));
  bool* thick = EditPenWidth(page, &Settings::penWidth);
  // The control holds a tick and the setting a width, so AddPreviewedCheck, which takes bool
  // settings, does not fit here.
  left.Check("Draft with thick lines[*]", thick).OnChange([thick] {
    Preview(&Settings::penWidth, PenWidth(*thick), false);
  });
  left.Check("Show Title Blocks[*]", page.Edit(&Settings::showTitleBox));
  left.Check("Reverse Mouse Wheel Scroll[*]", page.Edit(&Settings::reverseMouseWheelScroll));
  left.Integer("Un-do history size:", page.Edit(&Settings::undoHistorySize), 0, kDeepestUndo);

  Form& right = columns.Column();
  AddSchematicFontGroup(page, right.Group("Font Properties[*]"));
  Form& buttons = right.Row();
  AddColorsButton(page, buttons, [&page] { page.links.editColors(DocumentKind::kSchematic); });
  AddHotKeysButton(page, buttons, ShortcutScope::kSchematic);

  page.onReset = PreviewDraftingReset;
  // Settings without a preview, such as the title blocks, appear in the open drawings through this
  // redraw.
  page.onApplied = [](const Settings&) { TheWorkspace().RedrawAllDrawingViews(true); };
}

void BuildWaveformsPage(SettingsPage& page) {
  Form& form = page.form;
  bool* thick = EditPenWidth(page, &Settings::dataPenWidth);
  bool* omega = page.Edit(&Settings::useOmegaForOhm);
  form.Check("Plot data with thick lines[*]", thick);
  form.Check("Use radian measure in waveform expressions[*]", page.Edit(&Settings::radianMeasure));
  form.Check("Replace \"ohm\" with capital Greek omega[*]", omega);
  form.Check("Use \"XOR\" type cross hair cursor[*]", page.Edit(&Settings::useXorCursor));
  AddWaveformFont(page, form);
  AddRunFolder(page, form.Group("Directory for .raw and .log data files[*]"));

  Form& buttons = form.Row();
  AddColorsButton(page, buttons, [&page, thick] {
    // The width goes into the live settings ahead of Apply, so that editColors already finds the
    // ticked width there. The open plots are invalidated once it returns.
    LiveSettings().dataPenWidth = PenWidth(*thick);
    page.links.editColors(DocumentKind::kWaveform);
    TheWorkspace().InvalidateTemplateViews(DocumentKind::kWaveform);
  });
  buttons.Button("Open Plot Defs", OpenPlotDefs);
  AddHotKeysButton(page, buttons, ShortcutScope::kWaveform);
  buttons.Stretch();

  page.onReset = [omega](Settings& values) {
    // Keeps the user's present choice through a reset: the control's own value goes into `values`,
    // from which Reset then loads it back. The bold font is set to off explicitly.
    values.useOmegaForOhm = *omega;
    values.waveformViewerBoldFont = false;
  };
  page.onApplied = FollowWaveformSettings;
}

// Has neither hooks nor previews, so these settings stay unchanged until the page is applied.
void BuildNetlistPage(SettingsPage& page) {
  Form& style = page.form.Group("Style/Convention");
  style.Check("Convert  'µ' to 'u' [*]", page.Edit(&Settings::noGreekMus));
  style.Check("Reverse comp. order", page.Edit(&Settings::reverseCompOrder));
  Form& models = page.form.Group("Semiconductor Models");
  models.Check("Default Devices[*]", page.Edit(&Settings::defaultDeviceModels));
  models.Check("Default Libraries[*]", page.Edit(&Settings::defaultDeviceLibraries));
}

}  // namespace orvane
