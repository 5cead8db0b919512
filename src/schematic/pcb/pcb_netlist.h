// The netlists of printed-circuit-board layout tools: a schematic and the blocks below it flattened into one table of
// components and one of nets, written in one of 21 formats.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "schematic/files/netlister.h"
#include "schematic/files/sheet.h"

namespace orvane {

// The numbers are the places in the export dialog's list of formats, and the setting keeps one.
enum class PcbFormat {
  kAccel = 1,
  kAlgorex,
  kAllegro,
  kAppliconBravo,
  kAppliconLeap,
  kCadnetix,
  kCalay,
  kCalay90,
  kCbds,
  kComputervision,
  kEeDesigner,
  kExpressPcb,
  kIntergraph,
  kMentor,
  kMultiwire,
  kPads,
  kScicards,
  kTango,
  kTelesis,
  kVectron,
  kWireList,
};
inline constexpr int kPcbFormatCount = 21;
inline constexpr PcbFormat kDefaultPcbFormat = PcbFormat::kExpressPcb;

struct PcbFormatInfo {
  PcbFormat format;
  std::string_view name;          // In the export dialog.
  std::string_view windowTitle;   // Of the window that shows an export.
  bool hasComponentFile = false;  // Its lines after kComponentFileMarker go into a .cmp file.
};
std::span<const PcbFormatInfo> PcbFormats();
// Null for a number outside 1 to kPcbFormatCount.
const PcbFormatInfo* FindPcbFormat(int number);

// Separates the lines of the .net file from those of the .cmp file. It goes into neither.
inline constexpr std::string_view kComponentFileMarker = "--- START OF .CMP FILE ---";

struct PcbComponent {
  std::string refDes;
  std::string value;
  std::string footprint;          // The symbol's name.
  std::vector<int> pinNets;       // Position p is pin number p + 1: an index into the nets.
  std::vector<std::string> pins;  // The symbol's pin names at those positions; empty for a placeholder.
};

struct PcbNet {
  std::string name;     // As first used; names are compared without regard to case.
  int firstEntry = -1;  // Into the pin entries.
};

struct PcbPinEntry {
  int net = 0;
  int component = 0;
  int pin = 0;    // The position: the pin number less 1.
  int next = -1;  // The net's following entry, or -1 after its last.
};

class PcbTables {
 public:
  // Returns the row of the designator. A designator in use already is reported as a duplicate.
  int AddComponent(PcbComponent component);
  int AddNet(std::string_view name);
  void AddPinNet(int component, std::string_view netName, std::string pinName = {});
  // Lists the pins of each net in the order of the components and their pins, and links each net to its first.
  void BuildPinChains();

  const std::vector<PcbComponent>& Components() const { return components_; }
  const std::vector<PcbNet>& Nets() const { return nets_; }
  const std::vector<PcbPinEntry>& PinEntries() const { return entries_; }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::vector<PcbComponent> components_;
  std::vector<PcbNet> nets_;
  std::vector<PcbPinEntry> entries_;
  std::vector<std::string> errors_;
  std::unordered_map<std::string, int> componentRows_;  // By designator in lower case.
  std::unordered_map<std::string, int> netRows_;        // By name in lower case.
};

// What the headers of some formats tell of the schematic.
struct PcbHeader {
  std::string baseName;  // The schematic's file name up to its first ".".
  std::string sheetPath;
  bool unsaved = false;  // The document has changes that its file lacks.
  std::time_t now = 0;
};

// The hierarchical names. A block name keeps its leading X, which is dropped wherever it is printed.
std::string JoinHierPath(std::string_view blockName, std::string_view blockPath);
std::string HierRefDes(std::string_view name, std::string_view blockPath, std::string_view blockName);
std::string MapHierNetName(const SchematicSheet& sheet, std::string_view name, std::string_view blockPath,
                           std::string_view blockName);
bool HierPathTooDeep(std::string_view path);

// Adds the components of the sheet and of every block below it. False, after a message, when a block can't be read;
// throws NetlistError when the hierarchy nests too deep.
bool FlattenSchematicForPcb(PcbTables& tables, const SchematicSheet& sheet, const NetlistContext& context,
                            std::string_view blockName = {}, std::string_view blockPath = {});

std::vector<std::string> RenderPcbNetlist(const PcbTables& tables, PcbFormat format, const PcbHeader& header);

// The lines of the sheet's netlist in that format, whose connectivity this brings up to date. None, after a message,
// when it failed or gave no lines.
std::optional<std::vector<std::string>> ExportPcbNetlist(SchematicSheet& sheet, PcbFormat format,
                                                         const NetlistContext& context, bool unsaved = false);

// The files that WritePcbNetlistFiles writes for the lines: `path`, and a .cmp file when the lines hold the marker.
std::vector<std::string> PcbNetlistFiles(const std::vector<std::string>& lines, const std::string& path);
// Writes the lines into the file, and those after the marker into one of its name with the extension ".cmp". Returns
// false, after "Trouble writing file", when a file could not be written.
bool WritePcbNetlistFiles(const std::vector<std::string>& lines, const std::string& path);

}  // namespace orvane
