/*
 * Finds the symbol file of a sheet and opens it in a symbol window, or generates one from the
 * sheet's net labels if the user agrees. The search tries the document's search directory, then
 * the sheet's own folder, then the path that BlockSymbolPath gives. A generated symbol is written
 * to that last path, so a later search can find it.
 */
#include "schematic/editor/block_symbol.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/document_roles.h"
#include "platform/workspace.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

// One pin of the symbol to be written; labels that share a name are merged into one of these.
struct Port {
  std::string name;
  int kind;  // The bits of IoKind.
};

// The newer of the two forms of the symbol in that folder.
std::optional<std::string> FindSymbolInFolder(const std::string& base, const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  const std::string text = JoinPath(folder, base, kSymbolExtension);
  const std::string binary = JoinPath(folder, base, kBinarySymbolExtension);
  const bool hasText = FileExists(text);
  const bool hasBinary = FileExists(binary);
  // With equal times the binary form wins, since the text form must be strictly newer.
  if (hasText && hasBinary) return FileModifiedTime(text) > FileModifiedTime(binary) ? text : binary;
  if (hasText) return text;
  if (hasBinary) return binary;
  return std::nullopt;
}

std::optional<std::string> FindSheetSymbol(const CAscDoc& document) {
  const std::string fileName = FileNameOf(document.Path());
  const bool isSheet = HasExtension(fileName, kSchematicExtension) || HasExtension(fileName, kBinarySchematicExtension);
  // Cuts off just the two schematic extensions, so a dot elsewhere in a name is kept.
  const std::string base = isSheet ? fileName.substr(0, fileName.rfind('.')) : fileName;
  const std::string folder = document.SearchDirectory();
  if (std::optional<std::string> path = FindSymbolInFolder(base, folder)) return path;
  if (std::optional<std::string> path = FindSymbolInFolder(base, StripFileName(document.Path()))) return path;
  const std::string beside = BlockSymbolPath(document.Path());
  return FileExists(beside) ? std::optional(beside) : std::nullopt;
}

// The symbol window looks for the sheet where this one's hierarchy does.
void OpenSymbolFile(const CAscDoc& sheet, const std::string& path) {
  // The callback holds its own copy of the folder and does not depend on the sheet.
  const std::string folder = sheet.SearchDirectory();
  const auto prepare = [folder](Document& document) {
    if (auto* symbol = dynamic_cast<SymbolRole*>(&document)) symbol->SetSearchDirectory(folder);
  };
  TheWorkspace().Open(DocumentKind::kSymbol, path, {.prepare = prepare});
}

}  // namespace

std::string BlockSymbolPath(std::string_view sheetPath) {
  const size_t dot = sheetPath.rfind('.');
  // An extension counts if it is a dot and three characters: "amp.asc" becomes "amp.asy", but
  // "amp.v2" becomes "amp.v2.asy".
  const bool hasExtension = dot != std::string_view::npos && dot + 4 == sheetPath.size();
  return std::string(hasExtension ? sheetPath.substr(0, dot) : sheetPath) + std::string(kSymbolExtension);
}

