// The 21 formats, over two shared writers: a net's pins several to a line, or one to a line.

#include <sys/stat.h>

#include <functional>
#include <utility>

#include "foundation/format.h"
#include "foundation/text.h"
#include "foundation/version.h"
#include "schematic/pcb/pcb_netlist.h"

namespace orvane {
namespace {

using Lines = std::vector<std::string>;

// Indexed by tm_wday, which counts from Sunday as 0, and below by tm_mon, which counts from
// January as 0.
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Uses the reentrant call, which fills the caller's structure instead of one shared by the whole
// process.
std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

// "Monday, March 02, 2026", whatever the locale.
std::string LongDate(const std::tm& time) {
  // tm_year counts from 1900, so 126 is written as 2026.
  return Format("%s, %s %02d, %d", kWeekdays[time.tm_wday], kMonths[time.tm_mon], time.tm_mday, time.tm_year + 1900);
}

// "Mon Mar  2 14:05:09 2026"
std::string ShortDateTime(const std::tm& time) {
  // The first three letters of the long names serve as the short ones. The day is padded with a
  // blank here, not with a zero as in LongDate.
  return Format("%s %s %2d %02d:%02d:%02d %d", std::string_view(kWeekdays[time.tm_wday]).substr(0, 3),
                std::string_view(kMonths[time.tm_mon]).substr(0, 3), time.tm_mday, time.tm_hour, time.tm_min,
                time.tm_sec, time.tm_year + 1900);
}

std::string Quoted(std::string_view text) { return Format("\"%s\"", text); }

// Collects the output in `lines_` while one of the format methods walks the tables. It keeps only
// references to the tables and the header, so both must outlive it.
class Renderer {
 public:
  Renderer(const PcbTables& tables, const PcbHeader& header) : tables_(tables), header_(header) {}

  // Meant to be called once per object, since the lines are moved out at the end. There is no
  // default case, so a format added to the enumeration without a case here would give no lines at
  // all.
  Lines Render(PcbFormat format) {
    switch (format) {
      case PcbFormat::kAccel: Accel(); break;
      case PcbFormat::kAlgorex: Algorex(); break;
      case PcbFormat::kAllegro:
      case PcbFormat::kTelesis: Allegro(); break;
      case PcbFormat::kAppliconBravo: AppliconBravo(); break;
      case PcbFormat::kAppliconLeap: AppliconLeap(); break;
      case PcbFormat::kCadnetix:
      case PcbFormat::kScicards: Cadnetix(); break;
      // These two formats differ only in how a pin is written: R1(2) in the first, R1('2) in the
      // second.
      case PcbFormat::kCalay: Calay(" %s(%d)"); break;
      case PcbFormat::kCalay90: Calay(" %s('%d)"); break;
      case PcbFormat::kCbds: Cbds(); break;
      case PcbFormat::kComputervision: Computervision(); break;
      case PcbFormat::kEeDesigner: EeDesigner(); break;
      case PcbFormat::kExpressPcb: ExpressPcb(); break;
      case PcbFormat::kIntergraph: Intergraph(); break;
      case PcbFormat::kMentor: Mentor(); break;
      case PcbFormat::kMultiwire: Multiwire(); break;
      case PcbFormat::kPads: Pads(); break;
      case PcbFormat::kTango: Tango(); break;
      case PcbFormat::kVectron: Vectron(); break;
      case PcbFormat::kWireList: WireList(); break;
    }
    return std::move(lines_);
  }

 private:
  // How a format writes a net's pins several to a line. The head and the prefix are given the net and its number.
  struct Wrapping {
    const char* headLine = nullptr;  // Of the net's name, a line before its pins.
    // Starts the first line of a net. Must be set, as WrappedNets calls it for each net.
    std::function<std::string(const PcbNet&, int)> head;
    const char* item;       // Of the designator and the pin number.
    // Also used for the first item after a line break, where a separator in `item` would be out of
    // place.
    const char* firstItem;  // Of the first item of a line.
    int itemsPerLine;
    // Ends a line after which the same net goes on.
    std::string_view continuationMark = {};
    // Ends the last line of a net, instead of the continuation mark.
    std::string_view endMark = {};
    // Starts each further line of a net. It must be set even for a format whose nets would all fit
    // on one line: WrappedNets calls it whenever it finishes a line, and calling an empty
    // std::function throws.
    std::function<std::string(const PcbNet&, int)> prefix = {};
  };

