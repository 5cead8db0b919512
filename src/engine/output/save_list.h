// The .save, .probe and .print statements, and the rules by which they and the settings choose what a run saves.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/circuit_view.h"

namespace orvane {

struct Settings;

// The names of a list such as "V(a, b) I( R1 ),c", in lower case: a, b, i(r1) and c.
enum class TraceCase { kLower, kAsWritten };
std::vector<std::string> SplitTraceWords(std::string_view text, TraceCase letterCase = TraceCase::kLower);

// Names and wildcard patterns, to be matched against many candidates.
class NamePatterns {
 public:
  explicit NamePatterns(std::span<const std::string> words = {});

  bool NamesCurrents() const { return !currents_.empty() || !currentPatterns_.empty(); }
  bool MatchesNode(std::string_view node) const;
  // I(name) names every current of a device, and a word such as Ic(name) one of them.
  bool MatchesDeviceCurrent(std::string_view prefix, std::string_view displayName) const;
  bool MatchesAnyCurrentOf(std::string_view name) const { return MatchesDeviceCurrent({}, name); }

 private:
  struct CurrentWord {
    std::string prefix;
    std::string name;
  };

  std::vector<std::string> nodes_;  // Sorted.
  std::vector<std::string> nodePatterns_;
  std::vector<CurrentWord> currents_;  // Sorted by name.
  std::vector<CurrentWord> currentPatterns_;
};

// What the settings save when no statement names anything.
bool IsNodeSavedByDefault(std::string_view node, const Settings& settings);
bool AreCurrentsSavedByDefault(std::string_view name, const Settings& settings);

class SaveList {
 public:
  SaveList(std::span<const std::string> controlCards, const Settings& settings);

  // The word "dialogbox" was given and has not been answered yet.
  bool AsksForDialog() const { return asksForDialog_; }
  // Whether a word names an entry of the selection dialog: V(node), I(device) or Ix(call).
  bool NamesCandidate(std::string_view candidate) const;
  // Puts the user's choice in place of the saved words; with none, the defaults hold. The vetoes stay.
  void ReplaceSavedWords(std::span<const std::string> words);

  bool MaySaveCurrents() const { return usesDefaults_ || saved_.NamesCurrents(); }
  bool SavesNode(std::string_view node) const;
  // Whether the defaults, where they hold, save the currents of an instance: the same for each of its probes.
  bool SavesCurrentsByDefault(std::string_view displayName) const {
    return usesDefaults_ && AreCurrentsSavedByDefault(displayName, settings_);
  }
  // `byDefault` is SavesCurrentsByDefault of the instance's name.
  bool SavesDeviceCurrent(const ProbedInstance& instance, std::string_view displayName, const CurrentProbe& probe,
                          bool byDefault) const;
  bool SavesPortCurrent(std::string_view call, std::string_view port) const;

 private:
  const Settings& settings_;
  NamePatterns saved_;
  NamePatterns vetoed_;
  bool savesAll_ = false;
  bool usesDefaults_ = true;
  bool asksForDialog_ = false;
};

}  // namespace orvane
