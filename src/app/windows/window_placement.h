// Where the main window lies, from one start of the program to the next.
#pragma once

#include "settings/settings.h"

class QWidget;

namespace orvane {

// `big` and `maximized` are the words of the command line.
void ShowAtSavedPlace(QWidget& window, bool big, bool maximized);
WindowSize PlacementOf(const QWidget& window);

}  // namespace orvane
