/*
 * Builds netlist text by appending to one string, from the top sheet down through its blocks.
 * NetlistSheet writes the element lines of a sheet and records in a NetlistNeeds what they call
 * for: blocks, subcircuits, library files and element letters. The later steps work through that
 * record, so elements come first, then the blocks, which add needs of their own, and only then the
 * definitions and libraries. Connectivity must be built before a sheet's lines are written. A
 * problem that stops the work is thrown as NetlistError, and the public functions turn it into a
 * message and an empty result.
 */
#include "schematic/files/netlister.h"

#include <algorithm>
#include <map>

#include "expr/bus_names.h"
#include "foundation/clock.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/natural_order.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/element_line.h"
#include "schematic/files/net_names.h"
#include "schematic/files/netlist_directives.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/sheet_netlister.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Nets whose number reaches this limit do not count as pins: 1023 can be the highest pin, 1024 is
// ignored. It also bounds the list of pins on the ".subckt" line.
constexpr int kPinNumberLimit = 1024;

// What the default values of a family's symbols refer to.
struct DeviceFamily {
  char letter;
  // Whole lines with their line ends, since they go into the netlist as they stand.
  std::string_view defaultModels;
  // A bare file name, looked up in the "cmp" library folders when the netlist is written.
  std::string_view standardLibrary;
};
// The order of the rows is the order in which the models and libraries appear in the netlist.
constexpr DeviceFamily kDeviceFamilies[] = {{'D', ".model D D\n", "standard.dio"},
                                            {'Q', ".model NPN NPN\n.model PNP PNP\n", "standard.bjt"},
                                            {'J', ".model NJF NJF\n.model PJF PJF\n", "standard.jft"},
                                            {'M', ".model NMOS NMOS\n.model PMOS PMOS\n", "standard.mos"}};

// Finds the pins of a block's symbol that its sheet has no net for.
class PortCheck {
 public:
  // Collects the net names of the wires and of the instances' pins, so the sheet's connectivity
  // must be built already. A bus on a pin goes in both whole and member by member, so that a port
  // tied to a single member is found too.
  explicit PortCheck(const SchematicSheet& sheet) : sheet_(sheet) {
    for (const SchWire& wire : sheet.wires) nets_.Insert(wire.net);
    for (const SchSymbolInst& instance : sheet.instances) {
      for (const std::string& net : instance.pinNets) {
        nets_.Insert(net);
        if (!HasBusSyntax(net)) continue;
        for (const std::string& member : ExpandNetNames(sheet, net)) nets_.Insert(member);
      }
    }
  }

  // A port whose name is on no net has either been merged into a net that kept another name, or is
  // connected to nothing. If ports A and B are wired together and the net keeps the name A, B is
  // reported as shorted to A. A port whose surviving name is still its own is merely unused.
  void CheckBlockPort(const std::string& port) {
    if (port.empty() || nets_.Contains(port)) return;
    const std::string_view net = SurvivingNetName(sheet_, port);
    const bool isShorted = !EqualsNoCase(net, port);
    problems_ += isShorted ? Format("\n   Port %s is shorted to %s", port, net) : "\n   Unused port: " + port;
    // One short makes the whole report an error, and the unused ports found beside it are then
    // listed in the same message.
    hasError_ = hasError_ || isShorted;
  }

  // To be called after the last port has been checked. Shorts throw and so end the netlist; unused
  // ports alone give a warning, and the netlist goes on.
  void Report(std::string_view blockName) const {
    if (hasError_) throw NetlistError(Format("Netlist Error(s) in block \"%s\":\n%s", blockName, problems_));
    if (!problems_.empty()) MsgBoxF("Netlist Warning(s) in block \"%s\":\n%s", blockName, problems_);
  }

 private:
  // Held by reference, so the sheet must outlive the check.
  const SchematicSheet& sheet_;
  NameSet nets_;
  std::string problems_;
  bool hasError_ = false;
};

