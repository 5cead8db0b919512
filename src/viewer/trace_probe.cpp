/*
 * Turns a probed net, part or pin into the name of a variable in the data, or into an expression
 * to plot. A net is looked up as a voltage, and a part by the trace wanted of it. Names with bus
 * syntax are expanded, and the members are tried in turn until one has data. The results use the
 * spelling of the data, except for expressions, which are passed on as they came. Pin currents are
 * found by pin name only after they have been renamed from node names.
 */
#include "viewer/trace_probe.h"

#include <algorithm>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

using FoundTrace = std::optional<std::string>;

FoundTrace FindNamed(const CRawData& data, std::string_view name) {
  // Index 0 stands both for a miss and for the first variable, so that variable is never the
  // result of a probe.
  const std::size_t index = data.FindVariable(name).value_or(0);
  return index == 0 ? std::nullopt : FoundTrace(data.Variables()[index].name);
}

// The first variable that is named by a member of `name` between the two texts.
FoundTrace FindMember(const CRawData& data, const std::string& before, const std::string& name,
                      const std::string& after) {
  if (!HasBusSyntax(name)) return FindNamed(data, before + name + after);
  for (const std::string& member : ExpandBusSubscripts(name)) {
    if (FoundTrace found = FindNamed(data, before + member + after)) return found;
  }
  return std::nullopt;
}

FoundTrace FindTraceOfArray(const CRawData& data, const std::string& parts, const std::string& trace) {
  const std::string pinCurrent = "I(" + parts + ":";
  // For parts "X[1:2]" and trace "I(X[1:2]:3)" the text after each member is ":3)", because the
  // colon is kept.
  if (IsPrefixNoCase(pinCurrent, trace)) return FindMember(data, "I(", parts, trace.substr(pinCurrent.size() - 1));
  // Keeps the letters between "I" and the parenthesis, so "Ic(Q[1:2])" searches for "Ic(" and a
  // member.
  return FindMember(data, "I" + trace.substr(1, trace.find('(') - 1) + "(", parts, ")");
}

FoundTrace FindTraceOfPart(const CRawData& data, const std::string& part, const std::string& trace) {
  if (FoundTrace found = FindNamed(data, trace)) return found;
  if (HasBusSyntax(part)) return FindTraceOfArray(data, part, trace);
  if (const auto current = ParseDeviceCurrentName(trace)) return FindMember(data, current->prefix, current->pin, ")");
  // A negated trace counts only if the variable behind the minus sign exists. An expression in
  // parentheses is not looked up.
  const bool isExpression = trace.starts_with('(') || (trace.starts_with('-') && FindNamed(data, trace.substr(1)));
  return isExpression ? FoundTrace(trace) : std::nullopt;
}

}  // namespace

std::optional<std::string> FindProbeTrace(const CRawData& data, const ProbeTarget& target) {
  const std::string& name = target.name;
  const FoundTrace found =
      target.partTrace.empty() ? FindMember(data, "V(", name, ")") : FindTraceOfPart(data, name, target.partTrace);
  if (found || name.empty()) return found;
  // Reached when the lookup failed, as it does for "V(a,b)" wrapped in another "V(...)".
  const bool differential = name.starts_with("V(") && name.find(',') != kNotFound;
  return differential || name.starts_with("-V(") || target.forceExpression ? FoundTrace(name) : std::nullopt;
}

void RenamePinCurrents(CRawData& data, std::string_view part, std::span<const std::string> pinNames) {
  const std::string line(data.FindBackannotation(part).value_or(""));
  const std::vector<std::string_view> tokens = SplitWords(line);
  // Leaves out the first variable, so the data must hold at least one.
  const std::span<RawVariable> variables = data.Variables().subspan(1);
  for (std::size_t pin = 0; pin < std::min(tokens.size(), pinNames.size()); ++pin) {
    const std::string oldName = Format("Ix(%s:%s)", part, tokens[pin]);
    // Skipping renamed rows matters when a pin's new name equals the node of a later pin, which
    // would otherwise match the same row again.
    const auto variable = std::ranges::find_if(
        variables, [&](const RawVariable& row) { return !row.renamed && EqualsNoCase(row.name, oldName); });
    if (pinNames[pin].empty() || variable == variables.end()) continue;
    variable->name = Format("Ix(%s:%s)", part, pinNames[pin]);
    variable->shortName = ToLower(Format("%s:%s", part, pinNames[pin]));
    variable->renamed = true;
  }
}

std::optional<PinCurrentName> ParseDeviceCurrentName(std::string_view traceText) {
  const std::size_t colon = traceText.find(':');
  // The size leaves room for at least one character of the pin and the closing parenthesis.
  if (!IsPrefixNoCase("Ix(", traceText) || colon == kNotFound || traceText.size() < colon + 3) return std::nullopt;
  const std::string_view pin = traceText.substr(colon + 1, traceText.size() - colon - 2);
  if (!HasBusSyntax(pin)) return std::nullopt;
  return PinCurrentName{std::string(traceText.substr(0, colon + 1)), std::string(pin)};
}

}  // namespace orvane
