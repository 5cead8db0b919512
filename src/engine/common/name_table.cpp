#include "engine/common/name_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/fresh_memory.h"

namespace orvane {
namespace {

constexpr size_t kFirstBlockSize = 256;
constexpr size_t kMaxBlockDoublings = 10;

// Names that differ only in a trailing number, as those of a generated netlist do, come in runs of 64 to neighbouring
// slots, eight cache lines that the processor fetches ahead as they fill: the table then takes about one cache miss for
// 64 names, and not one for each. Where in its run's slots a number starts depends on the rest of the name, so that
// names without a number spread over all slots.
constexpr uint32_t kRunBits = 6;
constexpr size_t kMostNumberDigits = 18;
// A taken slot sends a name on by a run and one. A run that meets another in its first slots then moves on to the
// slots after it as a whole, where stepping by one would walk each of its names past the rest of the other run. The
// step is odd, so it reaches every slot of the table.
constexpr size_t kProbeStep = (size_t{1} << kRunBits) + 1;

template <class Word>
Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The stem's text is taken eight bytes at a time; its last word, and a stem of four to eight bytes, in two loads that
// may overlap, which the stem's length then tells apart.
uint64_t HashOfStem(std::string_view stem, uint64_t seed) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  uint64_t mixed = seed ^ stem.size() * kMultiplier;
  const char* text = stem.data();
  size_t left = stem.size();
  for (; left > 8; left -= 8, text += 8) {
    mixed = (mixed ^ LoadWord<uint64_t>(text)) * kMultiplier;
    mixed ^= mixed >> 29;
  }
  uint64_t last = 0;
  if (left >= 4) {
    last = LoadWord<uint32_t>(text) | uint64_t{LoadWord<uint32_t>(text + left - 4)} << 32;
  } else if (left > 0) {
    const auto byte = [&](size_t at) { return uint64_t{static_cast<unsigned char>(text[at])}; };
    last = byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16;
  }
  return (mixed ^ last) * kMultiplier;
}

// The last eight characters of a name, or all of a shorter one, in the high bytes of a word, the last the highest.
uint64_t LastEight(std::string_view name) {
  const size_t size = name.size();
  if (size >= 8) return LoadWord<uint64_t>(name.data() + size - 8);
  if (size >= 4) {
    const uint64_t low = LoadWord<uint32_t>(name.data());
    const uint64_t high = LoadWord<uint32_t>(name.data() + size - 4);
    return high << 32 | low << (8 * (8 - size));
  }
  uint64_t word = 0;
  for (const char c : name) word = word >> 8 | uint64_t{static_cast<unsigned char>(c)} << 56;
  return word;
}

struct NumberedName {
  std::string_view stem;
  uint64_t number;
};

// A name's trailing number of two to eight digits is read in one word: each byte less '0', those that are no digit
// found at once, and the digits summed in pairs, fours and eights.
NumberedName SplitNumber(std::string_view name) {
  // A number of one digit, or none, is told at once.
  const auto digitAt = [&](size_t fromEnd) {
    const char c = name[name.size() - fromEnd];
    return c >= '0' && c <= '9';
  };
  if (name.empty() || !digitAt(1)) return {name, 0};
  if (name.size() == 1 || !digitAt(2)) return {name.substr(0, name.size() - 1), uint64_t(name.back() - '0')};
  constexpr uint64_t kBytes = 0x0101010101010101;
  const uint64_t values = LastEight(name) ^ '0' * kBytes;
  const uint64_t nonDigits = (((values & 0x7F * kBytes) + (0x80 - 10) * kBytes) | values) & 0x80 * kBytes;
  const int digits = std::countl_zero(nonDigits) / 8;
  if (digits == 0) return {name, 0};
  if (digits == 8) {
    const size_t leastStem = name.size() > kMostNumberDigits ? name.size() - kMostNumberDigits : 0;
    size_t stem = name.size();
    while (stem > leastStem && name[stem - 1] >= '0' && name[stem - 1] <= '9') --stem;
    uint64_t number = 0;
    for (const char digit : name.substr(stem)) number = 10 * number + static_cast<uint64_t>(digit - '0');
    return {name.substr(0, stem), number};
  }
  uint64_t number = values & ~uint64_t{0} << (8 * (8 - digits));  // leading zeros in place of the stem
  number = number * 10 + (number >> 8);
  const uint64_t pairs = number & 0x000000FF000000FF;
  const uint64_t nextPairs = number >> 16 & 0x000000FF000000FF;
  number = (pairs * (100 + (uint64_t{1000000} << 32)) + nextPairs * (1 + (uint64_t{10000} << 32))) >> 32;
  return {name.substr(0, name.size() - digits), number};
}

uint32_t HashOf(std::string_view name) {
  const auto [stem, number] = SplitNumber(name);
  uint64_t mixed = HashOfStem(stem, 0xCBF29CE484222325 ^ (number >> kRunBits) * 0x9E3779B97F4A7C15);
  mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9;
  mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EB;
  mixed ^= mixed >> 31;
  constexpr uint32_t kRunMask = (1u << kRunBits) - 1;
  return (static_cast<uint32_t>(mixed) & ~kRunMask) | (static_cast<uint32_t>(number + (mixed >> 32)) & kRunMask);
}

// A short name is compared in two loads of each, which may overlap, instead of a call.
bool SameText(std::string_view a, std::string_view b) {
  const size_t size = a.size();
  if (size != b.size()) return false;
  if (size >= 8 && size <= 16) {
    return LoadWord<uint64_t>(a.data()) == LoadWord<uint64_t>(b.data()) &&
           LoadWord<uint64_t>(a.data() + size - 8) == LoadWord<uint64_t>(b.data() + size - 8);
  }
  if (size >= 4 && size < 8) {
    return LoadWord<uint32_t>(a.data()) == LoadWord<uint32_t>(b.data()) &&
           LoadWord<uint32_t>(a.data() + size - 4) == LoadWord<uint32_t>(b.data() + size - 4);
  }
  return a == b;
}

}  // namespace