// "$[VDD]" stands for VDD.
std::string UnwrapDollarBrackets(std::string_view text) {
  // "$[VDD]" has 6 characters, so 3 are kept from index 2 on. "$[]" becomes empty, which the block
  // header takes as a port that is not there.
  if (text.size() >= 3 && text.starts_with("$[") && text.ends_with(']')) text = text.substr(2, text.size() - 3);
  return std::string(text);
}

std::string SymbolAttr(const SymbolData& symbol, std::string_view name) {
  return std::string(symbol.attrs.Value(AttrRegistry().AttrIdFromName(name)));
}

// A layout cell's parameters follow its ports on the ".SUBCKT" line, without a continuation's '+'.
std::string ParameterTail(std::string_view parameters) {
  // When the text holds nothing but blanks and '+', the search returns npos; the minimum turns
  // that into the text's length, since substr would throw for a start beyond the end. "+ W=1u"
  // gives " W=1u".
  const std::string_view shown = parameters.substr(std::min(parameters.find_first_not_of(" \t+"), parameters.size()));
  return shown.empty() ? std::string() : ' ' + std::string(shown);
}

// Writes the header, the element lines, the directives and the end line of one block. Ports are
// matched by position where a subcircuit is called, so their order here must stay in step with the
// lines that call the block. What the block's sheet refers to is added to `needs`; writing it out
// is left to the caller.
void AppendBlockDefinition(std::string& out, SchematicSheet& sheet, const SymbolData& symbol, NetlistNeeds& needs,
                           SheetLineOptions options = {}) {
  const std::string name = SubcircuitNameOfBlock(symbol);
  const bool project = LiveDesignProject().mode == DesignEnvironmentMode::kProject;
  out += (options.lvs ? ".SUBCKT " : ".subckt ") + name;
  // A block of a project takes its supplies and gate-bulk nets as ports, ahead of its pins.
  std::string gateBp;
  std::string gateBn;
  if (project) {
    // For the supplies the attribute only decides whether there is a port, and the port itself has
    // a fixed name. The gate nets below go in under the names that their attributes hold.
    if (!UnwrapDollarBrackets(SymbolAttr(symbol, "PWR")).empty()) out += " PWR";
    if (!UnwrapDollarBrackets(SymbolAttr(symbol, "RTN")).empty()) out += " RTN";
    gateBp = UnwrapDollarBrackets(SymbolAttr(symbol, "GATE_BP"));
    gateBn = UnwrapDollarBrackets(SymbolAttr(symbol, "GATE_BN"));
    for (const std::string& gate : {gateBp, gateBn}) {
      if (!gate.empty()) out += ' ' + gate;
    }
  }
  for (const SymbolPin& pin : symbol.pins) {
    // The width is checked before the bus is expanded, because each member becomes a port of its
    // own on the header line.
    RequireSaneBusWidth(pin.pinName);
    out += ' ' + (HasBusSyntax(pin.pinName) ? Join(ExpandNetNames(sheet, pin.pinName), " ") : pin.pinName);
  }
  const std::string parameters(TrimLeft(SymbolAttr(symbol, "SpiceLine2")));
  // A layout cell takes its parameters directly after the ports, a project's block takes them
  // after "params:", and outside a project they are left out of the header.
  if (options.lvs) {
    out += ParameterTail(parameters);
  } else if (project && !parameters.empty()) {
    out += " params: " + parameters;
  }
  out += '\n';
  // These point at locals of this call, which is why the options are taken by value: the caller's
  // copy never holds pointers that outlive the block.
  options.gateBp = &gateBp;
  options.gateBn = &gateBn;
  NetlistSheet(sheet, ExteriorParts::kWritten, needs, out, options);
  AppendBlockDirectives(out, sheet);
  out += (options.lvs ? ".ENDS " : ".ends ") + name + "\n\n";
}

// The ports are set before the rebuild, so that the connectivity is worked out with them in place.
// Changes the sheet that it is given.
void BindToPorts(SchematicSheet& sheet, const SymbolData& symbol) {
  sheet.ports = PortsOfSymbol(symbol);
  RebuildSheetConnectivity(sheet);
}

