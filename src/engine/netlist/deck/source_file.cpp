#include "engine/netlist/deck/source_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include <emmintrin.h>

#include "engine/common/run_log.h"
#include "foundation/encoding.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

// Hides a line from other simulators.
constexpr std::string_view kOwnLinePrefix = "*!Orvane: ";

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsControlOrBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsControlOrBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Sixteen characters of a line at a time: a netlist of a million cards is 25 MB, which every thread that cuts it reads
// through in lines of some twenty characters.
constexpr size_t kBlock = 16;

__m128i LoadBlock(const char* text) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)); }

bool HasCommentMark(__m128i block) {
  const __m128i quotes = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i semicolons = _mm_cmpeq_epi8(block, _mm_set1_epi8(';'));
  const __m128i dollars = _mm_cmpeq_epi8(block, _mm_set1_epi8('$'));
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, semicolons), dollars)) != 0;
}

// A line of a block or more ends in a block that may overlap the one before it.
bool MayHoldComment(std::string_view line) {
  if (line.size() < kBlock) return line.find_first_of("\";$") != kNotFound;
  for (size_t at = 0; at + kBlock < line.size(); at += kBlock) {
    if (HasCommentMark(LoadBlock(line.data() + at))) return true;
  }
  return HasCommentMark(LoadBlock(line.data() + line.size() - kBlock));
}

size_t CountLineEnds(std::string_view text) {
  const __m128i newline = _mm_set1_epi8('\n');
  size_t count = 0;
  size_t at = 0;
  while (at + kBlock <= text.size()) {
    // Up to 255 blocks are counted in bytes, and then summed.
    __m128i counts = _mm_setzero_si128();
    for (int blocks = 0; blocks < 255 && at + kBlock <= text.size(); ++blocks, at += kBlock) {
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(LoadBlock(text.data() + at), newline));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
  return count + std::ranges::count(text.substr(at), '\n');
}

// The line up to the first line end, which is "\n", "\r\n" or a lone "\r"; the cursor moves behind it.
std::string_view TakeLine(std::string_view& cursor) {
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  size_t end = 0;
  for (;; end += kBlock) {
    if (end + kBlock > cursor.size()) {
      while (end < cursor.size() && cursor[end] != '\n' && cursor[end] != '\r') ++end;
      break;
    }
    const __m128i block = LoadBlock(cursor.data() + end);
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, newline), _mm_cmpeq_epi8(block, carriageReturn));
    if (const int found = _mm_movemask_epi8(ends); found != 0) {
      end += std::countr_zero(static_cast<unsigned>(found));
      break;
    }
  }
  const std::string_view line = cursor.substr(0, end);
  cursor.remove_prefix(end);
  if (cursor.starts_with('\r')) cursor.remove_prefix(1);
  if (cursor.starts_with('\n')) cursor.remove_prefix(1);
  return line;
}

char Blanked(char c) { return IsControlOrBlank(c) ? ' ' : c; }

// Sixteen characters as written but with blanks for control characters, and in lower case.
void CopyBlock(const char* text, char* original, char* lower) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i block = LoadBlock(text);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, blank), blank);
  const __m128i shown = _mm_or_si128(_mm_and_si128(control, blank), _mm_andnot_si128(control, block));
  const __m128i fromA = _mm_sub_epi8(shown, _mm_set1_epi8('A'));
  const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8('Z' - 'A')), fromA);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(original), shown);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lower), _mm_or_si128(shown, _mm_and_si128(capital, blank)));
}

// The same for a line. One of a block or more ends in a block that may overlap the one before it.
void CopyLine(std::string_view line, char* original, char* lower) {
  if (line.size() < kBlock) {
    for (size_t at = 0; at < line.size(); ++at) {
      original[at] = Blanked(line[at]);
      lower[at] = ToLower(original[at]);
    }
    return;
  }
  for (size_t at = 0; at + kBlock < line.size(); at += kBlock) CopyBlock(line.data() + at, original + at, lower + at);
  const size_t last = line.size() - kBlock;
  CopyBlock(line.data() + last, original + last, lower + last);
}

