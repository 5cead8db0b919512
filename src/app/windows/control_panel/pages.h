// The pages of the Control Panel. Each control edits a copy of one setting, which the page stores when it is applied.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/windows/control_panel/control_panel.h"
#include "platform/form.h"
#include "settings/settings.h"

namespace orvane {

class SettingsPage {
 public:
  SettingsPage(Form& pageForm, const ControlPanelLinks& panelLinks) : form(pageForm), links(panelLinks) {}

  // Gives the variable for a control, which holds the setting as `toControl` converts it.
  template <class T, class ToControl, class ToSetting>
  auto* Edit(T Settings::*setting, ToControl toControl, ToSetting toSetting) {
    const auto value = std::make_shared<decltype(toControl(T{}))>(toControl(LiveSettings().*setting));
    loads_.push_back([=](const Settings& from) { *value = toControl(from.*setting); });
    stores_.push_back([=](Settings& to) { to.*setting = toSetting(*value); });
    return value.get();
  }

  // An enum is edited as its number.
  template <class T>
  auto* Edit(T Settings::*setting) {
    using Shown = std::conditional_t<std::is_enum_v<T>, int, T>;
    return Edit(
        setting, [](const T& value) { return static_cast<Shown>(value); },
        [](const Shown& value) { return static_cast<T>(value); });
  }

  void Reset() {
    Settings values;
    if (onReset) onReset(values);
    for (const auto& load : loads_) load(values);
  }

  void Apply() {
    const Settings before = LiveSettings();
    for (const auto& store : stores_) store(LiveSettings());
    if (onApplied) onApplied(before);
  }

  Form& form;
  const ControlPanelLinks& links;
  std::function<void(Settings& values)> onReset;  // Where the reset values are not the built-in ones.
  std::function<void(const Settings& before)> onApplied;

 private:
  std::vector<std::function<void(const Settings&)>> loads_;
  std::vector<std::function<void(Settings&)>> stores_;
};

void BuildCompressionPage(SettingsPage& page);
void BuildSaveDefaultsPage(SettingsPage& page);
void BuildSpicePage(SettingsPage& page);
void BuildHacksPage(SettingsPage& page);

void BuildDraftingPage(SettingsPage& page);
void BuildWaveformsPage(SettingsPage& page);
void BuildNetlistPage(SettingsPage& page);

void BuildOperationPage(SettingsPage& page);
void BuildInternetPage(SettingsPage& page);

// Only in the design environment's modes.
bool IsTarnwellPageShown();
void BuildTarnwellPage(SettingsPage& page);
// The registry of attribute names, one definition a line.
void ShowAttributeInventory();

}  // namespace orvane