// Looks at wires only and passes over names that are not plain numbers. Nets 1, 2, 5, OUT and 2000
// give 5, and no numbered net gives 0.
int HighestPinNumber(const SchematicSheet& sheet) {
  int highest = 0;
  for (const SchWire& wire : sheet.wires) {
    const int number = IsDigitsOnly(wire.net) ? ParseInt(wire.net).value_or(0) : 0;
    if (number < kPinNumberLimit) highest = std::max(highest, number);
  }
  return highest;
}

// Which blocks the schematic of each block holds, by name.
using BlockCalls = std::map<std::string, std::vector<std::string>, LessNoCase>;

// The first of the blocks, in their order, whose schematic holds it, directly or through others: the names from it back
// to it. Empty when there is none. The walk keeps its own stack, however deep the hierarchy.
std::vector<std::string> FindSelfContainingBlock(const std::vector<std::string>& blocks, const BlockCalls& calls) {
  // A block on the path is still being walked, so meeting it again closes a loop. A finished block
  // has had all its callees walked without one, so meeting it again is harmless: two blocks may
  // both hold a third.
  enum class Mark { kOnPath, kDone };
  std::map<std::string, Mark, LessNoCase> marks;
  for (const std::string& first : blocks) {
    // Already walked from an earlier block of the list.
    if (!marks.try_emplace(first, Mark::kOnPath).second) continue;
    std::vector<std::pair<std::string, std::size_t>> path{{first, 0}};  // Each block with its next callee.
    while (!path.empty()) {
      const auto callees = calls.find(path.back().first);
      // A block without an entry in the calls, or with no callee left to visit, leads to no loop
      // and leaves the path.
      if (callees == calls.end() || path.back().second == callees->second.size()) {
        marks[path.back().first] = Mark::kDone;
        path.pop_back();
        continue;
      }
      // The position is advanced before the callee is pushed, as the push can move the elements of
      // the path.
      const std::string callee = callees->second[path.back().second++];
      const auto [mark, isNew] = marks.try_emplace(callee, Mark::kOnPath);
      if (isNew) {
        path.emplace_back(callee, 0);
      } else if (mark->second == Mark::kOnPath) {
        // A block marked as on the path is certain to be found in it, by the same comparison
        // without case that the maps use. With the path A, B, C and a call from C to B, the result
        // is B, C, B.
        const auto from =
            std::ranges::find_if(path, [&](const auto& step) { return EqualsNoCase(step.first, callee); });
        std::vector<std::string> loop;
        for (auto step = from; step != path.end(); ++step) loop.push_back(step->first);
        loop.push_back(callee);
        return loop;
      }
    }
  }
  return {};
}

// "The block "a" contains itself, through "b"."
std::string DescribeSelfContainingBlock(const std::vector<std::string>& loop) {
  // The loop starts and ends with the same block, so both ends are cut off and at least two names
  // are needed. A, B, A leaves B, while A, A leaves nothing and the message names no other block.
  const std::vector<std::string> through(loop.begin() + 1, loop.end() - 1);
  return Format("Netlist error:  The block \"%s\" contains itself%s.", loop.front(),
                through.empty() ? "" : ", through \"" + Join(through, "\", \"") + "\"");
}

// Holds the state of a single netlist. Make one for each netlist and call one of its write methods
// once, since that moves the text out and leaves the collected needs behind. The sheet and the
// context are kept by reference and must outlive it.
class HierarchyNetlister {
 public:
  HierarchyNetlister(SchematicSheet& sheet, const NetlistContext& context) : sheet_(sheet), context_(context) {
    // The design environment may have changed its project's switches since the last netlist.
    const TarnwellProjectSettings& project = LiveDesignProject().ReadTarnwellProjectSettings();
    lines_.folder = context.folder;
    lines_.scaling = CurrentDesignScaling();
    if (context.lvs) {
      // A copy of the caller's options, because the context is const and the scaling and the
      // project's switch have to be filled in.
      lvs_ = *context.lvs;
      lvs_->shrink = lines_.scaling.shrink;
      lvs_->bipolarByLengthAndWidth = project.wlBip;
      // Points into this same object, so a copied or moved netlister would refer to the options of
      // the old one.
      lines_.lvs = &*lvs_;
    }
  }

