// Lets the user choose a diode or transistor from its library.
#pragma once

#include "databases/parts/model_library.h"

namespace orvane {

// Edits in the library's window are saved first. The user is asked for a file when the library has no such model.
ModelEntries LoadModelDatabase(ModelKind kind, ModelPolarity polarity);

// Empty after Cancel, and when there is nothing to choose from, which is reported.
std::optional<ModelEntry> PickModel(ModelKind kind, ModelPolarity polarity, std::string_view presentName);

}  // namespace orvane
