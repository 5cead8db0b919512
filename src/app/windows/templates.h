// The kinds of window that the application is made of.
#pragma once

#include <functional>
#include <vector>

#include "platform/document.h"

namespace orvane {

struct WindowKinds {
  std::vector<DocumentTemplate> templates;
  // Runs the colour palette editor on the tab for waveforms, schematics or netlists.
  std::function<void(DocumentKind tab)> editColors;
};

WindowKinds AllWindowKinds();

}  // namespace orvane