  // The default models and the libraries follow the blocks because they depend on needs that are
  // complete only when the last block has been written.
  std::string WriteCircuit() {
    if (lvs_) return WriteLayoutCircuit();
    RebuildSheetConnectivity(sheet_);
    // A simulator reads the first line of a netlist as its title, so there has to be one even for
    // a sheet without a path; otherwise the first element would be lost.
    out_ = sheet_.path.empty() ? "*\n" : "* " + sheet_.path + '\n';
    WriteElementsAndBlocks(ExteriorParts::kWritten);
    WriteDefaultModels();
    AppendTopSheetTexts(out_, sheet_, TopSheetForm::kCircuit);
    WriteLibraries();
    if (const std::string globals = GlobalNetNameList(); !globals.empty()) out_ += ".global " + globals + '\n';
    return std::move(out_) + ".backanno\n.end\n";
  }

  // Wraps the sheet in one ".subckt" whose definitions of inner blocks are nested inside it. The
  // name comes from an open ".subckt" directive first, then from the given default, then is
  // "blank".
  std::string WriteSubcircuitFile(std::string_view defaultName) {
    RebuildSheetConnectivity(sheet_, TwinWires::kKeepOne, JumperMerging::kComOnly);
    std::string name = OpenSubcircuitName(sheet_);
    // A space would end the name on the ".subckt" line and turn the rest into pins: "my amp"
    // becomes "my_amp".
    if (name.empty()) name = defaultName.empty() ? "blank" : ReplaceAll(defaultName, " ", "_");
    const int pinCount = HighestPinNumber(sheet_);
    // This comes before the test for a subcircuit of the sheet's own, so such a sheet needs
    // numbered nets as well.
    if (pinCount < 2) throw NetlistError("Subcircuit extraction error:  Not enough pin numbers found amoung nets.");

    out_ = Format("* Written by Orvane on %s. All rights reserved.\n*\n", GetDateString());
    if (DefinesWholeSubcircuit(sheet_)) return WriteOwnSubcircuit();
    out_ += ".subckt " + name;
    // The pins run without gaps up to the highest number, whether or not each has a net: nets 1, 2
    // and 4 give the pins 1 2 3 4.
    for (int pin = 1; pin <= pinCount; ++pin) AppendFormat(out_, " %d", pin);
    out_ += '\n';
    WriteElementsAndBlocks(ExteriorParts::kLeftOut);
    AppendTopSheetTexts(out_, sheet_, TopSheetForm::kSubcircuitFile);
    WriteLibraries();
    return std::move(out_) + ".ends " + name + '\n';
  }

 private:
  // A sheet whose directives hold its own ".subckt" and ".ends" goes into the file as a circuit of its own, rather than
  // inside a second subcircuit.
  std::string WriteOwnSubcircuit() {
    // Follows the course of WriteCircuit from here on; the heading is already in the text, and no
    // ".subckt" line is added around the elements.
    WriteElementsAndBlocks(ExteriorParts::kWritten);
    WriteDefaultModels();
    AppendTopSheetTexts(out_, sheet_, TopSheetForm::kOwnSubcircuitFile);
    WriteLibraries();
    if (const std::string globals = GlobalNetNameList(); !globals.empty()) out_ += ".global " + globals + '\n';
    return std::move(out_) + ".backanno\n.end\n";
  }

