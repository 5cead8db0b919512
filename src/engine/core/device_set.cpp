#include "engine/core/device_set.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {

DeviceSet::DeviceSet(Unknowns& unknowns, RunLog& log) : unknowns_(unknowns), log_(log) {}

const DeviceKindDesc* DeviceSet::Describe(DeviceKind kind) const { return DescribeDeviceKind(kind); }

DeviceList& DeviceSet::ListFor(const DeviceType& type) {
  std::unique_ptr<DeviceList>& list = lists_[static_cast<int>(type.kind)];
  if (!list) {
    list = type.makeList();
    const auto place = std::ranges::find_if(kinds_, [&](const Kind& other) { return other.type->kind > type.kind; });
    kinds_.insert(place, {&type, list.get()});
  }
  return *list;
}

ModelId DeviceSet::AddModel(DeviceKind kind, std::string_view name) {
  const DeviceType& type = *FindDeviceType(kind);
  DeviceList& list = ListFor(type);
  DeviceModel& model = list.AddModel();
  model.type = &type;
  model.name = name;
  models_.push_back({&model, &list, list.ModelCount() - 1});
  return static_cast<ModelId>(models_.size() - 1);
}

bool DeviceSet::SetModelParam(ModelId id, int row, ParamValue&& value) {
  DeviceModel& model = *models_[id].model;
  return model.type->modelParams.Set(model, row, value, log_);
}

std::optional<InstanceId> DeviceSet::AddInstance(ModelId model, std::string_view name, std::span<const int> terminals) {
  const auto [id, isNew] = instanceNames_.Intern(name);
  if (!isNew) return std::nullopt;
  const ModelEntry& entry = models_[model];
  DeviceInstance& instance = entry.list->AddInstance(entry.indexInList, terminals);
  instance.name = instanceNames_[id];
  instances_.push_back(&instance);
  return id;
}

bool DeviceSet::SetInstanceParam(int row, ParamValue&& value) {
  DeviceInstance& instance = *instances_.back();
  return instance.model->type->instanceParams.Set(instance, row, value, log_);
}

void DeviceSet::SetInstanceParamByName(DeviceInstance& instance, std::string_view name, double value) {
  const ParamRows<DeviceInstance>& params = instance.model->type->instanceParams;
  const std::span<const ParamDesc> descs = params.Descs();
  const auto desc = std::ranges::find(descs, name, &ParamDesc::name);
  ParamValue paramValue{.real = value};
  if (desc == descs.end() || !params.Set(instance, static_cast<int>(desc - descs.begin()), paramValue, log_)) {
    FatalError("%s: No such parameter on this device: %s", instance.DisplayName(), name);
  }
}

DeviceInstance* DeviceSet::FindInstance(std::string_view name) const {
  const int id = instanceNames_.Find(name);
  return id == NameTable::kAbsent ? nullptr : instances_[id];
}

}  // namespace orvane::ORVANE_PRECISION
