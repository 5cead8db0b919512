// "Annotation Line/Color": the look of a line, arrow, box or circle in a pane, or that of new ones.
#pragma once

#include <string>
#include <vector>

namespace orvane {

struct AnnotationLook {
  std::string units;  // Of the vertical axis that the annotation is drawn against.
  int colour = 1;     // For WaveColor.
  int penStyle = 0;

  bool operator==(const AnnotationLook&) const = default;
};

enum class AnnotationSubject { kOneAnnotation, kDefaults };
enum class AnnotationOutcome { kUnchanged, kChanged, kDeleteRequested };

AnnotationOutcome EditAnnotationLook(AnnotationLook& look, const std::vector<std::string>& offeredUnits,
                                     AnnotationSubject subject);

}  // namespace orvane
