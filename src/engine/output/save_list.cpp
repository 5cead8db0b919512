/*
 * Turns the save statements into matchable names and answers, for a node, a device current or a
 * subcircuit port, whether the run keeps it. SplitTraceWords cuts the statement text into words,
 * NamePatterns sorts them into nodes and currents, and SaveList holds two such sets, the saved and
 * the vetoed. A query consults the saved set, or the settings' defaults when no words are given or
 * "all" is among them, and a veto overrules the result. ReplaceSavedWords swaps the saved set
 * later and leaves the vetoes alone.
 */
#include "engine/output/save_list.h"

#include <algorithm>

#include "foundation/text.h"
#include "foundation/wildcard.h"
#include "settings/settings.h"
#include "waveform/rawdata/variable_names.h"

namespace orvane {
namespace {

constexpr int kMaxUnwrapDepth = 5;

bool IsOneOf(char c, std::string_view set) { return set.find(c) != kNotFound; }

// Removes the blanks inside brackets and around commas.
std::string CompactBrackets(std::string_view text) {
  std::string compact;
  for (const char c : text) {
    // The text "V(a, b) I( R1 ),c" becomes "V(a,b) I(R1),c": a blank after an opener, a comma or
    // another blank is skipped here, and one before a closer or comma is taken back below. Other
    // white space turns into a blank, the one character that GroupedWordLength tests for.
    if (IsSpace(c) && (compact.empty() || IsOneOf(compact.back(), "(,[ "))) continue;
    if (IsOneOf(c, "),]") && compact.ends_with(' ')) compact.pop_back();
    compact += IsSpace(c) ? ' ' : c;
  }
  return compact;
}

// The length of the first word: it ends at a blank, or at a comma outside brackets.
size_t GroupedWordLength(std::string_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A stray closing bracket makes the depth negative, and a comma still separates words there.
    if (text[i] == ' ' || (text[i] == ',' && depth <= 0)) return i;
    depth += IsOneOf(text[i], "([") - IsOneOf(text[i], ")]");
  }
  return text.size();
}

// Unwraps groups by recursion: "v(a,b)" loses its two opening characters and its closer, and "a,b"
// then yields a and b. A word such as i(r1) has no such opener and is kept whole, while a bare
// name with the branch suffix is rewritten into the i() form, so that NamePatterns recognises it
// as a current. From depth 5 on, brackets are no longer unwrapped, which bounds the recursion.
void CollectWords(std::string_view text, int depth, std::vector<std::string>& words) {
  while (!text.empty()) {
    std::string_view word = text.substr(0, GroupedWordLength(text));
    text.remove_prefix(std::min(word.size() + 1, text.size()));
    if (word.empty()) continue;
    const size_t opener = IsPrefixNoCase("v(", word) ? 2 : IsOneOf(word[0], "([") ? 1 : 0;
    if (opener > 0 && depth < kMaxUnwrapDepth) {
      if (word.ends_with(word[0] == '[' ? ']' : ')')) word.remove_suffix(1);
      CollectWords(word.substr(opener), depth + 1, words);
    } else if (IsSuffixNoCase(kBranchSuffix, word) && word.find('(') == kNotFound) {
      word.remove_suffix(kBranchSuffix.size());
      words.push_back("i(" + std::string(word) + ")");
    } else {
      words.emplace_back(word);
    }
  }
}

bool IsSaveStatement(std::string_view card) {
  return IsPrefixNoCase(".save", card) || IsPrefixNoCase(".probe", card) || IsPrefixNoCase(".print", card);
}

bool InSubcircuit(std::string_view name) { return name.find(':') != kNotFound; }

// Within a subcircuit that stands for a block of the schematic, at any depth.
bool InBlock(std::string_view name, const Settings& settings) {
  return std::ranges::any_of(settings.blockCalls, [&](const std::string& call) {
    // For the call "x1" the name "X1:n2" is inside, but "x10:n2" is not, because its third
    // character is no colon. The length test keeps that index in range.
    return name.size() > call.size() && name[call.size()] == ':' && EqualsNoCase(name.substr(0, call.size()), call);
  });
}

}  // namespace

std::vector<std::string> SplitTraceWords(std::string_view text, TraceCase letterCase) {
  std::vector<std::string> words;
  CollectWords(CompactBrackets(letterCase == TraceCase::kLower ? ToLower(text) : std::string(text)), 0, words);
  return words;
}

// A word such as ic(q1) is stored as prefix "ic" and name "q1". Names without wildcards are sorted
// by LessNoCase, the order that the binary searches below rely on; patterns have to be tried one
// by one.
NamePatterns::NamePatterns(std::span<const std::string> words) {
  for (const std::string& word : words) {
    if (const std::string_view device = CurrentNameArgument(word); !device.empty()) {
      (HasWildcard(device) ? currentPatterns_ : currents_)
          .push_back({word.substr(0, word.find('(')), std::string(device)});
    } else {
      (HasWildcard(word) ? nodePatterns_ : nodes_).emplace_back(BareNodeName(word));
    }
  }
  std::ranges::sort(nodes_, LessNoCase{});
  std::ranges::sort(currents_, LessNoCase{}, &CurrentWord::name);
}