  static std::function<std::string(const PcbNet&, int)> Blanks(int count) {
    return [count](const PcbNet&, int) { return std::string(count, ' '); };
  }
  // The returned function keeps only the pointer, so `format` must outlive it, as a string literal
  // does.
  static std::function<std::string(const PcbNet&, int)> NetName(const char* format) {
    return [format](const PcbNet& net, int) { return Format(format, net.name); };
  }

  // Lines are stored without a line end; WritePcbNetlistFiles adds it.
  void Add(std::string line) { lines_.push_back(std::move(line)); }

  const PcbComponent& ComponentOf(const PcbPinEntry& entry) const { return tables_.Components()[entry.component]; }

  // Calls `visit` with each pin entry of the net and whether it is the net's last.
  template <typename Visitor>
  void ForEachPin(const PcbNet& net, Visitor visit) const {
    // Follows the chain that PcbTables::BuildPinChains has laid, so that must have run before.
    // Moving on before the visit is what tells whether the entry is the last. A net whose
    // firstEntry is -1 gets no visit.
    for (int at = net.firstEntry; at != -1;) {
      const PcbPinEntry& entry = tables_.PinEntries()[at];
      at = entry.next;
      visit(entry, at == -1);
    }
  }

  // Passes the nets in table order, numbered from 1.
  template <typename Visitor>
  void ForEachNet(Visitor visit) const {
    const std::vector<PcbNet>& nets = tables_.Nets();
    for (std::size_t index = 0; index < nets.size(); ++index) visit(nets[index], static_cast<int>(index) + 1);
  }

  // With four items to a line and five pins, the fourth pin completes a line with the continuation
  // mark, and the fifth goes on a new line after the prefix and gets the end mark. With exactly
  // four pins, the fourth is the last, so it gets the end mark and no second line follows. A net
  // without pins would get its `headLine` at most, because a line is added only when a pin
  // completes it.
  void WrappedNets(const Wrapping& wrapping) {
    ForEachNet([&](const PcbNet& net, int number) {
      if (wrapping.headLine) Add(Format(wrapping.headLine, net.name));
      std::string line = wrapping.head(net, number);
      int count = 0;
      ForEachPin(net, [&](const PcbPinEntry& entry, bool isLast) {
        // Pins are stored from 0 and written from 1.
        line += Format(count == 0 ? wrapping.firstItem : wrapping.item, ComponentOf(entry).refDes, entry.pin + 1);
        if (!isLast && ++count < wrapping.itemsPerLine) return;
        line += isLast ? wrapping.endMark : wrapping.continuationMark;
        // Stores the finished line and leaves the prefix in `line` for the next pin. After the
        // last pin that prefix is simply discarded.
        Add(std::exchange(line, wrapping.prefix(net, number)));
        count = 0;
      });
    });
  }

  // Not meant to reach a file: WritePcbNetlistFiles puts what follows the marker into the
  // component file.
  void ComponentFileMarker() { Add(std::string(kComponentFileMarker)); }

  // The parentheses close on the line of the last item inside them, not on lines of their own. The
  // value line therefore ends both itself and its component, and the last node of a net ends the
  // net.
  void Accel() {
    Add("(netlist " + Quoted(header_.baseName));
    for (const PcbComponent& component : tables_.Components()) {
      Add("   (compinst " + Quoted(component.refDes));
      Add("      (patternName " + Quoted(component.footprint) + ")");
      Add("      (compvalue " + Quoted(component.value) + "))");
    }
    ForEachNet([&](const PcbNet& net, int) {
      Add("   (net " + Quoted(net.name));
      ForEachPin(net, [&](const PcbPinEntry& entry, bool isLast) {
        Add("      (node " + Quoted(ComponentOf(entry).refDes) + " " + Quoted(std::to_string(entry.pin + 1)) + ")" +
            (isLast ? ")" : ""));
      });
    });
    // The last net's last node closes the netlist too.
    if (tables_.Nets().empty()) {
      Add(")");
    } else {
      // A last node on pin 1 of R2 thus ends in three parentheses, for the node, the net and the
      // netlist: (node "R2" "1")))
      lines_.back() += ")";
    }
  }

