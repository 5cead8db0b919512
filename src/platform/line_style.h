// Choosing a colour or the style of a line by its look.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/form.h"

namespace orvane {

// Of new lines and shapes, on sheets and in plots alike.
PenStyle& DefaultLineStyle();

// A drop-down list of `count` pictures, which are drawn anew whenever the list is. `draw` fills the canvas.
FormField& AddPictureChoice(Form& form, const std::string& label, int count, int* index,
                            std::function<void(Canvas& canvas, int index)> draw);

// A drop-down list of the pen styles in their order, drawn in the colour that `ink` gives at the time.
FormField& AddLineStyleChoice(Form& form, const std::string& label, int* style, std::function<Color()> ink,
                              Color background);

struct LineStyleAnswer {
  PenStyle style = PenStyle::kSolid;
  bool deleteRequested = false;
};

// The "Line Style" dialog. Nothing after Cancel.
std::optional<LineStyleAnswer> AskLineStyle(PenStyle style, bool offerDelete, Color ink, Color background);

}  // namespace orvane
