#include "engine/netlist/deck/deck.h"

#include <algorithm>
#include <set>

#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr size_t kDeepestInclusion = 200;
constexpr int kMostInclusions = 1'000'000;

using Cards = std::span<const DeckCard>;

std::string_view Arguments(const DeckCard& card) { return TrimBlanks(card.text.substr(card.Command().size())); }

bool IsUrl(std::string_view name) { return IsPrefixNoCase("http:", name) || IsPrefixNoCase("https:", name); }

// The cards between ".lib entry" and ".endl".
struct Section {
  std::string_view entry;
  size_t opener;
  size_t closer;
};

// ".lib word" opens a section when an .endl follows, and otherwise names a file.
std::vector<Section> FindSections(Cards cards) {
  std::vector<Section> sections;
  std::optional<size_t> opener;
  const auto looksLikeFile = [&](size_t index) { return Arguments(cards[index]).find_first_of("./\\") != kNotFound; };
  for (size_t index = 0; index < cards.size(); ++index) {
    const std::string_view command = cards[index].Command();
    if (command == ".lib" && Arguments(cards[index]).find(' ') == kNotFound) {
      if (!opener || looksLikeFile(*opener)) opener = index;
    } else if (command == ".endl" && opener) {
      sections.push_back({Unquoted(Arguments(cards[*opener])), *opener, index});
      opener.reset();
    }
  }
  return sections;
}

class DeckLoader {
 public:
  DeckLoader(const ReaderSettings& settings, RunLog& log) : settings_(settings), log_(log) {}

  Deck Load(const std::string& path) {
    deck_.folder = StripFileName(path);
    const SourceFile& file = Open(path, true);
    deck_.title = file.Title();
    ReadFile(file, {}, {.target = &deck_.subcircuits.emplace_back()});
    return std::move(deck_);
  }

 private:
  struct Destination {
    Subcircuit* target;
    bool fromLibrary = false;      // parsed only when used, and yielding to the netlist's own definitions
    bool definitionsOnly = false;  // outside subcircuits, other cards are passed over
  };