std::string_view WithoutComment(std::string_view line) {
  if (!MayHoldComment(line)) return line;
  bool quoted = false;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '"' && line[at] != ';' && line[at] != '$') continue;
    if (line[at] == '"') quoted = !quoted && line.find('"', at + 1) != kNotFound;
    const bool loneDollar =
        line[at] == '$' && at > 0 && IsSpace(line[at - 1]) && (at + 1 == line.size() || IsSpace(line[at + 1]));
    if (!quoted && (line[at] == ';' || loneDollar)) return Trimmed(line.substr(0, at));
  }
  return line;
}

// Calls job(0) to job(count - 1) at once, each on a thread of its own, and waits for all.
void RunOnThreads(int count, const std::function<void(int)>& job) {
  std::vector<std::exception_ptr> errors(count);
  const auto attempt = [&](int k) {
    try {
      job(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    for (int k = 1; k < count; ++k) threads.emplace_back(attempt, k);
    attempt(0);
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace

std::string_view DeckCard::Command() const {
  if (!isCommand) return {};
  // Every pass over the commands asks each card for its word.
  static constexpr std::array<bool, 256> kEnds = [] {
    std::array<bool, 256> ends{};
    for (const char c : std::string_view(" =(,{\"'")) ends[static_cast<unsigned char>(c)] = true;
    return ends;
  }();
  size_t length = 0;
  while (length < text.size() && !kEnds[static_cast<unsigned char>(text[length])]) ++length;
  return text.substr(0, length);
}

// A run of whole lines of the file. Its cards' texts point at first where the run stands in the file's buffers.
struct SourceFile::Piece {
  size_t begin = 0;  // in the contents
  size_t end = 0;
  size_t written = 0;  // bytes of card text
  size_t continuing = 0;  // of them, those that continue the last card of an earlier piece
  int lines = 0;
  std::vector<DeckCard> cards;  // their lines counted from 0 within the piece
  // Once the pieces are joined: how far the texts moved back, and the number of the first line.
  size_t moved = 0;
  int firstLine = 0;
};

SourceFile::SourceFile(std::string path, std::string_view contents, CardOrigin origin, bool hasTitle, int threads)
    : path_(std::move(path)), origin_(origin) {
  if (hasTitle) title_ = Trimmed(NextLine(contents));
  // No card is longer than its lines, so each piece writes within the place of its own lines.
  original_ = std::make_unique_for_overwrite<char[]>(contents.size());
  lower_ = std::make_unique_for_overwrite<char[]>(contents.size());

  // Pieces end at line ends, and are large enough to be worth a thread: one thread cuts 256 kB in some 0.7 ms, and
  // the threads' start, first touches and join took more than that for pieces of 64 kB.
  constexpr size_t kLeastPiece = size_t{256} << 10;
  const size_t count = std::clamp<size_t>(contents.size() / kLeastPiece, 1, std::max(threads, 1));
  const auto lineEndAfter = [&](size_t at) {
    const size_t newline = contents.find('\n', at);
    return newline == kNotFound ? contents.size() : newline + 1;
  };
  std::vector<Piece> pieces;
  for (size_t k = 1, begin = 0; k <= count; ++k) {
    const size_t end = k == count ? contents.size() : lineEndAfter(std::max(begin, contents.size() * k / count));
    pieces.push_back({.begin = begin, .end = end});
    begin = end;
  }
  RunOnThreads(static_cast<int>(pieces.size()), [&](int k) { CutPiece(pieces[k], contents); });
  // A piece after the first takes a leading "+" line for the continuation of an earlier card. Where no earlier piece
  // has a card, that was wrong, and the file is cut again in one piece.
  bool cardsBefore = false;
  for (const Piece& piece : pieces) {
    if (piece.continuing > 0 && !cardsBefore && &piece != &pieces.front()) {
      pieces = {{.begin = 0, .end = contents.size()}};
      CutPiece(pieces.front(), contents);
      break;
    }
    cardsBefore = cardsBefore || !piece.cards.empty();
  }
  JoinPieces(pieces, hasTitle ? 2 : 1);
}

void SourceFile::CutPiece(Piece& piece, std::string_view contents) const {
  std::string_view rest = contents.substr(piece.begin, piece.end - piece.begin);
  char* const original = original_.get() + piece.begin;
  char* const lower = lower_.get() + piece.begin;
  const bool afterCards = piece.begin > 0;  // what the earlier pieces hold is not known yet
  piece.cards.reserve(CountLineEnds(rest) + 1);
  for (; !rest.empty(); ++piece.lines) {
    std::string_view line = Trimmed(TakeLine(rest));
    if (line.starts_with('*') && IsPrefixNoCase(kOwnLinePrefix, line)) line = Trimmed(line.substr(kOwnLinePrefix.size()));
    if (line.empty() || std::string_view("*;#$").find(line[0]) != kNotFound) continue;
    line = WithoutComment(line);
    if (line.starts_with("..")) line.remove_prefix(1);

    const bool continues = line[0] == '+' && (!piece.cards.empty() || afterCards);
    const bool isCommand = line[0] == '.' || line[0] == ',';
    if (!continues) piece.cards.push_back({{lower + piece.written, 0}, this, piece.lines, isCommand});
    CopyLine(line, original + piece.written, lower + piece.written);
    original[piece.written] = Blanked(continues ? ' ' : line[0] == ',' ? '.' : line[0]);
    lower[piece.written] = ToLower(original[piece.written]);
    piece.written += line.size();
    if (piece.cards.empty()) {
      piece.continuing += line.size();
    } else {
      std::string_view& text = piece.cards.back().text;
      text = {text.data(), text.size() + line.size()};
    }
  }
}

void SourceFile::JoinPieces(std::vector<Piece>& pieces, int firstLine) {
  std::vector<size_t> firstCard(pieces.size() + 1, 0);
  size_t at = 0;
  int line = firstLine;
  for (size_t k = 0; k < pieces.size(); ++k) {
    Piece& piece = pieces[k];
    if (at < piece.begin) {
      std::memmove(original_.get() + at, original_.get() + piece.begin, piece.written);
      std::memmove(lower_.get() + at, lower_.get() + piece.begin, piece.written);
    }
    piece.moved = piece.begin - at;
    piece.firstLine = line;
    at += piece.written;
    line += piece.lines;
    firstCard[k + 1] = firstCard[k] + piece.cards.size();
  }
  if (pieces.size() == 1) {
    for (DeckCard& card : pieces.front().cards) card.line += pieces.front().firstLine;
    pieceCards_ = std::move(pieces.front().cards);
    cards_ = pieceCards_;
    return;
  }
  joinedCards_.reset(static_cast<DeckCard*>(::operator new(firstCard.back() * sizeof(DeckCard))));
  cards_ = {joinedCards_.get(), firstCard.back()};
  RunOnThreads(static_cast<int>(pieces.size()), [&](int k) {
    Piece& piece = pieces[k];
    DeckCard* card = cards_.data() + firstCard[k];
    for (const DeckCard& cut : piece.cards) {
      const std::string_view text(cut.text.data() - piece.moved, cut.text.size());
      std::construct_at(card++, DeckCard{text, this, cut.line + piece.firstLine, cut.isCommand});
    }
    piece.cards = {};
  });
  for (size_t k = 1; k < pieces.size(); ++k) {
    if (pieces[k].continuing == 0) continue;
    std::string_view& text = cards_[firstCard[k] - 1].text;
    text = {text.data(), text.size() + pieces[k].continuing};
  }
}

std::string DescribeCard(const DeckCard& card) {
  constexpr size_t kLongestExcerpt = 200;
  const std::string text = WithoutMarkedText(card.file->Original(card.text));
  const std::string_view excerpt = LeftCharacters(text, kLongestExcerpt);
  const std::string name = FileNameOf(card.file->Path());
  switch (card.file->Origin()) {
    case CardOrigin::kEnciphered: return Format("%s, line %d", name, card.line);
    case CardOrigin::kGenerated: return Format("generated card: %s", excerpt);
    default: return Format("%s, line %d: %s%s", name, card.line, excerpt, excerpt.size() < text.size() ? "..." : "");
  }
}

void FailAt(const DeckCard& card, std::string_view message) {
  constexpr size_t kLongestMessage = 700;
  if (card.file->Origin() == CardOrigin::kEnciphered) message = "Error in an enciphered library";
  throw CardError(Format("%s\n    in %s", LeftCharacters(TrimRight(message), kLongestMessage), DescribeCard(card)));
}

}  // namespace orvane
