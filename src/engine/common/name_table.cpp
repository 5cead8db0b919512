#include "engine/common/name_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/fresh_memory.h"

namespace orvane {
namespace {

constexpr size_t kFirstSlotCount = 16;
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

// Of a name cut into its stem and the number that its last digits spell, up to kMostNumberDigits of them.
[[gnu::always_inline]] inline uint32_t HashOf(std::string_view stem, uint64_t number) {
  uint64_t mixed = 0xCBF29CE484222325 ^ (number >> kRunBits) * 0x9E3779B97F4A7C15;
  for (const char letter : stem) mixed = (mixed ^ static_cast<unsigned char>(letter)) * 0x100000001B3;
  mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9;
  mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EB;
  mixed ^= mixed >> 31;
  constexpr uint32_t kRunMask = (1u << kRunBits) - 1;
  return (static_cast<uint32_t>(mixed) & ~kRunMask) | (static_cast<uint32_t>(number + (mixed >> 32)) & kRunMask);
}

uint64_t LoadFour(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

uint32_t HashOf(std::string_view name) {
  const size_t size = name.size();
  if (std::endian::native == std::endian::little && size >= 4) {
    // The last eight characters in one word, the last in its highest byte, and a shorter name led by zero bytes: its
    // digits are found and read together, where one at a time took most of a short name's hash.
    uint64_t word;
    if (size >= 8) {
      std::memcpy(&word, name.data() + size - 8, sizeof word);
    } else {
      word = (LoadFour(name.data()) | LoadFour(name.data() + size - 4) << 8 * (size - 4)) << 8 * (8 - size);
    }
    const uint64_t values = word ^ 0x3030303030303030;
    // The top bit of each byte that is no digit: above 9 when its own top bit is cleared, or with that bit set.
    const uint64_t others = (((values & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | values) & 0x8080808080808080;
    if (others != 0 || size == 8) {
      const int digits = others == 0 ? 8 : std::countl_zero(others) / 8;
      uint64_t number = 0;
      if (digits > 0) {
        // Neighbouring digits in pairs, the pairs in fours, the fours in one number.
        uint64_t lanes = values & ~uint64_t{0} << 8 * (8 - digits);
        lanes = (lanes * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FF;
        lanes = (lanes * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFF;
        number = (lanes * (10000 * (uint64_t{1} << 32) + 1)) >> 32;
      }
      return HashOf(name.substr(0, size - digits), number);
    }
  }
  // Short names, and more than eight digits.
  size_t stem = size;
  uint64_t number = 0;
  for (uint64_t place = 1; stem > 0 && size - stem < kMostNumberDigits; place *= 10) {
    const char digit = name[stem - 1];
    if (digit < '0' || digit > '9') break;
    number += place * static_cast<uint64_t>(digit - '0');
    --stem;
  }
  return HashOf(name.substr(0, stem), number);
}

}  // namespace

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

size_t NameTable::SlotOf(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  while (slots_[at].index != kAbsent && (slots_[at].hash != hash || names_[slots_[at].index] != name)) {
    at = (at + kProbeStep) & mask;
  }
  return at;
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

void NameTable::Grow() {
  std::vector<Slot> grown(std::max(kFirstSlotCount, 2 * slots_.size()));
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
