// The Control Panel, in which the user changes the live settings.
#pragma once

#include <functional>
#include <vector>

#include "app/windows/help.h"
#include "platform/document.h"

namespace orvane {

// What the pages lead on to.
struct ControlPanelLinks {
  std::vector<ShortcutTable*> shortcuts;
  std::function<void(DocumentKind tab)> editColors;
  MakerAddresses addresses;
};

void RunControlPanel(const ControlPanelLinks& links);

}  // namespace orvane