  // The comma after a pin says that the net goes on; the pin without one is its last.
  void Algorex() {
    ForEachNet([&](const PcbNet& net, int) {
      Add(net.name);
      ForEachPin(net, [&](const PcbPinEntry& entry, bool isLast) {
        const PcbComponent& component = ComponentOf(entry);
        Add(Format("         %s (%s)-%d", component.refDes, component.footprint, entry.pin + 1) + (isLast ? "" : ","));
      });
    });
  }

  void Allegro() {
    Add("$PACKAGES");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%s! %s; %s", component.footprint, component.value, component.refDes));
    }
    Add("$NETS");
    // The head ends in a blank and the first item begins with one, so a net starts like "N1;
    // R1.1", with two blanks.
    WrappedNets({.head = NetName("%s; "),
                 .item = " %s.%d",
                 .firstItem = " %s.%d",
                 .itemsPerLine = 4,
                 .continuationMark = ",",
                 .prefix = Blanks(4)});
    Add("$END");
  }

  void AppliconBravo() {
    for (const PcbComponent& component : tables_.Components()) {
      Add("*** Desig " + component.footprint);
      Add(component.refDes);
    }
    ForEachNet([&](const PcbNet& net, int) {
      Add("*** NET " + net.name);
      ForEachPin(
          net, [&](const PcbPinEntry& entry, bool) { Add(Format("%s %d", ComponentOf(entry).refDes, entry.pin + 1)); });
    });
  }

  // There is no component section here, so each pin line carries its part's footprint.
  void AppliconLeap() {
    ForEachNet([&](const PcbNet& net, int) {
      Add("*** NET " + net.name);
      ForEachPin(net, [&](const PcbPinEntry& entry, bool) {
        const PcbComponent& component = ComponentOf(entry);
        Add(Format("%s %d %s", component.refDes, entry.pin + 1, component.footprint));
      });
    });
  }

  void Cadnetix() {
    Add("PARTS LIST");
    Add("");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%-18s%-16s%s", component.value, component.footprint, component.refDes));
    }
    Add("EOS");
    Add("NET LIST");
    Add("");
    // The net's name has a line of its own, so the first line of pins and the later ones begin
    // with the same two blanks.
    WrappedNets({.headLine = "NODENAME %-16s $",
                 .head = Blanks(2),
                 .item = "  %-8s%4d",
                 .firstItem = "  %-8s%4d",
                 .itemsPerLine = 4,
                 .prefix = Blanks(2)});
    Add("EOS");
  }

