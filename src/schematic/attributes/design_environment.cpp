#include "schematic/attributes/design_environment.h"

#include "foundation/text.h"

namespace orvane {

const std::string* DesignProject::FindGlobalConstant(std::string_view name) const {
  for (const KvdGlobalConstant& constant : globalConstants) {
    if (EqualsNoCase(constant.name, name)) return &constant.value;
  }
  return nullptr;
}

const std::string* DesignProject::FindGlobalConstantByNumber(int number) const {
  for (const KvdGlobalConstant& constant : globalConstants) {
    if (constant.number == number) return &constant.value;
  }
  return nullptr;
}

DesignProject& LiveDesignProject() {
  static DesignProject project;
  return project;
}

char GlobalNetKind(std::string_view netName) {
  if (IsPrefixNoCase("$G_", netName)) return kPlainGlobalNet;
  for (const KvdGlobalNetEntry& net : LiveDesignProject().globalNets) {
    if (EqualsNoCase(net.name, netName)) return net.kind;
  }
  return kNotGlobalNet;
}

std::string GlobalNetNameList() {
  std::string names;
  for (const KvdGlobalNetEntry& net : LiveDesignProject().globalNets) {
    if (net.name.empty() || EqualsNoCase(net.name, "GND")) continue;
    if (!names.empty()) names += ' ';
    names += net.name;
  }
  return names;
}

}  // namespace orvane
