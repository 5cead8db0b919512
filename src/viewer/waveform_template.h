// The waveform window as the application sees it: its menus, toolbar and keys.
#pragma once

#include "platform/document.h"

namespace orvane {

DocumentTemplate WaveformTemplate();

// The context menu of a pane.
MenuItems PaneMenu();

}  // namespace orvane
