#include "engine/core/piece_cuts.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <limits>

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kNoKey = std::numeric_limits<int>::max();
// An unknown that the instances of so many shares reach is shared: no cut nearby can keep it in one piece (a supply,
// or an input that runs across the circuit).
constexpr int kSharesOfSharedUnknown = 3;
// A cut moves by at most this part of a share of its model.
constexpr size_t kSharePerWindow = 16;

// The instances of one model of one task, in their order, with their keys.
struct ModelRun {
  int task;
  std::vector<size_t> positions;
  std::vector<int> keys;  // kNoKey for an instance that reaches only shared unknowns: it fits anywhere.
  // Over the instances before each cut, the highest key; over those after it, the lowest.
  std::vector<int> highestBefore;
  std::vector<int> lowestAfter;
  std::vector<size_t> cuts;  // Where each piece after the first begins.
};

// Where share `piece` of `pieces` of a model's `count` instances ends, in their order, as the cut starts from: the
// instance at position p lies in the share k with ShareEnd(count, k) <= p < ShareEnd(count, k + 1).
size_t ShareEnd(size_t count, size_t piece, size_t pieces) { return (piece * count + pieces - 1) / pieces; }

}  // namespace

std::vector<std::vector<int>> CutIntoPieces(std::span<const CutTask> tasks, int pieces) {
  int unknowns = 0;
  for (const CutTask& task : tasks) {
    for (const int unknown : task.reached) unknowns = std::max(unknowns, unknown + 1);
  }
  const size_t count = static_cast<size_t>(std::max(pieces, 1));
  // The shares of the models that reach each unknown, as bits (at most 64 are told apart).
  std::vector<std::uint64_t> sharesOf(unknowns, 0);
  for (const CutTask& task : tasks) {
    if (task.firstReached.empty()) continue;
    std::vector<size_t> ofModel, seen, shareOf, shareEnd;
    for (const int model : task.modelOf) {
      if (model >= std::ssize(ofModel)) ofModel.resize(model + 1, 0);
      ++ofModel[model];
    }
    seen.assign(ofModel.size(), 0);
    shareOf.assign(ofModel.size(), 0);
    shareEnd.resize(ofModel.size());
    for (size_t model = 0; model < ofModel.size(); ++model) shareEnd[model] = ShareEnd(ofModel[model], 1, count);
    for (size_t position = 0; position < task.modelOf.size(); ++position) {
      const int model = task.modelOf[position];
      size_t& share = shareOf[model];
      while (seen[model] >= shareEnd[model]) shareEnd[model] = ShareEnd(ofModel[model], ++share + 1, count);
      ++seen[model];
      for (int index = task.firstReached[position]; index < task.firstReached[position + 1]; ++index) {
        sharesOf[task.reached[index]] |= std::uint64_t{1} << (share % 64);
      }
    }
  }
  // Counted once for each unknown rather than at each instance that reaches it.
  std::vector<char> isShared(unknowns);
  for (int unknown = 0; unknown < unknowns; ++unknown) {
    isShared[unknown] = std::popcount(sharesOf[unknown]) >= kSharesOfSharedUnknown;
  }
  const auto shared = [&](int unknown) { return isShared[unknown] != 0; };

  // The keys of the instances, model by model, and for each unknown of its own the lowest and highest keys that reach
  // it: a cut at key K, with the keys below K before it, parts no such unknown where none has lowest < K <= highest.
  std::vector<ModelRun> runs;
  std::vector<int> lowest(unknowns, kNoKey);
  std::vector<int> highest(unknowns, -1);
  for (int number = 0; number < std::ssize(tasks); ++number) {
    const CutTask& task = tasks[number];
    const size_t firstRun = runs.size();
    for (size_t position = 0; position < task.modelOf.size(); ++position) {
      const size_t model = firstRun + task.modelOf[position];
      while (runs.size() <= model) runs.push_back({.task = number});
      int key = kNoKey;
      if (!task.firstReached.empty()) {
        for (int index = task.firstReached[position]; index < task.firstReached[position + 1]; ++index) {
          if (!shared(task.reached[index])) key = std::min(key, task.reached[index]);
        }
        for (int index = task.firstReached[position]; key != kNoKey && index < task.firstReached[position + 1];
             ++index) {
          const int unknown = task.reached[index];
          lowest[unknown] = std::min(lowest[unknown], key);
          highest[unknown] = std::max(highest[unknown], key);
        }
      }
      runs[model].positions.push_back(position);
      runs[model].keys.push_back(key);
    }
  }
  std::vector<int> straddling(unknowns + 1, 0);
  for (int unknown = 0; unknown < unknowns; ++unknown) {
    if (lowest[unknown] < highest[unknown] && !shared(unknown)) {
      ++straddling[lowest[unknown] + 1];
      --straddling[highest[unknown] + 1];
    }
  }
  for (int key = 1; key <= unknowns; ++key) straddling[key] += straddling[key - 1];
  for (ModelRun& run : runs) {
    const size_t count = run.keys.size();
    run.highestBefore.assign(count + 1, -1);
    run.lowestAfter.assign(count + 1, kNoKey);
    for (size_t index = 0; index < count; ++index) {
      const int key = run.keys[index] == kNoKey ? -1 : run.keys[index];
      run.highestBefore[index + 1] = std::max(run.highestBefore[index], key);
    }
    for (size_t index = count; index-- > 0;) run.lowestAfter[index] = std::min(run.lowestAfter[index + 1], run.keys[index]);
  }

  std::vector<std::vector<int>> pieceOf;
  for (const CutTask& task : tasks) pieceOf.emplace_back(task.modelOf.size(), 0);
  std::vector<int> candidates;
  std::vector<size_t> cuts(runs.size());
  std::vector<size_t> chosen(runs.size());
  const auto previous = [](const ModelRun& run) { return run.cuts.empty() ? 0 : run.cuts.back(); };
  for (size_t piece = 1; piece < count; ++piece) {
    const auto window = [&](const ModelRun& run) {
      return std::max<size_t>(1, run.keys.size() / count / kSharePerWindow);
    };
    // A border near the share's end of some model, which every model then takes.
    candidates.clear();
    for (const ModelRun& run : runs) {
      const size_t end = ShareEnd(run.keys.size(), piece, count), reach = window(run);
      for (size_t cut = end > reach ? end - reach : 0; cut <= std::min(end + reach, run.keys.size()); ++cut) {
        const int key = run.lowestAfter[cut];
        if (key != kNoKey && run.highestBefore[cut] < key && straddling[key] == 0) candidates.push_back(key);
      }
    }
    std::ranges::sort(candidates);
    size_t best = std::numeric_limits<size_t>::max();
    for (size_t index = 0; index < candidates.size(); ++index) {
      if (index > 0 && candidates[index] == candidates[index - 1]) continue;
      const int key = candidates[index];
      size_t moved = 0;
      for (size_t number = 0; number < runs.size() && moved < best; ++number) {
        const ModelRun& run = runs[number];
        const size_t end = ShareEnd(run.keys.size(), piece, count), reach = window(run);
        // The cuts at which the keys below `key` lie before and the others after, within the window.
        const size_t last = std::ranges::lower_bound(run.highestBefore, key) - run.highestBefore.begin() - 1;
        const size_t first = std::ranges::lower_bound(run.lowestAfter, key) - run.lowestAfter.begin();
        const size_t from = std::max({first, previous(run), end > reach ? end - reach : 0});
        const size_t to = std::min(last, end + reach);
        if (from > to) {
          moved = best;
          break;
        }
        cuts[number] = std::clamp(end, from, to);
        moved += cuts[number] > end ? cuts[number] - end : end - cuts[number];
      }
      if (moved >= best) continue;
      best = moved;
      chosen = cuts;
    }
    for (size_t number = 0; number < runs.size(); ++number) {
      ModelRun& run = runs[number];
      const size_t end = ShareEnd(run.keys.size(), piece, count);
      run.cuts.push_back(best == std::numeric_limits<size_t>::max() ? std::max(previous(run), end) : chosen[number]);
    }
  }
  for (const ModelRun& run : runs) {
    size_t index = 0;
    for (size_t piece = 1; piece < count; ++piece) {
      for (; index < run.cuts[piece - 1]; ++index) pieceOf[run.task][run.positions[index]] = static_cast<int>(piece - 1);
    }
    for (; index < run.keys.size(); ++index) pieceOf[run.task][run.positions[index]] = static_cast<int>(count - 1);
  }
  return pieceOf;
}

}  // namespace orvane::ORVANE_PRECISION
