#include "engine/netlist/listing.h"

#include <utility>

#include "engine/common/run_log.h"
#include "foundation/text.h"

namespace orvane {

std::string ApplyEdits(std::string_view text, std::span<const CardEdit> edits) {
  std::string edited;
  const char* copied = text.data();
  for (const CardEdit& edit : edits) {
    edited.append(copied, edit.part.data()).append(edit.replacement);
    copied = edit.part.data() + edit.part.size();
  }
  return edited.append(copied, text.data() + text.size());
}

std::string NormalizeCardText(std::string_view text) {
  constexpr std::pair<std::string_view, std::string_view> kTightenings[] = {
      {" )", ")"}, {"( ", "("}, {" =", "="}, {"= ", "="}};
  std::string normal = CollapseBlanks(WithoutMarkedText(text));
  for (const auto& [loose, tight] : kTightenings) {
    if (normal.find(loose) != std::string::npos) normal = ReplaceAll(normal, loose, tight);
  }
  return normal;
}

void ExpandedListing::Add(const DeckCard& card, std::span<const CardEdit> edits, std::string_view note) {
  if (card.file->Origin() != CardOrigin::kPlain) {
    if (!std::exchange(hasPlaceholder_, true)) text_ += " < binary model file >\n";
    return;
  }
  text_ += NormalizeCardText(ApplyEdits(card.text, edits));
  if (!note.empty()) text_.append(";--> ").append(TrimRight(note));
  text_ += '\n';
}

}  // namespace orvane
