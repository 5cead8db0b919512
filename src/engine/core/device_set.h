// All models and instances of a circuit. The reader fills it, and so may a device that expands into other elements.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/common/name_table.h"
#include "engine/core/device_type.h"
#include "engine/core/unknowns.h"
#include "engine/netlist/circuit_builder.h"

namespace orvane::ORVANE_PRECISION {

class DeviceSet final : public CircuitBuilder {
 public:
  // A kind that the circuit has models of.
  struct Kind {
    const DeviceType* type;
    DeviceList* list;
  };

  DeviceSet(Unknowns& unknowns, RunLog& log);

  const DeviceKindDesc* Describe(DeviceKind kind) const override;
  int Node(std::string_view name) override { return unknowns_.Node(name); }
  void ExpectInstances(size_t count) override;
  ModelId AddModel(DeviceKind kind, std::string_view name) override;
  bool SetModelParam(ModelId model, int row, ParamValue&& value) override;
  std::optional<InstanceId> AddInstance(ModelId model, std::string_view name, std::span<const int> terminals) override;
  bool SetInstanceParam(int row, ParamValue&& value) override;
  void SpellInstance(InstanceId id, std::string_view written) override { instances_[id]->writtenName = written; }

  // Sets a parameter that the instance's kind is known to have.
  void SetInstanceParamByName(DeviceInstance& instance, std::string_view name, double value);

  // In the order of DeviceKind.
  const std::vector<Kind>& Kinds() const { return kinds_; }
  // Null when the circuit has no model of the kind.
  template <class Models = DeviceList>
  Models* ListOf(DeviceKind kind) const {
    return static_cast<Models*>(lists_[static_cast<int>(kind)].get());
  }

  DeviceModel& Model(ModelId id) const { return *models_[id].model; }
  // By InstanceId.
  const std::vector<DeviceInstance*>& Instances() const { return instances_; }
  // Of each kind, by DeviceKind, the instance at each position of its list, where the passes see them.
  std::array<std::vector<InstanceId>, kDeviceKindCount> InstancesByPosition() const;
  // Null when there is none of that name, or of that kind.
  DeviceInstance* FindInstance(std::string_view name) const;
  template <class Instance>
  Instance* FindInstance(std::string_view name, DeviceKind kind) const {
    DeviceInstance* instance = FindInstance(name);
    return instance && instance->model->type->kind == kind ? static_cast<Instance*>(instance) : nullptr;
  }

 private:
  struct ModelEntry {
    DeviceModel* model;
    DeviceList* list;
    int indexInList;
  };

  DeviceList& ListFor(const DeviceType& type);

  Unknowns& unknowns_;
  RunLog& log_;
  std::array<std::unique_ptr<DeviceList>, kDeviceKindCount> lists_;
  std::vector<Kind> kinds_;
  std::vector<ModelEntry> models_;
  NameTable instanceNames_;
  std::vector<DeviceInstance*> instances_;
};

}  // namespace orvane::ORVANE_PRECISION
