/*
 * Hands out trace colours so that their use stays even. Traces without a colour are served first;
 * after that, traces that are not fixed move from the most used colour to the least used one. Each
 * decision rests on a new ColourUse count, because the assignment before it may have changed the
 * answer.
 */
#include "plot/trace_colours.h"

#include <algorithm>
#include <array>

#include "foundation/text.h"

namespace orvane {
namespace {

constexpr int kTraceColourCount = kWaveColourCount - kFirstTraceColour;
// Balancing stops after this many moves, even if the counts still differ.
constexpr int kMostBalancingMoves = 16;

bool HasColour(const PlotTrace& trace) {
  return trace.style.colour >= kFirstTraceColour && trace.style.colour < kWaveColourCount;
}

class ColourUse {
 public:
  explicit ColourUse(std::span<PlotTrace* const> traces) {
    std::array<const PlotTrace*, kTraceColourCount> firstUser{};
    for (const PlotTrace* trace : traces) {
      if (!HasColour(*trace)) continue;
      const int slot = trace->style.colour - kFirstTraceColour;
      if (!firstUser[slot] || !EqualsNoCase(firstUser[slot]->text, trace->text)) ++counts_[slot];
      if (!firstUser[slot]) firstUser[slot] = trace;
    }
  }

  // The lowest of the least used colours, and the highest of the most used.
  int LeastUsed() const { return ColourAt(std::ranges::minmax_element(counts_).min); }
  int MostUsed() const { return ColourAt(std::ranges::minmax_element(counts_).max); }
  bool IsBalanced() const { return std::ranges::max(counts_) - std::ranges::min(counts_) <= 1; }

 private:
  // The pointer lies inside counts_, so its distance from the start is the slot.
  int ColourAt(const int* count) const { return kFirstTraceColour + static_cast<int>(count - counts_.data()); }

  std::array<int, kTraceColourCount> counts_{};
};

}  // namespace

void AssignTraceColours(std::span<PlotTrace* const> traces) {
  for (PlotTrace* trace : traces) {
    if (!HasColour(*trace)) trace->style.colour = ColourUse(traces).LeastUsed();
  }
  for (int move = 0; move < kMostBalancingMoves; ++move) {
    const ColourUse use(traces);
    const auto movable = std::ranges::find_if(
        traces, [&](const PlotTrace* trace) { return trace->style.colour == use.MostUsed() && !trace->style.fixed; });
    // A difference of one cannot be improved, since another move would only swap the two counts.
    if (use.IsBalanced() || movable == traces.end()) return;
    (*movable)->style.colour = use.LeastUsed();
  }
}

int NextTraceColour(int colour, std::size_t places) {
  // A colour below the trace colours counts as the first of them, and the last is followed by the
  // first.
  return kFirstTraceColour + static_cast<int>((std::max(colour - kFirstTraceColour, 0) + places) % kTraceColourCount);
}

}  // namespace orvane
