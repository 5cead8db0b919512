/*
 * Matches the entries and remarks of a run's report to the sheet's parts by name, ignoring case,
 * and stores a copy with each part it finds. The sheet keeps its power flag only while no part
 * that needs power figures lacks them.
 */
#include "schematic/files/instance_results.h"

#include <algorithm>
#include <map>

#include "foundation/text.h"
#include "schematic/files/instance.h"

namespace orvane {
namespace {

// True for an instance without pin nets too, because the test that reads pinNets[0] then never
// runs.
bool AllPinsOnOneNet(const SchSymbolInst& instance) {
  return std::ranges::all_of(instance.pinNets,
                             [&](const std::string& net) { return EqualsNoCase(net, instance.pinNets[0]); });
}

// Turns "XU1" into "U1" but leaves "C§R1" whole.
std::string ReportedName(const SchSymbolInst& instance) {
  const std::string name = NetlistInstanceName(instance);
  return name.starts_with('X') ? name.substr(1) : name;
}

}  // namespace

void AttachInstanceResultData(SchematicSheet& sheet, const PowerReport& report) {
  std::map<std::string, InstanceResults, LessNoCase> byName;
  for (const PowerTableEntry& entry : report.entries) byName[entry.name].power = entry;
  for (const DeviceRemark& remark : report.remarks) byName[remark.instanceName].remarks.push_back(remark.text);

  sheet.runTimeBase = report.timeBase;
  sheet.hasPowerResults = !report.entries.empty();
  for (SchSymbolInst& instance : sheet.instances) {
    instance.results.reset();
    if (byName.empty() || GetInstanceSymbolPinCount(instance) == 0 || IsJumper(instance)) continue;
    auto found = byName.find(ReportedName(instance));
    if (found == byName.end()) found = byName.find(GetInstName(instance));
    if (found != byName.end()) instance.results = std::make_shared<InstanceResults>(found->second);
    // A part known only from remarks has results without power, so it clears the flag too.
    if (!(instance.results && instance.results->power) && !AllPinsOnOneNet(instance)) sheet.hasPowerResults = false;
  }
}

}  // namespace orvane