  // A layout's checker compares the whole sheet as one cell, named as its symbol is.
  std::string WriteLayoutCircuit() {
    const std::string base = ReplaceExtension(sheet_.path, "");
    const SymbolData* symbol = nullptr;
    // The ".asy" file is preferred, and ".sym" is tried only while no symbol has been found.
    for (const char* extension : {".asy", ".sym"}) {
      if (!symbol && !sheet_.path.empty() && FileExists(base + extension)) {
        symbol = Symbols().LookupSymbol(base + extension, context_.folder);
      }
    }
    // Without a symbol the cell is named after the sheet's file, and a sheet without a path
    // becomes "IC".
    const std::string name = symbol ? symbol->name : sheet_.path.empty() ? "IC" : FileStemOf(sheet_.path);
    // Set before the rebuild, as for a block. A sheet without a symbol, or whose symbol has no
    // pins, keeps the ports that it has.
    if (symbol && !symbol->pins.empty()) sheet_.ports = PortsOfSymbol(*symbol);
    RebuildSheetConnectivity(sheet_);
    out_ = ".SUBCKT " + name;
    if (symbol && !symbol->pins.empty()) {
      for (const SymbolPin& pin : symbol->pins) {
        out_ += ' ' + (HasBusSyntax(pin.pinName) ? Join(ExpandNetNames(pin.pinName), " ") : pin.pinName);
      }
    } else {
      if (sheet_.flags.empty()) MsgBoxF("%s: No nets are flagged as Inputs or Outputs.", name);
      // Without symbol pins the ports are the flags that have a direction, from the last in the
      // sheet to the first. Changing this order changes the cell's interface.
      for (auto flag = sheet_.flags.rbegin(); flag != sheet_.flags.rend(); ++flag) {
        if (flag->ioKind != IoKind::kNone) out_ += ' ' + flag->name;
      }
    }
    if (symbol) {
      out_ += ParameterTail(SymbolAttr(*symbol, "SpiceLine2"));
    }
    out_ += '\n';
    RequireSymbols(sheet_);
    NetlistSheet(sheet_, ExteriorParts::kWritten, needs_, out_, lines_);
    // The cell is closed before the blocks are written, so their definitions stand beside it and
    // not inside it.
    out_ += ".ENDS " + name + '\n';
    WriteBlocks();
    WriteSubcircuitDefinitions();
    AppendTopSheetTexts(out_, sheet_, TopSheetForm::kCircuit);
    WriteLibraries();
    if (const std::string globals = GlobalNetNameList(); !globals.empty()) out_ += ".global " + globals + '\n';
    return std::move(out_);
  }

  // The empty text ends the netlist without a message box, since ReportingErrors shows only texts
  // that have something in them.
  void RequireSymbols(const SchematicSheet& sheet) const {
    if (context_.requireAllSymbols && AnyInstanceWithoutSymbol(sheet)) throw NetlistError("");
  }

  // The blocks go before the subcircuit definitions because the sheets inside them can ask for
  // further subcircuits.
  void WriteElementsAndBlocks(ExteriorParts exteriorParts) {
    RequireSymbols(sheet_);
    NetlistSheet(sheet_, exteriorParts, needs_, out_, lines_);
    WriteBlocks();
    WriteSubcircuitDefinitions();
  }

  // Works through the list until it stops growing, which covers the whole depth of the hierarchy
  // without recursion. Missing schematics are collected, so that one message names them all.
  void WriteBlocks() {
    if (!needs_.blocks.empty()) out_ += "\n* block symbol definitions\n";

    NameSet seen;
    std::vector<std::string> written;
    BlockCalls calls;
    std::string missing;
    // Each block may add further blocks to the list.
    for (std::size_t i = 0; i < needs_.blocks.size(); ++i) {
      // Refers to the symbol itself and not to its slot in the list, so it stays valid when
      // WriteBlock makes the list grow. For the same reason the loop counts with an index and does
      // not use iterators.
      const SymbolData& symbol = *needs_.blocks[i];
      // The first symbol of a name decides the ports; later ones are skipped. This also ends the
      // loop for a block that holds itself, which is then found from the recorded calls.
      if (!seen.Insert(symbol.name)) continue;
      if (const std::optional<std::string> path = ResolveSchematicFile(symbol.name, context_.folder)) {
        written.push_back(symbol.name);
        WriteBlock(*path, symbol, calls[symbol.name]);
      } else {
        missing += "\n     " + symbol.name;
      }
    }
    if (!missing.empty()) throw NetlistError("Missing schematic(s) of the hierarchy:" + missing);
    // Each block is written once, but no simulator or checker could expand one that holds itself.
    if (const std::vector<std::string> loop = FindSelfContainingBlock(written, calls); !loop.empty()) {
      throw NetlistError(DescribeSelfContainingBlock(loop));
    }
  }

