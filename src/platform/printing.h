// Printing a view. The printer and its paper are remembered until the program ends.
#pragma once

class QPrinter;

namespace orvane {

class View;

// These three open a dialog.
void Print(View& view);
void PrintPreview(View& view);
void PrintSetup();

// False when the printer cannot be started.
bool PrintPages(View& view, QPrinter& printer);

}  // namespace orvane