bool NamePatterns::MatchesNode(std::string_view node) const {
  // A few names are compared one by one, most of them only by their length; many are searched by halves.
  constexpr size_t kFewNames = 8;
  const auto isNode = [&](const std::string& word) { return word.size() == node.size() && EqualsNoCase(word, node); };
  const bool named = nodes_.size() <= kFewNames ? std::ranges::any_of(nodes_, isNode)
                                                : std::ranges::binary_search(nodes_, node, LessNoCase{});
  return named ||
         std::ranges::any_of(nodePatterns_, [&](const std::string& word) { return MatchWildcardName(word, node); });
}

bool NamePatterns::MatchesDeviceCurrent(std::string_view prefix, std::string_view displayName) const {
  const auto namesProbe = [&](const CurrentWord& word) {
    return prefix.empty() || word.prefix.size() == 1 || EqualsNoCase(word.prefix, prefix);
  };
  const auto matches = [&](const CurrentWord& word) {
    return namesProbe(word) && MatchWildcardName(word.name, displayName);
  };
  // Several words can name one device, as ic(q1) and ib(q1) do, so the whole equal range is tested
  // for the probe. A word with a one-letter prefix fits whichever probe is asked for, and an empty
  // `prefix` accepts whichever word has the name.
  return std::ranges::any_of(std::ranges::equal_range(currents_, displayName, LessNoCase{}, &CurrentWord::name),
                             namesProbe) ||
         std::ranges::any_of(currentPatterns_, matches);
}

bool IsNodeSavedByDefault(std::string_view node, const Settings& settings) {
  if (!settings.saveInternalDeviceVoltages && IsInternalNodeName(node)) return false;
  return settings.saveSubcircuitNodeVoltages || !InSubcircuit(node) || InBlock(node, settings);
}

bool AreCurrentsSavedByDefault(std::string_view name, const Settings& settings) {
  if (IsSecondaryPinName(name)) return false;
  if (!InSubcircuit(name)) return settings.saveDeviceCurrents;
  return settings.saveSubcircuitDeviceCurrents || (settings.saveDeviceCurrents && InBlock(name, settings));
}

SaveList::SaveList(std::span<const std::string> controlCards, const Settings& settings) : settings_(settings) {
  std::vector<std::string> saved;
  std::vector<std::string> vetoed;
  bool asksForDialog = false;
  for (const std::string_view card : controlCards) {
    if (!IsSaveStatement(card)) continue;
    for (std::string& word : SplitTraceWords(card.substr(std::min(card.find_first_of(" \t"), card.size())))) {
      if (word == "all") {
        savesAll_ = true;
      } else if (word == "dialogbox") {
        asksForDialog = true;
      } else if (word.starts_with('^')) {
        // A veto such as ^v(a,b) arrives as one word, because its leading mark hides the "v(" from
        // the splitter, so it is split here into a and b.
        CollectWords(std::string_view(word).substr(1), 0, vetoed);
      } else {
        saved.push_back(std::move(word));
      }
    }
  }
  vetoed_ = NamePatterns(vetoed);
  ReplaceSavedWords(saved);
  // Set last, since ReplaceSavedWords clears the flag.
  asksForDialog_ = asksForDialog;
}

bool SaveList::NamesCandidate(std::string_view candidate) const {
  const std::string_view device = CurrentNameArgument(candidate);
  return device.empty() ? saved_.MatchesNode(BareNodeName(candidate)) : saved_.MatchesAnyCurrentOf(device);
}

void SaveList::ReplaceSavedWords(std::span<const std::string> words) {
  saved_ = NamePatterns(words);
  usesDefaults_ = savesAll_ || words.empty();
  asksForDialog_ = false;
}

bool SaveList::SavesNode(std::string_view node) const {
  const bool selected = usesDefaults_ ? IsNodeSavedByDefault(node, settings_) : saved_.MatchesNode(node);
  return selected && !vetoed_.MatchesNode(node);
}

bool SaveList::SavesDeviceCurrent(const ProbedInstance& instance, std::string_view displayName,
                                  const CurrentProbe& probe, bool byDefault) const {
  // Spare probes are dropped only under the defaults; a word that names such a current still saves
  // it.
  const bool isSpare = probe.row == instance.rowNeverFlowing ||
                       (settings_.saveOneCurrentPerDevice && instance.isTransistor && probe.row != 0);
  const bool selected = usesDefaults_ ? !isSpare && byDefault
                                      : saved_.MatchesDeviceCurrent(probe.prefix, displayName);
  return selected && !(vetoed_.NamesCurrents() && vetoed_.MatchesDeviceCurrent(probe.prefix, displayName));
}

bool SaveList::SavesPortCurrent(std::string_view call, std::string_view port) const {
  const std::string pin = std::string(call) + ':' + std::string(port);
  // For the port out of x1, the words i(x1) and ix(x1) take it together with the call's other
  // ports, while ix(x1:out) takes it alone.
  const auto names = [&](const NamePatterns& words) {
    return words.MatchesAnyCurrentOf(call) || words.MatchesDeviceCurrent("Ix", pin);
  };
  const bool byDefault = !settings_.saveOneCurrentPerDevice && AreCurrentsSavedByDefault(call, settings_);
  return (usesDefaults_ ? byDefault : names(saved_)) && !names(vetoed_);
}

}  // namespace orvane
