/*
 * Turns the names on the cards of one call, or of the top level, into node numbers, full element
 * names, parameter values and functions. The scope of a call refers to its caller's, which must
 * outlive it, and lookups climb that chain for what is not settled here. Calls, ports and
 * protected nodes are gathered in the netlist that the scopes share through the context. Ports are
 * connected and parameters evaluated at their first use and then kept, so overrides belong before
 * the first lookup.
 */
#include "engine/netlist/cards/scope.h"

#include <utility>

#include "engine/netlist/cards/expr_compiler.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// The netlister, which ends its netlists with .backanno, puts an X before each instance name. Without that X, the
// waveforms bear the names that the sheet shows.
std::string_view CallName(std::string_view cardName, const Deck& deck) {
  // In such a deck "xx1" becomes "x1" and "xamp" becomes "amp", but "x1" has a digit next and
  // stays whole.
  return deck.backAnnotate && cardName.size() > 1 && !IsDigit(cardName[1]) ? cardName.substr(1) : cardName;
}

// Bytes of the form 10xxxxxx continue a UTF-8 character, so a first letter of several bytes moves
// as a whole. The name must not be empty, or the last substr throws.
void AppendElementName(std::string& out, std::string_view prefix, std::string_view name) {
  size_t letterLength = 1;
  while (letterLength < name.size() && (name[letterLength] & 0xC0) == 0x80) ++letterLength;
  out.append(name.substr(0, letterLength)).append(1, ':').append(prefix).append(name.substr(letterLength));
}

}  // namespace

Scope::Scope(BuildContext& context)
    : context_(context),
      subcircuit_(context.deck.Top()),
      declared_(subcircuit_.Declared(context.settings.accept3k4Notation)),
      slots_(declared_.parameters.size()) {}

// Keeps views of the caller's node names, whose text must outlive the scope. The ports enter the
// netlist in one run, so port `index` of this call stands at firstPort_ + index.
Scope::Scope(Scope& caller, const Subcircuit& subcircuit, std::string_view name, std::vector<std::string_view> nodes)
    : context_(caller.context_),
      subcircuit_(subcircuit),
      declared_(subcircuit.Declared(context_.settings.accept3k4Notation)),
      caller_(&caller),
      enclosing_(&caller),
      depth_(caller.depth_ + 1),
      prefix_(caller.Qualified(CallName(name, context_.deck))),
      firstPort_(static_cast<int>(context_.netlist.ports.size())),
      slots_(declared_.parameters.size()) {
  if (nodes.size() != declared_.ports.size()) {
    FatalError("%s has %d nodes, but the subcircuit \"%s\" has %d ports", FormatInstanceName(name), nodes.size(),
               subcircuit.name, declared_.ports.size());
  }
  // The loop below climbs to the scope whose text defines the subcircuit: the top one for a
  // top-level definition, however deep the caller. The parent must lie on that chain, as the loop
  // has no other end.
  if (!context_.callNames.Intern(prefix_).isNew) FatalError("Duplicate element name \"%s\"", FormatInstanceName(name));
  while (&enclosing_->subcircuit_ != subcircuit.parent) enclosing_ = enclosing_->enclosing_;

  // The card of the call stands in the caller's text, so the caller's origin decides, not that of
  // the called subcircuit.
  const bool hidden = caller.caller_ && caller.subcircuit_.header.card.file->Origin() == CardOrigin::kEnciphered;
  context_.netlist.calls.push_back({prefix_, firstPort_, static_cast<int>(nodes.size()), hidden});
  // Added only now because the duplicate check and the call's entry take the bare "x1", while the
  // names inside are built on "x1:".
  prefix_ += ':';
  ports_.reserve(nodes.size());
  for (size_t index = 0; index < nodes.size(); ++index) {
    ports_.push_back({nodes[index]});
    context_.netlist.ports.push_back({std::string(declared_.ports[index])});
  }
}

std::string_view Scope::Unaliased(std::string_view node) const {
  if (declared_.nodeAliases.empty()) return node;
  const auto alias = declared_.nodeAliases.find(node);
  return alias == declared_.nodeAliases.end() ? node : alias->second;
}

bool Scope::IsGlobal(std::string_view node) const {
  return node.starts_with("$g_") || context_.deck.globalNodes.contains(node);
}

int Scope::PortIndex(std::string_view node) const {
  const auto port = declared_.portIndex.find(node);
  return port == declared_.portIndex.end() ? kNoPort : port->second;
}

