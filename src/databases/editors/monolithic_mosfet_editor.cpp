/*
 * Edits a MOSFET given by its model name and dimensions, with a text box for each labelled
 * parameter and one for the whole line. The two views follow each other: a changed field rebuilds
 * the line through Compose, and a changed line refills the fields through Parse. The line is what
 * gets stored in the end, so parameters without a box and items that the table doesn't know can be
 * edited there.
 */
#include <array>

#include "databases/editors/instance_edits.h"
#include "databases/editors/keyed_line.h"
#include "databases/editors/semiconductor_editors.h"
#include "foundation/format.h"
#include "foundation/joined_lines.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "platform/form.h"
#include "schematic/files/instance.h"

namespace orvane {
namespace {

constexpr int kLineWidth = 48;

struct MosfetParameter {
  const char* key;
  const char* label = nullptr;  // Null: it is only edited in the line.
};

// In the order in which they are written.
constexpr MosfetParameter kParameters[] = {{"l", "Length(L):"},
                                           {"w", "Width(W):"},
                                           {"ad", "Drain Area(AD):"},
                                           {"as", "Source Area(AS):"},
                                           {"pd", "Drain Perimeter(PD):"},
                                           {"ps", "Source Perimeter(PS):"},
                                           {"m", "No. Parallel Devices(M):"},
                                           {"nrd"},
                                           {"nrs"},
                                           {"nrg"},
                                           {"nrb"},
                                           {"temp"},
                                           {"nqsmod"},
                                           {"icvds"},
                                           {"icvgs"},
                                           {"icvbs"}};

struct MosfetFields {
  void Parse(std::string_view text) {
    // KeyedLine holds a view, so the joined text needs a variable that lives until Rest has run.
    const std::string joined = ReadJoinedLine(text);
    std::string_view rest = joined;
    model = NextToken(rest);
    KeyedLine line(rest);
    // An absent key gives an empty text, so parsing again also clears the fields that the line no
    // longer has.
    for (size_t i = 0; i < values.size(); ++i) values[i] = line.TakeValue(kParameters[i].key);
    isOff = line.TakeFlag("off");
    otherItems = line.Rest();
  }

  // "nch off w=2u l=1u foo=3" comes back as "nch l=1u w=2u foo=3 off": parameters in the order of
  // the table, then unknown items, then the flag.
  std::string Compose() const {
    std::string line(TrimBlanks(model));
    for (size_t i = 0; i < values.size(); ++i) AppendKeyedItem(line, kParameters[i].key, values[i]);
    AppendItem(line, otherItems);
    if (isOff) AppendItem(line, "off");
    return line;
  }

  std::string model;
  std::array<std::string, std::size(kParameters)> values;
  std::string otherItems;
  bool isOff = false;
};

}  // namespace

bool EditMonolithicMosfet(SchSymbolInst& instance) {
  std::string line = JoinedValueText(instance);
  MosfetFields fields;
  fields.Parse(line);
  const auto compose = [&] { line = fields.Compose(); };

  FormDialog dialog(Format("Monolithic MOSFET - %s", GetInstName(instance)));
  dialog.Text("Model Name:", &fields.model).OnChange(compose).Focus();
  for (size_t i = 0; i < fields.values.size(); ++i) {
    if (kParameters[i].label) dialog.Text(kParameters[i].label, &fields.values[i]).OnChange(compose);
  }
  // Compose is not called here, so the line keeps the user's own order and spacing while it is
  // being typed.
  dialog.Text("", &line).Width(kLineWidth).OnChange([&] { fields.Parse(line); });
  if (!dialog.Run()) return false;

  std::string_view parameters = StripComment(line);
  // A statement of its own, because NextToken moves `parameters` past the name, and C++ doesn't
  // fix the order in which the arguments of a call are evaluated.
  const std::string_view model = NextToken(parameters);
  StoreValueTexts(instance, model, parameters, "");
  return true;
}

}  // namespace orvane
