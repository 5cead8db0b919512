/*
 * Reads libraries of ".model" statements and turns them into entries that can be sorted, filtered
 * and searched. SplitLibrary cuts the text into pieces, using ReadLibraryStatement to join
 * continuation lines, and marks the models that stand outside subcircuits. ReadModelFile parses
 * each marked piece into an entry with its polarity, type and ratings. Pieces refer to the text
 * they were cut from, so that text must outlive them.
 */
#include "databases/parts/model_library.h"

#include "databases/parts/sort_keys.h"
#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

bool IsCommentOrBlank(std::string_view line) {
  line = TrimLeft(line);
  return line.empty() || line.front() == '*' || line.front() == ';';
}

// Comment lines may stand between a statement and its continuation. The comment of the last line stays.
std::string ReadLibraryStatement(std::string_view& cursor) {
  std::string statement(NextLine(cursor));
  if (IsCommentOrBlank(statement)) return {};
  // Looks ahead without moving the cursor until a continuation is found. Comment lines between two
  // parts of a statement are thus consumed with it, while those after its last part are left for
  // the next call.
  for (std::string_view ahead = cursor; !ahead.empty();) {
    const std::string_view line = TrimLeft(NextLine(ahead));
    if (IsCommentOrBlank(line)) continue;
    if (line.front() != '+') break;
    // A comment at the end of the text so far has to go first, or the continuation would become
    // part of it.
    statement.resize(StripComment(statement).size());
    statement.append(" ").append(line.substr(1));
    cursor = ahead;
  }
  // Blanks are collapsed first, so at most one is left on either side of an equals sign: "Is  =
  // 1n" becomes "Is=1n".
  return ReplaceAll(ReplaceAll(CollapseBlanks(statement), " =", "="), "= ", "=");
}

// `description` runs from the type word on. A statement of no known type, such as one derived from another model, is
// judged by all its text.
ModelPolarity JunctionPolarity(std::string_view statement, std::string_view description, std::string_view nType,
                               std::string_view pType) {
  // The result is never kNone. In ".model Q2 ako:Q1 PNP(Bf=50)" the description starts with "ako",
  // so the search of the whole statement finds "pnp" and gives kP; without that word it would be
  // kN.
  if (IsPrefixNoCase(nType, description)) return ModelPolarity::kN;
  return ContainsNoCase(statement, pType) ? ModelPolarity::kP : ModelPolarity::kN;
}

ModelPolarity MosfetChannelOf(std::string_view description) {
  if (IsPrefixNoCase("p", description)) return ModelPolarity::kP;
  if (IsPrefixNoCase("n", description)) return ModelPolarity::kN;
  if (!IsPrefixNoCase("vdmos", description)) return ModelPolarity::kNone;
  // A "vdmos" is N-channel unless it says "pchan". The statement may still end in a comment, and a
  // "pchan" in there must not count.
  return ContainsNoCase(StripComment(description), "pchan") ? ModelPolarity::kP : ModelPolarity::kN;
}

const char* TypeName(ModelPolarity polarity, const char* nType, const char* pType) {
  if (polarity == ModelPolarity::kNone) return "";
  return polarity == ModelPolarity::kN ? nType : pType;
}

ModelEntry ParseModelEntry(ModelKind kind, const std::string& statement) {
  std::string_view rest = statement;
  NextToken(rest);
  ModelEntry entry{.name = std::string(NextToken(rest)), .statement = statement};
  const std::string_view description = TrimLeft(rest);
  // Moves past the type word. Both lambdas below hold `rest` by reference, so they search only
  // what follows it.
  NextToken(rest);
  const auto text = [&](std::string_view key) { return GetSpiceLineAttr(rest, key).value_or(""); };
  const auto rating = [&](std::string_view key) { return ParseScaledValue(text(key)); };

  entry.manufacturer = text("mfg");
  switch (kind) {
    case ModelKind::kBipolar:
      entry.polarity = JunctionPolarity(statement, description, "npn", "pnp");
      entry.type = TypeName(entry.polarity, "npn", "pnp");
      entry.voltageRating = rating("Vceo");
      entry.currentRating = rating("IcRating");
      break;
    case ModelKind::kDiode:
      entry.type = text("type");
      entry.voltageRating = rating("Vpk");
      entry.currentRating = rating("Iave");
      break;
    case ModelKind::kJfet:
      entry.polarity = JunctionPolarity(statement, description, "njf", "pjf");
      entry.type = TypeName(entry.polarity, "njf", "pjf");
      break;
    case ModelKind::kMosfet:
      entry.polarity = MosfetChannelOf(description);
      entry.type = TypeName(entry.polarity, "N-chan", "P-chan");
      entry.voltageRating = rating("Vds");
      entry.onResistance = rating("Ron");
      entry.gateCharge = rating("Qg");
      break;
  }
  return entry;
}

}  // namespace

