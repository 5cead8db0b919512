/*
 * Writes the deck back as text, one card on a line. Add gathers notes while cards are used, and
 * Write later joins them to the cards whose text lies at the same address.
 */
#include "engine/netlist/listing.h"

#include <utility>

#include "engine/common/run_log.h"
#include "foundation/text.h"

namespace orvane {

// Each part must point into `text` itself, since the stretches between parts are found by pointer
// arithmetic. An empty part inserts its replacement.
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
  // Blanks are collapsed first, as each tightening removes a single blank: "sine( 0 1 ) r = 5"
  // becomes "sine(0 1) r=5".
  std::string normal = CollapseBlanks(WithoutMarkedText(text));
  for (const auto& [loose, tight] : kTightenings) {
    if (normal.find(loose) != std::string::npos) normal = ReplaceAll(normal, loose, tight);
  }
  return normal;
}

namespace {

constexpr std::string_view kPlaceholder = " < binary model file >\n";

// ".end" ends the deck; ".ends" and ".endl" are listed.
bool IsEndCard(std::string_view text) {
  return text.starts_with(".end") && (text.size() == 4 || !IsNameChar(text[4]));
}

}  // namespace

void ExpandedListing::Add(const DeckCard& card, std::string_view note) {
  // Noted before the early return, so that a card without a note counts too.
  if (card.file->Origin() == CardOrigin::kEnciphered) usesEncipheredCards_ = true;
  if (card.file->Origin() != CardOrigin::kPlain || note.empty()) return;
  // One line, so that the listing stays a netlist.
  std::string& notes = notes_[card.text.data()];
  if (!notes.empty()) notes += "; ";
  notes += ReplaceAll(TrimRight(note), "\n", " ");
}

std::string ExpandedListing::Write(std::span<const DeckCard* const> deck) const {
  std::string text;
  bool hasPlaceholder = false;
  for (const DeckCard* card : deck) {
    // Only this card is left out; the loop goes on to those behind it.
    if (IsEndCard(card->text)) continue;
    if (card->file->Origin() != CardOrigin::kPlain) {
      if (!std::exchange(hasPlaceholder, true)) text += kPlaceholder;
      continue;
    }
    if (card->text.starts_with(".param") || card->text.starts_with(".func")) continue;
    text += NormalizeCardText(card->file->Original(card->text));
    const auto note = notes_.find(card->text.data());
    if (note != notes_.end()) text.append(";--> ").append(note->second);
    text += '\n';
  }
  // Enciphered cards were used but the deck holds none that made a placeholder, so it goes at the
  // end.
  if (usesEncipheredCards_ && !hasPlaceholder) text += kPlaceholder;
  return text;
}

}  // namespace orvane