// Fills either the text or the problem, never both, so callers can test the problem alone.
BlockSymbolText WriteBlockSymbolText(const std::vector<SchFlag>& flags, bool projectMode) {
  if (flags.empty()) return {{}, "The sheet has no net labels to base the pin names on\n\n   ...No symbol created."};
  std::vector<Port> ports;
  for (const SchFlag& flag : flags) {
    const int kind = static_cast<int>(flag.ioKind) & 3;
    if (kind == 0) continue;
    // Case is ignored and the first spelling is kept. "IN" as kind 1 and "in" as kind 2 make one
    // port of kind 3, which goes to the right side.
    const auto same = std::ranges::find_if(ports, [&](const Port& port) { return EqualsNoCase(port.name, flag.name); });
    if (same == ports.end()) {
      ports.push_back({flag.name, kind});
    } else {
      same->kind |= kind;
    }
  }
  if (ports.empty()) {
    return {{},
            "None of this sheet's net labels are labeled with a port type of \"Input\", \"Output\", or \"Bi-Direct.\""};
  }
  std::vector<std::string> left;
  std::vector<std::string> right;
  for (const Port& port : ports) (port.kind == 1 ? left : right).push_back(port.name);
  const auto longest = [](const std::vector<std::string>& names) {
    size_t most = 0;
    for (const std::string& name : names) most = std::max(most, name.size());
    return static_cast<int>(most);
  };
  const int l = std::ssize(left);
  const int r = std::ssize(right);
  // Allows 16 units per character of the longest name on each side, plus 32. With CLK and IN on
  // the left and OUT on the right, w is 128, h is 64, x runs from -64 to 64, and y0 is -32.
  const int w = 16 * (longest(left) + longest(right)) + 32;
  const int n = std::max(l, r);
  const int h = 32 * n;
  // The integer division keeps both edges on multiples of 16. For w = 144, x0 is -64 and x1 is 80,
  // so cx is 8 and not 0.
  const int x0 = -16 * (w / 32);
  const int x1 = x0 + w;
  const int cx = x0 + w / 2;
  const int y0 = -16 * n;
  // Centres the shorter side against the longer. In the example above the right side moves by 16,
  // which puts OUT at y = 0 between CLK at -16 and IN at 16.
  const int leftOffset = r > l ? 16 * (r - l) : 0;
  const int rightOffset = l > r ? 16 * (l - r) : 0;
  const auto byName = [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; };
  // Must come before the pins are written, since SpiceOrder follows the sorted position.
  std::ranges::stable_sort(left, byName);
  std::ranges::stable_sort(right, byName);

  std::string text = Format("Version 4\nSymbolType BLOCK\nRECTANGLE Normal %d %d %d %d\nWINDOW 0 %d %d Bottom 2\n", x0,
                            y0 - 8, x1, y0 + h + 8, cx, -h / 2 - 8);
  if (projectMode) text += Format("WINDOW 1 %d %d Top 2\n", cx, h / 2 + 8);
  for (int i = 0; i < l; ++i) {
    text += Format("PIN %d %d LEFT 8\nPINATTR PinName %s\nPINATTR SpiceOrder %d\n", x0, y0 + leftOffset + 32 * i + 16,
                   left[i], i + 1);
  }
  // The right side continues the numbering of the left: CLK is 1, IN is 2 and OUT is 3. A port
  // added later can therefore renumber the others.
  for (int k = 0; k < r; ++k) {
    text += Format("PIN %d %d RIGHT 8\nPINATTR PinName %s\nPINATTR SpiceOrder %d\n", x1, y0 + rightOffset + 32 * k + 16,
                   right[k], l + k + 1);
  }
  return {text, {}};
}

void OpenSheetSymbol(CAscDoc& document) {
  if (const std::optional<std::string> path = FindSheetSymbol(document)) return OpenSymbolFile(document, *path);
  const Answer answer =
      ShowMessage({"     Couldn't find this sheet's symbol.\n\nShall I try to automatically generate one?",
                   MessageKind::kQuestion, MessageButtons::kYesNo, Answer::kNo});
  // Any answer but Yes leaves everything as it was.
  if (answer != Answer::kYes) return;
  // An untitled sheet has no folder of its own to write into.
  if (!FileExists(document.Path())) return MsgBoxF("Please save this sheet first: its symbol is written beside it.");
  const BlockSymbolText symbol =
      WriteBlockSymbolText(document.Sheet().flags, LiveDesignProject().mode == DesignEnvironmentMode::kProject);
  // Checked before the file is written, so a sheet without ports leaves no empty symbol behind.
  if (!symbol.problem.empty()) return MsgBoxF("%s", symbol.problem);
  // FindSheetSymbol has already looked at this path and found no file there.
  const std::string path = BlockSymbolPath(document.Path());
  if (!SaveFile(path, symbol.text)) return MsgBoxF("ERROR: Could not create new file for symbol.");
  OpenSymbolFile(document, path);
}

}  // namespace orvane