NodeRef Scope::NodeOfCall(std::string_view name) {
  name = Unaliased(name);
  if (IsGround(name)) return {};
  if (!caller_) return {context_.builder->Node(name)};
  const int index = PortIndex(name);
  if (index == kNoPort) {
    // Only the number is passed on: a port index from the caller would not belong to this call.
    if (IsGlobal(name)) return {caller_->Node(name).number};
    const int number = context_.builder->Node(nodeName_.assign(prefix_).append(name));
    if (subcircuit_.header.card.file->Origin() == CardOrigin::kEnciphered) {
      context_.netlist.protectedNodes.push_back(number);
    }
    return {number};
  }
  SubcircuitPort& port = context_.netlist.ports[firstPort_ + index];
  // The first touch resolves the outer node, which may in turn connect a port of the caller; later
  // ones read the stored result. A port with a global name joins the global node, whatever node
  // the call gave it.
  if (!std::exchange(ports_[index].connected, true)) {
    const NodeRef outer = caller_->Node(IsGlobal(name) ? name : ports_[index].callerNode);
    port.node = outer.number;
    port.outerPort = outer.port;
  }
  return {port.node, firstPort_ + index};
}

// Follows the path of NodeOfCall without creating nodes or connecting ports. Global names may be
// tested ahead of ports, since a port with such a name leads to the global node anyway.
std::string Scope::NodeName(std::string_view name) const {
  name = Unaliased(name);
  if (IsGround(name)) return "0";
  if (!caller_) return std::string(name);
  if (IsGlobal(name)) return caller_->NodeName(name);
  const int index = PortIndex(name);
  return index == kNoPort ? Qualified(name) : caller_->NodeName(ports_[index].callerNode);
}

std::string_view Scope::ElementName(std::string_view name) {
  if (!caller_) return name;
  elementName_.clear();
  AppendElementName(elementName_, prefix_, name);
  return elementName_;
}

// In the call "x1", "x2:r5" splits into "x2:" and "r5" and gives "r:x1:x2:5". A name with a colon
// in second place is complete already. A final colon does not split the name, as no letter would
// be left to move.
std::string Scope::ElementReference(std::string_view name) const {
  const bool isComplete = name.size() > 1 && name[1] == ':';
  const size_t leaf = isComplete || name.ends_with(':') ? 0 : name.rfind(':') + 1;
  if (isComplete || (leaf == 0 && !caller_)) return std::string(name);
  std::string complete;
  AppendElementName(complete, Qualified(name.substr(0, leaf)), name.substr(leaf));
  return complete;
}

void Scope::SetParameter(std::string_view name, double value) {
  if (const auto index = declared_.parameterIndex.find(name); index != declared_.parameterIndex.end()) {
    slots_[index->second].value = value;
  } else {
    undeclaredParameters_[std::string(name)] = value;
  }
}

bool Scope::HasParameter(std::string_view name) const {
  if (declared_.parameterIndex.contains(name) || undeclaredParameters_.contains(name)) return true;
  return caller_ && caller_->HasParameter(name);
}

std::optional<double> Scope::Parameter(std::string_view name) {
  for (Scope* scope = this; scope; scope = scope->caller_) {
    if (const std::optional<double> value = scope->OwnParameter(name)) return value;
  }
  return std::nullopt;
}

std::optional<double> Scope::OwnParameter(std::string_view name) {
  const auto index = declared_.parameterIndex.find(name);
  if (index == declared_.parameterIndex.end()) {
    const auto given = undeclaredParameters_.find(name);
    return given == undeclaredParameters_.end() ? std::nullopt : std::optional(given->second);
  }
  ParameterSlot& slot = slots_[index->second];
  if (slot.value) return slot.value;
  if (slot.evaluating) {
    // "gain={gain}" in a subcircuit takes the caller's value.
    if (caller_ && caller_->HasParameter(name)) return std::nullopt;
    FatalError("The parameter \"%s\" is defined in terms of itself", name);
  }
  const Assignment& definition = declared_.parameters[index->second];
  // Set before the evaluation, which may come back here: with a={b} and b={a}, the second lookup
  // of a finds the mark. It is not cleared, as the stored value is tested first from then on.
  slot.evaluating = true;
  slot.value = WithCard(definition.source.card, [&] { return EvaluateConstant(definition.syntax, *this); });
  return slot.value;
}

const Assignment* Scope::Function(std::string_view name) const {
  for (const Scope* scope = this; scope; scope = scope->caller_) {
    const auto function = scope->declared_.functions.find(name);
    if (function != scope->declared_.functions.end()) return &function->second;
  }
  return nullptr;
}

std::vector<ParameterValue> Scope::ResolveParameters() {
  for (const Assignment& definition : declared_.parameters) {
    // The result stays in the slot. A library parameter is not evaluated for the list, but one
    // that an expression has already used has its value and is listed below if its card is plain.
    if (!definition.source.fromLibrary) OwnParameter(definition.name);
  }
  std::vector<ParameterValue> values;
  for (size_t index = 0; index < slots_.size(); ++index) {
    const Assignment& definition = declared_.parameters[index];
    if (!slots_[index].value || definition.source.card.file->Origin() != CardOrigin::kPlain) continue;
    values.push_back({std::string(definition.name), *slots_[index].value});
  }
  for (const auto& [name, value] : undeclaredParameters_) values.push_back({std::string(name), value});
  return values;
}

}  // namespace orvane
