// Reads a netlist into lines of text, one for each element and model, with every kind of device present.
#pragma once

#include <map>

#include "engine/common/fatal_error.h"
#include "engine/common/name_table.h"
#include "engine/netlist/expression/behavioral_expr.h"
#include "engine/netlist/netlist_reader.h"
#include "foundation/text.h"
#include "support/scratch_folder.h"

namespace orvane {

// Ids are indexes into models and elements, so entries may only be appended. Parameters for an
// instance carry no id: they go to the element added last, and so must be set before the next
// AddInstance.
class RecordingBuilder : public CircuitBuilder {
 public:
  // Ground takes the first entry of the table, before any card can name another node.
  RecordingBuilder() { nodes_.Intern("0"); }

  const DeviceKindDesc* Describe(DeviceKind kind) const override {
    // Instances and models share one table, so a row number means the same parameter in both. The
    // description is static because callers receive a pointer to it.
    static const DeviceKindDesc description = {kParams, kParams, [](std::string_view type) { return type == "and"; }};
    // This one kind is left undescribed, so that a null description can occur too.
    return kind == DeviceKind::kBsim4 ? nullptr : &description;
  }

  int Node(std::string_view name) override { return nodes_.Intern(name).index; }

  ModelId AddModel(DeviceKind kind, std::string_view name) override {
    models.push_back(Format("%s %s", DeviceKindName(kind), name));
    return static_cast<int>(models.size()) - 1;
  }

  // Must come before the instances that use the model, since AddInstance copies the model's text
  // as it stands then. A parameter set later would be missing from their lines.
  bool SetModelParam(ModelId model, int row, ParamValue&& value) override {
    models[model] += ParamText(row, value);
    return true;
  }

  std::optional<InstanceId> AddInstance(ModelId model, std::string_view name, std::span<const int> terminals) override {
    // A name that was seen before gives no id and leaves elements unchanged.
    if (!names_.Intern(name).isNew) return std::nullopt;
    std::string& line = elements.emplace_back(name);
    for (const int node : terminals) line += Format(" %s", nodes_[node]);
    line += " <" + models[model] + ">";
    return static_cast<int>(elements.size()) - 1;
  }

  bool SetInstanceParam(int row, ParamValue&& value) override {
    elements.back() += ParamText(row, value);
    // Kept beside the text so that a test can examine the expression itself. The list runs in
    // order of arrival and does not say which element an entry belongs to.
    if (value.expression) expressions.push_back(value.expression);
    return true;
  }

  std::vector<std::string> elements;  // "r1 a 0 <Resistor R> resistance=1000"
  std::vector<std::string> models;
  std::vector<std::shared_ptr<const BehavioralExpr>> expressions;

 private:
  using enum ParamType;
  // The parameters of all kinds stand together, so a diode would accept "gain" as well. A name
  // that is not here, such as the zork of the listing test, is unknown to the reader. Rows are
  // indexes into this table, and ParamText needs the type in each to choose what to print.
  static constexpr ParamDesc kParams[] = {{"resistance", kReal},
                                          {"capacitance", kReal},
                                          {"inductance", kReal},
                                          {"gain", kReal},
                                          {"area", kReal},
                                          {"dc", kReal},
                                          {"k", kReal},
                                          {"m", kReal},
                                          {"l", kReal},
                                          {"w", kReal},
                                          {"is", kReal},
                                          {"n", kReal},
                                          {"rser", kReal},
                                          {"td", kReal},
                                          {"length", kReal},
                                          {"off", kFlag},
                                          {"pnp", kFlag},
                                          {"mag", kFlag},
                                          {"ac", kRealVector},
                                          {"tc", kRealVector},
                                          {"pulse", kRealVector},
                                          {"table", kRealVector},
                                          {"freq", kRealVector},
                                          {"pwl", kPwl},
                                          {"wavefile", kText},
                                          {"control", kInstanceName},
                                          {"inductor1", kInstanceName},
                                          {"inductor2", kInstanceName},
                                          {"v", kExpression},
                                          {"i", kExpression},
                                          {"r", kExpression},
                                          {"q", kExpression},
                                          {"laplace", kLaplace},
                                          {"tripdt", kReal},
                                          {"state", kText},
                                          {"rule", kExpression},
                                          {"output", kExpression}};

  // Prints the part of the value that the row's type calls for. A tc of 0.001 and 0.002 gives "
  // tc=0.001,0.002", and a control gives its text alone. An expression replaces any number, so its
  // text is what shows. Numbers have six digits at most: 1234567 becomes 1.23457e+06.
  static std::string ParamText(int row, const ParamValue& value) {
    std::vector<std::string> words;
    for (const double real : value.reals) words.push_back(Format("%g", real));
    const ParamType type = kParams[row].type;
    if (type == kReal) words = {Format("%g", value.real)};
    if (type == kInteger || type == kFlag) words = {Format("%d", value.integer)};
    if (value.expression) words = {value.expression->Text()};
    return Format(" %s=%s%s", kParams[row].name, value.text, Join(words, ","));
  }

  NameTable nodes_;
  NameTable names_;
};

// Does the whole read in its constructor, so that a test only looks at the members afterwards.
struct ReadNetlist {
  // The cards follow a title line, and need be no runnable circuit unless the settings say so.
  explicit ReadNetlist(std::string_view cards, const std::map<std::string, std::string>& files = {},
                       ReaderSettings settings = {.parseOnly = true}) {
    // The files must exist before the reader opens the deck that names them.
    for (const auto& [name, text] : files) folder.Write(name, text);
    // Replaces any folders the caller has set. A library under "sub/" is thus found by its bare
    // name.
    settings.libraryFolders = {folder.PathOf("sub")};
    try {
      reader.emplace(folder.Write("deck.cir", "Title\n" + std::string(cards)), std::move(settings), runLog);
      netlist = reader->Build(builder, {}, &listing);
    } catch (const SimulationError& failure) {
      // Catches failures of both opening and building. The builder may then hold elements from
      // before the failure, which is why Elements() gives the error instead.
      error = failure.what();
    }
  }

  // The error instead, when there is one.
  std::string Elements() const { return error.empty() ? Join(builder.elements, "\n") : error; }

  ScratchFolder folder;
  std::string log;
  // The callback writes to log through this, so log is declared first and outlives runLog.
  RunLog runLog{[this](std::string_view text) { log += text; }};
  // Optional because it can only be made once the files are written, and stays empty if its
  // constructor throws.
  std::optional<NetlistReader> reader;
  RecordingBuilder builder;
  Netlist netlist;
  std::string listing;
  std::string error;
};

}  // namespace orvane
