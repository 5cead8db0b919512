/*
 * Serves devices while they are set up: hands out matrix elements, looks up branches and nodes by
 * name, and takes in generated cards and breakpoints. Each element handed out marks its row and
 * column in inMatrix_, which IsDangling reads, so that question has its final answer only after
 * the last stamp is bound. Lookups that fail return kGround, null or an empty optional.
 */
#include "engine/core/sim_circuit.h"

#include <algorithm>

#include "engine/netlist/netlist_reader.h"

namespace orvane::ORVANE_PRECISION {

MatrixElement* SimCircuit::GetMatrixElement(Equation row, Equation column) {
  const size_t needed = std::max(row, column) + 1;
  // Grows to all present unknowns at once: with 50 of them, a first request for (3, 7) makes 50
  // entries, not 8.
  if (inMatrix_.size() < needed) inMatrix_.resize(std::max<size_t>(needed, unknowns.size()));
  inMatrix_[row] = true;
  inMatrix_[column] = true;
  ++stampCensus.gets;
  return matrix.GetElement(row, column);
}

bool SimCircuit::IsDangling(Equation node) const {
  // A node past the end of inMatrix_ was never marked, so it dangles too.
  return node != kGround && (node >= std::ssize(inMatrix_) || !inMatrix_[node]);
}

Equation SimCircuit::FindBranch(std::string_view element) {
  DeviceInstance* instance = devices.FindInstance(element);
  if (instance == nullptr || instance->m == 0) return kGround;
  const DeviceType& type = *instance->model->type;
  return type.findBranch ? type.findBranch(*instance, *this) : kGround;
}

bool SimCircuit::IsShortedElement(std::string_view element) const {
  return std::ranges::find(netlist.shortedElements, element) != netlist.shortedElements.end();
}

DeviceInstance* SimCircuit::AddCard(std::string_view text) {
  const std::optional<InstanceId> id = run.reader->AddGeneratedCard(text);
  return id ? devices.Instances()[*id] : nullptr;
}

std::optional<Equation> SimCircuit::FindNode(std::string_view name) const {
  for (const auto& [alias, node] : netlist.nodeAliases) {
    // The first matching alias decides, even if its node is not found.
    if (alias == name) return unknowns.Find(node);
  }
  return unknowns.Find(name);
}

bool SimCircuit::IsSmallSignalRun() const {
  // Needs at least one job, as back() of an empty list is undefined.
  const auto& job = netlist.jobs.back().settings;
  return std::holds_alternative<AcJob>(job) || std::holds_alternative<NoiseJob>(job);
}

void SimCircuit::SetBreakpoint(Real when) {
  // Half of minBreak, so that a source whose corner is merged into another's still finds itself within minBreak of it.
  const Real resolution = minBreak / 2;
  // With time 10 and minBreak 2, 11 is dropped and 11.5 is inserted.
  if (when > time + resolution) breakpoints.Insert(when, resolution);
}

}  // namespace orvane::ORVANE_PRECISION
