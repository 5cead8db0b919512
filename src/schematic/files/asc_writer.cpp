/*
 * Formats a sheet as schematic text that the reader understands. Elements go out grouped by kind,
 * and lines that depend on another follow it directly: IOPIN after its flag, and WINDOW and
 * SYMATTR after their symbol, because the reader gives those to the last symbol it kept. Windows
 * and values that match the symbol's own are left out.
 */
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

void AppendSegment(std::string& out, std::string_view keyword, SheetPoint p1, SheetPoint p2) {
  AppendFormat(out, "%s %d %d %d %d\n", keyword, p1.x, p1.y, p2.x, p2.y);
}

void AppendFlag(std::string& out, const SchFlag& flag) {
  // Indexed by the value of IoKind, so the order here must follow the enumeration.
  constexpr std::string_view kIoKindNames[] = {"", "In", "Out", "BiDir"};
  AppendFormat(out, "FLAG %d %d %s\n", flag.point.x, flag.point.y, flag.name);
  if (flag.ioKind == IoKind::kNone) return;
  // The flag's point is repeated because the reader finds the flag again by position.
  AppendFormat(out, "IOPIN %d %d %s\n", flag.point.x, flag.point.y, kIoKindNames[static_cast<int>(flag.ioKind)]);
}

bool DiffersFromSymbolWindow(const SchAttr& attr, const AttrList& defaults) {
  // A hidden window needs a line just when the symbol shows it. A visible one needs a line when
  // the symbol has no such window or a different one.
  if (!attr.window.IsVisible()) return defaults.IsWindowVisible(attr.id);
  const AttrWindow* symbolWindow = defaults.FindWindow(attr.id);
  return !symbolWindow || *symbolWindow != attr.window;
}

// A symbol of the library goes by its name in the library, and one beside the schematic by its bare name. One found
// elsewhere by its absolute path keeps that, and one that was not found keeps the name it was read with.
std::string WrittenSymbolName(const SchSymbolInst& instance, std::string_view sheetFolder) {
  if (!instance.symbol) return instance.symbolName;
  std::string name = SymbolNameForAsc(instance.symbolName);
  // A sheet without a path has an empty folder, and then no symbol counts as lying beside it.
  const bool besideSheet = !sheetFolder.empty() && IsSameFile(StripFileName(instance.symbolName), sheetFolder);
  // Here the shortened name is a bare file name that no longer tells the folder. Beside the sheet
  // that is enough; elsewhere the full path is needed.
  if (IsAbsolutePath(instance.symbolName) && name == FileNameOf(instance.symbolName) && !besideSheet) {
    return instance.symbolName;
  }
  return name;
}

// Only what differs from the symbol is written; all of it for an instance whose symbol was not found.
void AppendInstance(std::string& out, const SchSymbolInst& instance, std::string_view sheetFolder) {
  // An empty list takes the place of a missing symbol's attributes, so the comparisons below need
  // no separate case.
  static const AttrList kNoDefaults;
  const AttrList& defaults = instance.symbol ? instance.symbol->attrs : kNoDefaults;
  const auto& [orientation, offset] = instance.transform;
  AppendFormat(out, "SYMBOL %s %d %d %s\n", SymbolNameForWriting(WrittenSymbolName(instance, sheetFolder)), offset.x,
               offset.y, OrientationName(orientation));
  for (const SchAttr& attr : instance.attrs.Records()) {
    if (DiffersFromSymbolWindow(attr, defaults) && AttrRegistry().FindAttrDefinition(attr.id))
      AppendWindowLine(out, attr);
  }
  for (const SchAttr& attr : instance.attrs.Records()) {
    // Values are compared without regard to case, so 10K over a symbol's 10k is not written. An
    // empty value over one that is not empty is written as two quotes, as a bare SYMATTR line
    // would not show that the value was emptied.
    if (!attr.value || (instance.symbol && EqualsNoCase(*attr.value, defaults.Value(attr.id)))) continue;
    const std::string_view name = AttrRegistry().AttrNameFromId(attr.id);
    if (!name.empty()) AppendFormat(out, "SYMATTR %s %s\n", name, attr.value->empty() ? "\"\"" : *attr.value);
  }
}

void AppendText(std::string& out, const SchText& text) {
  // The mark is written in either case, so a directive that was read from a line starting with "."
  // comes out with "!" in front.
  AppendFormat(out, "TEXT %d %d %s %d %s%s\n", text.anchor.x, text.anchor.y, JustificationName(text.justification),
               text.fontSize, text.isDirective ? "!" : ";", EscapeText(text.text));
}

}  // namespace

std::string FormatAscText(const SchematicSheet& sheet) {
  // The version is fixed, whatever version the sheet was read from.
  std::string out = Format("Version 4\nSHEET 1 %d %d\n", sheet.sheetWidth, sheet.sheetHeight);
  for (const SchWire& wire : sheet.wires) AppendSegment(out, "WIRE", wire.p1, wire.p2);
  for (const SchFlag& flag : sheet.flags) AppendFlag(out, flag);
  for (const SchDataFlag& flag : sheet.dataFlags) {
    AppendFormat(out, "DATAFLAG %d %d \"%s\"\n", flag.point.x, flag.point.y, flag.expression);
  }
  for (const SchBusTap& tap : sheet.busTaps) AppendSegment(out, "BUSTAP", tap.p1, tap.p2);
  // The folder is made absolute because it is compared with the folders of symbols that may have
  // absolute paths.
  const std::string sheetFolder = sheet.path.empty() ? std::string() : StripFileName(AbsolutePath(sheet.path));
  for (const SchSymbolInst& instance : sheet.instances) AppendInstance(out, instance, sheetFolder);
  for (const SchText& text : sheet.texts) AppendText(out, text);
  AppendGraphicsLines(out, sheet);
  return out;
}

}  // namespace orvane