  void WriteBlock(const std::string& path, const SymbolData& symbol, std::vector<std::string>& calls) {
    std::optional<SchematicSheet> block = LoadBlockSheet(path, symbol, context_);
    if (!block) throw NetlistError("");
    RequireSymbols(*block);
    if (context_.showStatus) context_.showStatus("Netlisting " + path);
    // The block's needs are gathered apart from the rest, so that the calls list only what this
    // schematic holds itself. Adding them to the common needs afterwards is what queues the inner
    // blocks.
    NetlistNeeds own;
    AppendBlockDefinition(out_, *block, symbol, own, lines_);
    for (const SymbolData* inner : own.blocks) calls.push_back(inner->name);
    needs_.Add(own);

    PortCheck check(*block);
    for (const SymbolPin& pin : symbol.pins) {
      // Pins that are buses are not checked, only those with a single name.
      if (!HasBusSyntax(pin.pinName)) check.CheckBlockPort(pin.pinName);
    }
    check.Report(symbol.name);
  }

  // The cells' definitions, copied from the files of the project's libraries in the dialect of its checker or
  // simulator.
  void WriteSubcircuitDefinitions() {
    if (needs_.subcircuits.empty()) return;
    out_ += "\n* subcircuit definitions\n";
    // In project mode the project chooses the dialect, otherwise the program's own settings do.
    const bool pspice = LiveDesignProject().mode == DesignEnvironmentMode::kProject
                            ? LiveDesignProject().projectSettings.libraryFlavour == 1
                            : LiveSettings().tarnwellLibrarySyntax == TarnwellLibrarySyntax::kPspice;
    const bool assura = lvs_ && lvs_->flavour == LvsFlavour::kAssura;
    std::vector<std::string> missing;
    for (const SymbolData* symbol : needs_.subcircuits) {
      const std::string stem = FileStemOf(symbol->name);
      // For a symbol nand2, an Assura check looks for nand2.a and then falls back on nand2.l,
      // other checkers look for nand2.l, and a simulation looks for nand2.p or nand2.h.
      const std::string fileName = stem + (lvs_ ? (assura ? ".a" : ".l") : pspice ? ".p" : ".h");
      std::optional<std::string> path = FindFileInProjectLibraries(fileName, context_.folder);
      if (!path && assura) path = FindFileInProjectLibraries(stem + ".l", context_.folder);
      if (!path) {
        // Several symbols may need the same file, which is named once, without regard to case, in
        // both the netlist and the message.
        if (std::ranges::none_of(missing, [&](const std::string& m) { return EqualsNoCase(m, fileName); })) {
          missing.push_back(fileName);
          out_ += Format("* ERROR:  Couldn't find subcircuit definition file, %s, for symbol: %s\n", fileName,
                         symbol->name);
        }
        continue;
      }
      const std::optional<DecodedText> text = ReadTextFile(*path);
      if (!text) continue;
      out_ += "\n* " + *path + '\n';
      for (const std::string_view raw : SplitLines(text->text)) {
        // Tabs become spaces first, because the search for " $G_" below would not find a mark that
        // follows a tab.
        std::string line = ReplaceAll(raw, "\t", " ");
        if (IsBlank(line) || TrimLeft(line).starts_with('*') || TrimLeft(line).starts_with(';')) continue;
        // The simulator's dialect knows no "$G_" marks of global nets.
        if (!lvs_ && pspice) {
          for (std::size_t at = FindNoCase(line, " $G_"); at != kNotFound; at = FindNoCase(line, " $G_", at + 1)) {
            // The space is kept and three characters go, so " $G_VDD" becomes " VDD". The search
            // resumes one place on and so finds the other marks of the line.
            line.erase(at + 1, 3);
          }
        }
        if (const std::string_view trimmed = TrimBlanks(line); !trimmed.empty()) out_ += std::string(trimmed) + '\n';
      }
    }
    if (missing.empty()) return;
    // The setting silences the message box only; the error lines stay in the netlist as comments.
    if (!LiveSettings().suppressNetlistWarnings) {
      std::string message = missing.size() > 1 ? "WARNING: Possible missing subcircuit definition files:"
                                               : "WARNING: Possible missing subcircuit definition file:";
      for (const std::string& file : missing) message += "\r\n     " + file;
      MsgBoxF("%s", message);
    }
    out_ += '\n';
  }