// Every name that the table is asked for passes here.
[[gnu::always_inline]] inline size_t NameTable::SlotOf(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  while (slots_[at].index != kAbsent && (slots_[at].hash != hash || !SameText(names_[slots_[at].index], name))) {
    at = (at + kProbeStep) & mask;
  }
  return at;
}

NameTable::Entry NameTable::Intern(std::string_view name) {
  if (2 * names_.size() >= slots_.size()) Grow();
  const uint32_t hash = HashOf(name);
  Slot& slot = slots_[SlotOf(name, hash)];
  if (slot.index != kAbsent) return {slot.index, false};
  slot = {hash, size()};
  MakeRoomForOne(names_);
  names_.push_back(Store(name));
  return {slot.index, true};
}

int NameTable::Find(std::string_view name) const {
  return slots_.empty() ? kAbsent : slots_[SlotOf(name, HashOf(name))].index;
}

std::string_view NameTable::Store(std::string_view name) {
  const size_t bytes = name.size() + 1;
  if (bytes > room_) {
    room_ = std::max(bytes, kFirstBlockSize << std::min(blocks_.size(), kMaxBlockDoublings));
    free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(room_)).get();
    FaultInElsewhere(free_, room_);
  }
  const std::string_view stored(free_, name.copy(free_, name.size()));
  free_[name.size()] = '\0';
  free_ += bytes;
  room_ -= bytes;
  return stored;
}

void NameTable::Reserve(size_t count) {
  // Intern grows the table when it is half full.
  size_t slotCount = std::max(kFirstSlotCount, slots_.size());
  while (slotCount <= 2 * count) slotCount *= 2;
  if (slotCount > slots_.size()) Rehash(slotCount);
  if (count > names_.capacity()) {
    names_.reserve(count);
    FaultInSpareRoom(names_);
  }
}

void NameTable::Rehash(size_t slotCount) {
  std::vector<Slot> grown(slotCount);
  const size_t mask = grown.size() - 1;
  for (const Slot& slot : slots_) {
    if (slot.index == kAbsent) continue;
    size_t at = slot.hash & mask;
    while (grown[at].index != kAbsent) at = (at + kProbeStep) & mask;
    grown[at] = slot;
  }
  slots_ = std::move(grown);
}

}  // namespace orvane
