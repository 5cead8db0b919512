/*
 * Registers the models and instances of a circuit and hands each to the list of its device kind,
 * which creates the records. Models and instances are then addressed by number: a ModelId indexes
 * `models_`, an InstanceId indexes `instances_`. A model must be added before its instances, and
 * an instance's parameters are set right after it, before the next one is added. Names are
 * interned, which both rejects duplicates and serves the lookup by name.
 */
#include "engine/core/device_set.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace orvane::ORVANE_PRECISION {

DeviceSet::DeviceSet(Unknowns& unknowns, RunLog& log) : unknowns_(unknowns), log_(log) {}

const DeviceKindDesc* DeviceSet::Describe(DeviceKind kind) const { return DescribeDeviceKind(kind); }

DeviceList& DeviceSet::ListFor(const DeviceType& type) {
  // The list is made on first use, so a kind without models keeps a null entry here and has no
  // entry in `kinds_`.
  std::unique_ptr<DeviceList>& list = lists_[static_cast<int>(type.kind)];
  if (!list) {
    list = type.makeList();
    // Inserting before the first greater kind keeps `kinds_` sorted whatever order models arrive
    // in: with kinds 2 and 5 present, 3 goes between them.
    const auto place = std::ranges::find_if(kinds_, [&](const Kind& other) { return other.type->kind > type.kind; });
    kinds_.insert(place, {&type, list.get()});
  }
  return *list;
}

// A large netlist's elements mostly stand at its top level, each with a node or two of its own.
void DeviceSet::ExpectInstances(size_t count) {
  instanceNames_.Reserve(count);
  instances_.reserve(count);
  unknowns_.Reserve(count);
}

ModelId DeviceSet::AddModel(DeviceKind kind, std::string_view name) {
  const DeviceType& type = *FindDeviceType(kind);
  DeviceList& list = ListFor(type);
  DeviceModel& model = list.AddModel();
  model.type = &type;
  model.name = name;
  // The new model is the last in its list, so its index there is the count less one.
  models_.push_back({&model, &list, list.ModelCount() - 1});
  return static_cast<ModelId>(models_.size() - 1);
}

bool DeviceSet::SetModelParam(ModelId id, int row, ParamValue&& value) {
  DeviceModel& model = *models_[id].model;
  return model.type->modelParams.Set(model, row, value, log_);
}

std::optional<InstanceId> DeviceSet::AddInstance(ModelId model, std::string_view name, std::span<const int> terminals) {
  // The name's number doubles as the index into `instances_`, so each new name must be followed by
  // exactly one push. A duplicate leaves before the list is touched.
  const auto [id, isNew] = instanceNames_.Intern(name);
  if (!isNew) return std::nullopt;
  const ModelEntry& entry = models_[model];
  DeviceInstance& instance = entry.list->AddInstance(entry.indexInList, terminals);
  instance.name = instanceNames_[id];
  instances_.push_back(&instance);
  return id;
}

bool DeviceSet::SetInstanceParam(int row, ParamValue&& value) {
  // Applies to the instance added last, so at least one must exist.
  DeviceInstance& instance = *instances_.back();
  return instance.model->type->instanceParams.Set(instance, row, value, log_);
}

void DeviceSet::SetInstanceParamByName(DeviceInstance& instance, std::string_view name, double value) {
  const ParamRows<DeviceInstance>& params = instance.model->type->instanceParams;
  const std::span<const ParamDesc> descs = params.Descs();
  const auto desc = std::ranges::find(descs, name, &ParamDesc::name);
  ParamValue paramValue{.real = value};
  // A parameter's row is its index among the descriptions. An unknown name and a refused value end
  // in the same fatal error.
  if (desc == descs.end() || !params.Set(instance, static_cast<int>(desc - descs.begin()), paramValue, log_)) {
    FatalError("%s: No such parameter on this device: %s", instance.DisplayName(), name);
  }
}

// A model's instances fill its runs one after another, in the order in which they were added.
std::array<std::vector<InstanceId>, kDeviceKindCount> DeviceSet::InstancesByPosition() const {
  // With runs A:2, B:1, A:1, model A gets (0, 2) and (3, 1), and B gets (2, 1). Instances 0 to 3
  // of models A, B, A, A then yield the order 0, 2, 1, 3.
  struct Runs {
    std::vector<std::pair<size_t, size_t>> runs;  // The first position of each, and its size.
    size_t run = 0;
    size_t placed = 0;  // Of that run.
  };
  std::array<std::vector<InstanceId>, kDeviceKindCount> byPosition;
  std::array<std::vector<Runs>, kDeviceKindCount> ofModel;  // By kind, by the model's number in its list.
  for (const Kind& kind : kinds_) {
    std::vector<Runs>& models = ofModel[static_cast<int>(kind.type->kind)];
    models.resize(kind.list->ModelCount());
    size_t position = 0;
    kind.list->VisitRuns([&](int model, size_t count) {
      models[model].runs.emplace_back(position, count);
      position += count;
    });
    byPosition[static_cast<int>(kind.type->kind)].resize(position);
  }
  // An instance's model is found among the few last seen, as a circuit's instances mostly take turns among a few.
  std::unordered_map<const DeviceModel*, const ModelEntry*> entries;
  std::array<std::pair<const DeviceModel*, Runs*>, 4> recent{};
  for (InstanceId id = 0; id < std::ssize(instances_); ++id) {
    const DeviceModel* model = instances_[id]->model;
    auto seen = std::ranges::find(recent, model, &std::pair<const DeviceModel*, Runs*>::first);
    if (seen == recent.end()) {
      if (entries.empty()) {
        for (const ModelEntry& entry : models_) entries.emplace(entry.model, &entry);
      }
      const ModelEntry& entry = *entries.at(model);
      // The entry that was put in longest ago comes to the front and is overwritten; a hit does
      // not reorder.
      std::ranges::rotate(recent, recent.end() - 1);
      recent.front() = {model, &ofModel[static_cast<int>(model->type->kind)][entry.indexInList]};
      seen = recent.begin();
    }
    Runs& runs = *seen->second;
    // A loop, not a single step, so that empty runs are passed over too.
    while (runs.placed == runs.runs[runs.run].second) {
      ++runs.run;
      runs.placed = 0;
    }
    byPosition[static_cast<int>(model->type->kind)][runs.runs[runs.run].first + runs.placed++] = id;
  }
  return byPosition;
}

DeviceInstance* DeviceSet::FindInstance(std::string_view name) const {
  const int id = instanceNames_.Find(name);
  return id == NameTable::kAbsent ? nullptr : instances_[id];
}

}  // namespace orvane::ORVANE_PRECISION