int CompareByKey(const ModelEntry& a, const ModelEntry& b, ModelKey key) {
  switch (key) {
    case ModelKey::kName: return CompareNoCase(a.name, b.name);
    case ModelKey::kManufacturer: return CompareNoCase(a.manufacturer, b.manufacturer);
    case ModelKey::kType: return CompareNoCase(a.type, b.type);
    // A rating that the statement lacks is 0, so in ascending order it comes before all positive
    // ones.
    case ModelKey::kVoltageRating: return CompareReals(a.voltageRating, b.voltageRating);
    case ModelKey::kCurrentRating: return CompareReals(a.currentRating, b.currentRating);
    case ModelKey::kOnResistance: return CompareReals(a.onResistance, b.onResistance);
    case ModelKey::kGateCharge: return CompareReals(a.gateCharge, b.gateCharge);
  }
  return 0;
}

const char* ModelExtension(ModelKind kind) {
  // Indexed by the value of ModelKind, so the order here must be that of the enumerators.
  constexpr const char* kExtensions[] = {".bjt", ".dio", ".jft", ".mos"};
  return kExtensions[static_cast<int>(kind)];
}

std::optional<ModelKind> ModelKindOf(std::string_view path) {
  for (const ModelKind kind : kModelKinds) {
    if (HasExtension(path, ModelExtension(kind))) return kind;
  }
  return std::nullopt;
}

std::string StandardDatabasePath(std::string_view extension) {
  const std::vector<std::string> folders = LibrarySearchFolders("cmp");
  const std::string name = std::string("standard").append(extension);
  // If no folder has the file, the result is a path in the last folder, where nothing need exist.
  // back() is evaluated even when the file is found, so the list of folders must not be empty.
  return FindFile(name, folders).value_or(JoinPath(folders.back(), name));
}

std::vector<LibraryPiece> SplitLibrary(std::string_view text) {
  std::vector<LibraryPiece> pieces;
  int openSubcircuits = 0;
  while (!text.empty()) {
    const std::string_view start = text;
    std::string statement = ReadLibraryStatement(text);
    // The source is whatever the call above consumed, so the pieces together cover the text
    // without gaps. A model with a "+" line, a comment, ".subckt", an inner ".model" and ".ends"
    // make five pieces, of which only the first has `model` set.
    LibraryPiece& piece = pieces.emplace_back(LibraryPiece{start.substr(0, start.size() - text.size())});
    if (IsPrefixNoCase(".subckt", statement)) ++openSubcircuits;
    // A stray ".ends" must not take the count below 0, or the models after the next ".subckt"
    // would seem to be outside it.
    if (IsPrefixNoCase(".ends", statement) && openSubcircuits > 0) --openSubcircuits;
    if (IsPrefixNoCase(".model", statement) && openSubcircuits == 0) piece.model = std::move(statement);
  }
  return pieces;
}

std::string_view ModelNameOf(std::string_view statement) {
  // Skips the ".model" word. The result points into the caller's statement and is valid only as
  // long as that is.
  NextToken(statement);
  return NextToken(statement);
}

ModelEntries ReadModelFile(ModelKind kind, const std::string& path, ModelPolarity polarity) {
  ModelEntries entries;
  const std::optional<DecodedText> file = ReadTextFile(path);
  if (!file || IsEncryptedLibrary(path)) return entries;
  for (const LibraryPiece& piece : SplitLibrary(file->text)) {
    if (piece.model.empty()) continue;
    ModelEntry entry = ParseModelEntry(kind, piece.model);
    // kNone asks for all models. Diodes keep the polarity kNone, so asking for kN or kP among them
    // gives an empty list.
    if (polarity == ModelPolarity::kNone || entry.polarity == polarity) entries.push_back(std::move(entry));
  }
  return entries;
}

const ModelEntry* FindModel(const ModelEntries& entries, std::string_view name) {
  const auto found =
      std::ranges::find_if(entries, [&](const ModelEntry& entry) { return EqualsNoCase(entry.name, name); });
  // The pointer leads into `entries` and is lost when that list is changed or destroyed.
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace orvane