  const SourceFile& Open(const std::string& path, bool hasTitle) {
    std::unique_ptr<SourceFile>& file = deck_.files[path];
    if (file) return *file;
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) FatalError("Could not open input deck for reading: %s", path);
    if (settings_.inputs) settings_.inputs->Note(path);
    CardOrigin origin = CardOrigin::kPlain;
    if (auto plain = settings_.decipher ? settings_.decipher(*bytes) : std::nullopt) {
      bytes = std::move(plain);
      origin = CardOrigin::kEnciphered;
    } else if (HasEncipheredHeader(*bytes)) {
      FatalError("The enciphered library \"%s\" is damaged, or was enciphered with another key", FileNameOf(path));
    }
    const bool showsTitle = hasTitle && origin == CardOrigin::kPlain;
    file = std::make_unique<SourceFile>(path, DecodeText(std::move(*bytes)).text, origin, showsTitle, settings_.threads);
    sections_[file.get()] = FindSections(file->Cards());
    return *file;
  }

  void ReadFile(const SourceFile& file, std::string_view entry, const Destination& destination) {
    const std::pair place(&file, entry);
    if (std::ranges::count(reading_, place)) FatalError("The file \"%s\" includes itself", FileNameOf(file.Path()));
    if (reading_.size() > kDeepestInclusion || ++inclusions_ > kMostInclusions) FatalError("Too many included files");
    reading_.push_back(place);
    try {
      ReadCards(entry.empty() ? CardsOutsideSections(file) : CardsOfEntry(file, entry), destination);
    } catch (...) {
      reading_.pop_back();
      throw;
    }
    reading_.pop_back();
  }

  std::vector<Cards> CardsOutsideSections(const SourceFile& file) {
    const Cards cards = file.Cards();
    std::vector<Cards> runs;
    size_t start = 0;
    for (const Section& section : sections_[&file]) {
      runs.push_back(cards.subspan(start, section.opener - start));
      start = section.closer + 1;
    }
    runs.push_back(cards.subspan(start));
    return runs;
  }

  std::vector<Cards> CardsOfEntry(const SourceFile& file, std::string_view entry) {
    const std::vector<Section>& sections = sections_[&file];
    const auto section = std::ranges::find(sections, entry, &Section::entry);
    if (section == sections.end()) FatalError("There is no entry \"%s\" in %s", entry, FileNameOf(file.Path()));
    return {Cards(file.Cards()).subspan(section->opener + 1, section->closer - section->opener - 1)};
  }

  void ReadCards(const std::vector<Cards>& runs, const Destination& outermost) {
    Destination destination = outermost;
    std::vector<Subcircuit*> enclosing;
    // Most cards of a large netlist are elements of the level that reads it, and a list that grows by doubling copies
    // all it holds each time. Room that stays unused is never touched, so it costs no memory.
    size_t count = 0;
    for (Cards cards : runs) count += cards.size();
    if (!inWholeLibrary_) ReserveFor(deck_.asWritten, count);
    if (!outermost.definitionsOnly) ReserveFor(outermost.target->elements, count);
    for (Cards cards : runs) {
      while (!cards.empty()) {
        const DeckCard& card = cards.front();
        const std::string_view command = card.Command();
        if (command == ".end" && !outermost.fromLibrary) return CheckClosed(destination, outermost);
        if (!inWholeLibrary_) deck_.asWritten.push_back(&card);
        size_t taken = 1;
        if (command == ".subckt") {
          enclosing.push_back(destination.target);
          destination.target = &WithCard(card, [&]() -> Subcircuit& { return AddSubcircuit(card, destination); });
        } else if (command == ".ends" && !enclosing.empty()) {
          destination.target = enclosing.back();
          enclosing.pop_back();
        } else if (command == ".machine" || command == ".mach") {
          taken = AddMachine(cards, destination);
          if (!inWholeLibrary_) {
            for (const DeckCard& line : cards.subspan(1, taken - 1)) deck_.asWritten.push_back(&line);
          }
        } else {
          AddCardOrDefer(card, command, destination);
        }
        destination.definitionsOnly = outermost.definitionsOnly && enclosing.empty();
        cards = cards.subspan(taken);
      }
    }
    CheckClosed(destination, outermost);
  }

  template <class List>
  static void ReserveFor(List& list, size_t more) {
    if (list.size() + more > list.capacity()) list.reserve(std::max(list.size() + more, 2 * list.capacity()));
  }

  static void CheckClosed(const Destination& destination, const Destination& outermost) {
    if (destination.target == outermost.target) return;
    FailAt(destination.target->header.card, Format("Missing .ends of the subcircuit \"%s\"", destination.target->name));
  }

  Subcircuit& AddSubcircuit(const DeckCard& card, const Destination& destination) {
    Subcircuit& subcircuit = deck_.subcircuits.emplace_back();
    subcircuit.name = FieldCursor(Arguments(card)).Require("subcircuit name");
    subcircuit.header = {card, destination.fromLibrary};
    subcircuit.parent = destination.target;
    Subcircuit*& visible = destination.target->subcircuits[subcircuit.name];
    if (!visible || subcircuit.header.Replaces(visible->header)) visible = &subcircuit;
    return subcircuit;
  }

  static size_t AddMachine(Cards cards, const Destination& destination) {
    const auto end = std::ranges::find_if(cards, [](const DeckCard& c) { return c.text.starts_with(".endmach"); });
    if (end == cards.end()) FailAt(cards.front(), "Missing .endmachine");
    if (!destination.definitionsOnly) destination.target->machines.emplace_back(cards.begin(), end + 1);
    return end - cards.begin() + 1;
  }

  // `command` is the card's, which each pass over a million cards asks for once.
  void AddCardOrDefer(const DeckCard& card, std::string_view command, const Destination& destination) {
    Subcircuit& target = *destination.target;
    try {
      WithCard(card, [&] { AddCard(card, command, destination); });
    } catch (const CardError&) {
      if (!target.header.fromLibrary) throw;
      if (!target.deferredError) target.deferredError = std::current_exception();
    }
  }

  void AddCard(const DeckCard& card, std::string_view command, const Destination& destination) {
    Subcircuit& target = *destination.target;
    if (command.empty()) {
      if (!destination.definitionsOnly) target.elements.push_back(&card);
    } else if (command == ".model") {
      AddModel({card, destination.fromLibrary}, target);
    } else if (command.starts_with(".par") || command.starts_with(".func")) {
      target.definitionCards.push_back({card, destination.fromLibrary});
    } else if (command == ".lib") {
      ReadLibrary(card, destination);
    } else if (command.starts_with(".inc") || command == ".loadbias") {
      ReadFile(Open(Locate(Unquoted(card.file->Original(Arguments(card))), card), false), {}, destination);
    } else if (command.starts_with(".glo")) {
      for (FieldCursor cursor(Arguments(card)); !cursor.AtEnd();) deck_.globalNodes.insert(cursor.Next());
    } else if (!destination.definitionsOnly && command != ".end") {
      AddCommand(card, command, target);
    }
  }

  void AddCommand(const DeckCard& card, std::string_view command, Subcircuit& target) {
    if (command == ".ends" || command == ".endl") FatalError("There is nothing for \"%s\" to end", command);
    if (command == ".nodealias") {
      target.aliasCards.push_back(card);
    } else if (command.starts_with(".backanno")) {
      deck_.backAnnotate = true;
    } else if (command == ".ferret") {
      Download(ExpandEnvVars(Unquoted(card.file->Original(Arguments(card)))), false);
    } else {
      target.commands.push_back(card);
    }
  }

  static void AddModel(const DefinitionCard& model, Subcircuit& target) {
    const std::string_view name = FieldCursor(Arguments(model.card)).Require("model name");
    const auto [entry, isNew] = target.models.emplace(name, model);
    if (model.Replaces(entry->second)) entry->second = model;
    const size_t dot = name.rfind('.');
    if (isNew && dot != kNotFound && std::ranges::all_of(name.substr(dot + 1), IsDigit)) {
      target.bins[name.substr(0, dot)].push_back(name);
    }
  }

  void ReadLibrary(const DeckCard& card, const Destination& destination) {
    const std::string_view arguments = Arguments(card);
    size_t nameLength = arguments.size();
    if (arguments.starts_with('"') || arguments.starts_with('\'')) {
      nameLength = FieldCursor(arguments).Next().size();
    } else if (!FindNamedFile(card.file->Original(arguments), card, deck_, settings_)) {
      const size_t blank = arguments.rfind(' ');
      if (blank != kNotFound && arguments.find_first_of("./\\", blank) == kNotFound) nameLength = blank;
    }
    const std::string_view name = Unquoted(card.file->Original(TrimRight(arguments.substr(0, nameLength))));
    const std::string_view entry = Unquoted(TrimLeft(arguments.substr(nameLength)));
    const SourceFile& file = Open(Locate(name, card), false);
    if (!entry.empty()) return ReadFile(file, entry, {destination.target, true, destination.definitionsOnly});
    // A whole library serves the whole netlist, wherever it is named, and once is enough.
    if (!libraries_.insert(&file).second) return;
    const bool wasInWholeLibrary = std::exchange(inWholeLibrary_, true);
    try {
      ReadFile(file, {}, {&deck_.subcircuits.front(), true, true});
    } catch (...) {
      inWholeLibrary_ = wasInWholeLibrary;
      throw;
    }
    inWholeLibrary_ = wasInWholeLibrary;
  }

  std::string Locate(std::string_view name, const DeckCard& card) {
    if (name.empty()) FatalError("Missing file name");
    const std::string expanded = ExpandEnvVars(name);
    const auto path = IsUrl(expanded) ? Download(expanded, true) : FindNamedFile(name, card, deck_, settings_);
    if (!path) FatalError("Could not open %s file \"%s\"", card.Command() == ".lib" ? "library" : "include", name);
    return AbsolutePath(*path);
  }

  std::optional<std::string> Download(const std::string& url, bool isLibrary) {
    auto path = settings_.download ? settings_.download(url, deck_.folder, isLibrary, log_) : std::nullopt;
    if (!path) log_.Notice("Trouble downloading: \"%s\"\n", url);
    return path;
  }

  const ReaderSettings& settings_;
  RunLog& log_;
  Deck deck_;
  std::map<const SourceFile*, std::vector<Section>> sections_;
  std::set<const SourceFile*> libraries_;
  bool inWholeLibrary_ = false;
  std::vector<std::pair<const SourceFile*, std::string_view>> reading_;
  int inclusions_ = 0;
};

}  // namespace

Deck ReadDeck(const std::string& path, const ReaderSettings& settings, RunLog& log) {
  return DeckLoader(settings, log).Load(AbsolutePath(path));
}

std::optional<std::string> FindNamedFile(std::string_view name, const DeckCard& card, const Deck& deck,
                                         const ReaderSettings& settings) {
  std::vector<std::string> folders = {StripFileName(card.file->Path()), deck.folder};
  folders.insert(folders.end(), settings.libraryFolders.begin(), settings.libraryFolders.end());
  return FindFile(name, folders);
}

}  // namespace orvane