  // Goes by the element letters of the whole hierarchy. One bipolar transistor brings in both the
  // NPN and the PNP model, then the library if its file is found. Two separate settings govern the
  // models and the libraries.
  void WriteDefaultModels() {
    for (const DeviceFamily& family : kDeviceFamilies) {
      if (needs_.elementLetters.find(family.letter) == kNotFound) continue;
      if (LiveSettings().defaultDeviceModels) out_ += family.defaultModels;
      if (!LiveSettings().defaultDeviceLibraries) continue;
      if (const auto path = FindFile(family.standardLibrary, LibrarySearchFolders("cmp")))
        out_ += ".lib " + *path + '\n';
    }
  }

  void WriteLibraries() {
    std::vector<std::string>& files = needs_.libraryFiles;
    // The sort is needed for the next step, as unique drops only neighbours that are equal.
    // Natural order puts lib2 before lib10.
    std::ranges::sort(files, [](std::string_view a, std::string_view b) { return CompareNatural(a, b) < 0; });
    files.erase(std::ranges::unique(files, EqualsNoCase).begin(), files.end());
    for (const std::string& file : files) out_ += ".lib " + file + '\n';
  }

  SchematicSheet& sheet_;
  const NetlistContext& context_;
  std::optional<LvsLineOptions> lvs_;
  SheetLineOptions lines_;
  // Gathers the needs of the top sheet and of each block written so far.
  NetlistNeeds needs_;
  std::string out_;
};

// Catches NetlistError alone; other exceptions pass through. The text written up to the error is
// dropped, so a caller gets a whole netlist or none.
template <typename Writer>
std::optional<std::string> ReportingErrors(Writer write) {
  try {
    return write();
  } catch (const NetlistError& error) {
    if (*error.what()) MsgBoxF("%s", error.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> NetlistHierarchy(SchematicSheet& sheet, const NetlistContext& context) {
  return ReportingErrors([&] { return HierarchyNetlister(sheet, context).WriteCircuit(); });
}

std::optional<std::string> NetlistSubcircuitFile(SchematicSheet& sheet, std::string_view defaultName,
                                                 const NetlistContext& context) {
  return ReportingErrors([&] { return HierarchyNetlister(sheet, context).WriteSubcircuitFile(defaultName); });
}

std::optional<std::string> NetlistBlock(const SchematicSheet& sheet, const SymbolData& symbol) {
  return ReportingErrors([&] {
    // Works on a copy, because binding the ports changes the sheet's ports and connectivity, and
    // the given sheet is to stay as it is.
    SchematicSheet block = sheet;
    BindToPorts(block, symbol);
    std::string out = "* " + sheet.path + "\n\n";
    // Filled by the call below and then dropped: inner blocks and libraries are not written out
    // here.
    NetlistNeeds needs;
    AppendBlockDefinition(out, block, symbol, needs);
    return out;
  });
}

std::optional<SchematicSheet> LoadBlockSheet(const std::string& path, const SymbolData& symbol,
                                             const NetlistContext& context) {
  if (context.showStatus) context.showStatus("Reading " + path);
  // The function may be unset, and calling an empty std::function would throw.
  const SchematicSheet* open = context.findOpenSheet ? context.findOpenSheet(path) : nullptr;
  // An open document is copied, so that binding the symbol's ports below leaves the document
  // itself untouched.
  std::optional<SchematicSheet> sheet = open ? *open : ReadSchematic(path, context.folder, context.damagedSheets);
  if (sheet) BindToPorts(*sheet, symbol);
  return sheet;
}

}  // namespace orvane