  // `item` takes the designator and the pin number, in this order. The slash and the padded name
  // fill nine columns, so nine blanks bring the pins of a further line under those of the first.
  void Calay(const char* item) {
    WrappedNets({.head = NetName("/%-8s"),
                 .item = item,
                 .firstItem = item,
                 .itemsPerLine = 8,
                 .continuationMark = ",",
                 .endMark = ";",
                 .prefix = Blanks(9)});
    ComponentFileMarker();
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%-20s%-20s%-20s000     000    0", component.value, component.footprint, component.refDes));
    }
  }

  void Cbds() {
    Add(".SEARCH P,C");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format(".DD  %s %s", component.refDes, component.footprint));
    }
    // The head already ends in a comma, so the first item has none of its own: ".S,N1,R1,1,R2,1".
    // After a break the seven blanks take the place of the head.
    WrappedNets({.head = NetName(".S,%s,"),
                 .item = ",%s,%d",
                 .firstItem = "%s,%d",
                 .itemsPerLine = 8,
                 .continuationMark = "!",
                 .prefix = Blanks(7)});
  }

  void Computervision() {
    // Number, blank and padded name make 4 + 1 + 19 = 24 columns, which the prefix repeats as
    // blanks.
    WrappedNets({.head = [](const PcbNet& net, int number) { return Format("%04d %-19s", number, net.name); },
                 .item = "  %s-%d",
                 .firstItem = "  %s-%d",
                 .itemsPerLine = 4,
                 .prefix = Blanks(24)});
  }

  void EeDesigner() {
    Add("(PATH,OrvaneIV()");
    Add("(COMPONENTS");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%s\t,%s", component.refDes, component.footprint));
    }
    Add(")");
    Add("(NODES");
    // Each net is closed by a line of its own, so the last pin needs no special treatment.
    ForEachNet([&](const PcbNet& net, int) {
      Add("(" + net.name);
      ForEachPin(net, [&](const PcbPinEntry& entry, bool) {
        Add(Format("%s\t, %d", ComponentOf(entry).refDes, entry.pin + 1));
      });
      Add(")");
    });
    Add(")");
    Add("),OrvaneIV");
    Add("");
  }

  // Writes the tables almost as they are stored, with their links as row numbers. The connections
  // must therefore come out in the order of PinEntries, none left out, or the links would point to
  // the wrong rows.
  void ExpressPcb() {
    Add(Quoted("ExpressPCB Netlist"));
    Add(Quoted(Format("Orvane IV v%s", kProductVersion)));
    for (const char* line : {"1", "0", "0", "\"\"", "\"\"", "\"\""}) Add(line);
    Add(Quoted("Part IDs Table"));
    for (const PcbComponent& component : tables_.Components()) {
      Add(Quoted(component.refDes) + " " + Quoted(component.value) + " " + Quoted(""));
    }
    Add("");
    Add(Quoted("Net Names Table"));
    // The second field is the row of the net's first pin in the connections table, counted from 1.
    // A net without pins has -1 and gets 0.
    ForEachNet([&](const PcbNet& net, int) { Add(Format("%s %d", Quoted(net.name), net.firstEntry + 1)); });
    Add("");
    Add(Quoted("Net Connections Table"));
    for (const PcbPinEntry& entry : tables_.PinEntries()) {
      // Adding 1 turns the indexes into row numbers and the -1 at the end of a chain into 0. If
      // the first net joins pin 2 of the first part to pin 1 of the second, its rows are "1 1 2 2"
      // and "1 2 1 0".
      Add(Format("%d %d %d %d", entry.net + 1, entry.component + 1, entry.pin + 1, entry.next + 1));
    }
    Add("");
  }

  void Intergraph() {
    Add("%PART");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%-15s %s", component.footprint, component.refDes));
    }
    Add("%NET");
    // The asterisk and 22 blanks are as wide as the padded name, 23 columns.
    WrappedNets({.head = NetName("%-23s"),
                 .item = " %s-%d",
                 .firstItem = " %s-%d",
                 .itemsPerLine = 4,
                 .prefix = [](const PcbNet&, int) { return "*" + std::string(22, ' '); }});
    Add("$");
  }

  // A net with more than five pins is written as several complete statements under the same name,
  // so no continuation mark is needed. The parts follow the marker and so go into the component
  // file.
  void Mentor() {
    WrappedNets({.head = NetName("NET '%s'"),
                 .item = " %s-%d",
                 .firstItem = " %s-%d",
                 .itemsPerLine = 5,
                 .prefix = NetName("NET '%s'")});
    ComponentFileMarker();
    Add("# Orvane Formatted Netlist for MENTOR BoardStation V6");
    Add("# Reference         .... Value Field         Module Field");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%-20sPART %-20s%-20s", component.refDes, component.value, component.footprint));
    }
  }

  // Each line is complete in itself, with the net's name repeated for every pin.
  void Multiwire() {
    ForEachNet([&](const PcbNet& net, int) {
      ForEachPin(net, [&](const PcbPinEntry& entry, bool) {
        Add(Format("%-17s %-27s %4d", net.name, ComponentOf(entry).refDes, entry.pin + 1));
      });
    });
    Add("-1");
  }

  // Breaks the lines by length, not by the number of pins.
  void Pads() {
    constexpr std::size_t kLongestPinLine = 40;
    Add("*PADS2000*");
    Add(PadsFileLine());
    Add("*PART*");
    for (const PcbComponent& component : tables_.Components()) Add(component.refDes + "\t" + component.value);
    Add("");
    Add("*NET*");
    ForEachNet([&](const PcbNet& net, int) {
      Add("*SIGNAL* " + net.name);
      std::string line;
      ForEachPin(net, [&](const PcbPinEntry& entry, bool isLast) {
        if (!line.empty()) line += ' ';
        line += Format("%s.%d", ComponentOf(entry).refDes, entry.pin + 1);
        // The length is tested after a pin has been added, so a line may exceed the limit by part
        // of that pin. With pins like "R100.1", five take 34 characters and the sixth makes 41,
        // which ends the line. The exchange leaves `line` empty, so the next line starts without a
        // blank.
        if (isLast || line.size() > kLongestPinLine) Add(std::exchange(line, {}));
      });
    });
    Add("*END*");
  }

  // Describes which state of the sheet the netlist was made from.
  std::string PadsFileLine() const {
    const std::string& path = header_.sheetPath;
    // Comes before the look at the file, whose time would belong to an older state than the one in
    // memory.
    if (header_.unsaved) {
      const std::tm now = LocalTime(header_.now);
      return Format("*%s (Unsaved version in memory at %02d:%02d:%02d %s)*", path, now.tm_hour, now.tm_min, now.tm_sec,
                    LongDate(now));
    }
    struct stat status {};
    if (!path.empty() && stat(path.c_str(), &status) == 0) {
      // For a saved sheet the time is that of the file's last modification, not that of the
      // export.
      return Format("*%s %s*", path, ShortDateTime(LocalTime(status.st_mtime)));
    }
    return Format("*%s (Version information unavailable)*", path);
  }

  void Tango() {
    Add("BRENNICK");
    Add(header_.baseName);
    Add("BRENNICK");
    for (int i = 0; i < 5; ++i) Add("");
    for (const PcbComponent& component : tables_.Components()) {
      // Each part takes eight lines whatever its fields hold: an empty footprint or value still
      // gets its line, so the later ones keep their places.
      for (const std::string& line : {std::string("["), component.refDes, component.footprint, component.value,
                                      std::string(), std::string(), std::string(), std::string("]")}) {
        Add(line);
      }
    }
    ForEachNet([&](const PcbNet& net, int) {
      Add("(");
      Add(net.name);
      ForEachPin(
          net, [&](const PcbPinEntry& entry, bool) { Add(Format("%s,%d", ComponentOf(entry).refDes, entry.pin + 1)); });
      Add(")");
    });
  }

  void Vectron() {
    // The asterisk and the padded name make 13 columns, matched by the blanks of the prefix.
    WrappedNets(
        {.head = NetName("*%-12s"), .item = " %s %d", .firstItem = " %s %d", .itemsPerLine = 8, .prefix = Blanks(13)});
    ComponentFileMarker();
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%-8s %s", component.refDes, component.footprint));
    }
  }

  void WireList() {
    Add("Wire List");
    Add("");
    // An empty text padded to 46 columns moves the date to the right. The date is that of the
    // export, even for a saved sheet.
    Add(Format("%46sRevised: %s", "", LongDate(LocalTime(header_.now))));
    Add(Format("%46sRevision: A", ""));
    Add("BRENNICK");
    for (int i = 0; i < 6; ++i) Add("");
    Add("<<< Component List >>>");
    for (const PcbComponent& component : tables_.Components()) {
      Add(Format("%-30s%-10s%s", component.value, component.refDes, component.footprint));
    }
    Add("");
    Add("<<< Wire List >>>");
    Add("");
    Add("  NODE  REFERENCE    PIN #   PIN NAME           PIN TYPE       PART VALUE");
    ForEachNet([&](const PcbNet& net, int number) {
      Add("");
      Add(Format("[%05d] %s", number, net.name));
      ForEachPin(net, [&](const PcbPinEntry& entry, bool) {
        const PcbComponent& component = ComponentOf(entry);
        // `pins` has one name per pin, in the same order as `pinNets`, so the pin index of the
        // entry fits both. The type is the same fixed word for each pin.
        Add(Format("        %-16s%-8d%-16sPassive        %s", component.refDes, entry.pin + 1,
                   component.pins[entry.pin], component.value));
      });
    });
    Add("");
  }

  const PcbTables& tables_;
  const PcbHeader& header_;
  Lines lines_;
};

}  // namespace

// The pin chains of `tables` must have been built. The lines come back without line ends, and for
// some formats they include the component file marker.
std::vector<std::string> RenderPcbNetlist(const PcbTables& tables, PcbFormat format, const PcbHeader& header) {
  return Renderer(tables, header).Render(format);
}

}  // namespace orvane
