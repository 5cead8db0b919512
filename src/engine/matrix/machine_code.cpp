#include "engine/matrix/machine_code.h"

#define ASMJIT_STATIC
#include <asmjit/x86.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <utility>

namespace orvane {
namespace {

namespace x86 = asmjit::x86;
using Operation = OperationList<double>::Operation;
using Product = OperationList<double>::Product;

// Only registers that a System V function may overwrite are used, so the code needs no stack frame.
constexpr x86::Xmm kGrowth = x86::xmm0;
constexpr x86::Xmm kOne = x86::xmm1;
constexpr uint32_t kFirstValueRegister = 2;
constexpr size_t kValueRegisters = 14;
constexpr std::array<x86::Gpq, 8> kBaseRegisters = {x86::rax, x86::rcx, x86::rdx, x86::rsi,
                                                    x86::r8,  x86::r9,  x86::r10, x86::r11};
// The caller's vector, the code's one argument.
constexpr x86::Gpq kVector = x86::rdi;

// Addresses values through base registers that follow the runs of accesses, so that most displacements take one byte.
class Addressing {
 public:
  explicit Addressing(x86::Assembler& assembler) : assembler_(assembler) {}

  x86::Mem Of(const double* value) {
    const auto address = reinterpret_cast<intptr_t>(value);
    if (const auto near = Reach<int8_t>(address)) {
      lastUse_[*near] = ++clock_;
      return Through(*near, address);
    }
    const auto far = Reach<int32_t>(address);
    if (far && !StartsRun(address)) return Through(*far, address);

    const size_t oldest = std::ranges::min_element(lastUse_) - lastUse_.begin();
    if (far) {
      assembler_.lea(kBaseRegisters[oldest], Through(*far, address));
    } else {
      assembler_.mov(kBaseRegisters[oldest], address);
    }
    bases_[oldest] = address;
    lastUse_[oldest] = ++clock_;
    return Through(oldest, address);
  }

 private:
  template <class Displacement>
  std::optional<size_t> Reach(intptr_t address) const {
    for (size_t i = 0; i < bases_.size(); ++i) {
      if (lastUse_[i] != 0 && std::in_range<Displacement>(address - bases_[i])) return i;
    }
    return std::nullopt;
  }

  x86::Mem Through(size_t base, intptr_t address) const {
    return x86::ptr(kBaseRegisters[base], static_cast<int32_t>(address - bases_[base]));
  }

  // Moving a register pays only when more accesses follow nearby, which a second miss in one place suggests.
  bool StartsRun(intptr_t address) {
    if (std::ranges::any_of(misses_, [&](intptr_t miss) { return std::in_range<int8_t>(address - miss); })) return true;
    misses_[missCount_++ % misses_.size()] = address;
    return false;
  }

  x86::Assembler& assembler_;
  std::array<intptr_t, kBaseRegisters.size()> bases_{};
  std::array<size_t, kBaseRegisters.size()> lastUse_{};  // 0: never loaded.
  size_t clock_ = 0;
  std::array<intptr_t, 4> misses_{};
  size_t missCount_ = 0;
};

// The code is read once from start to end, so its size limits its speed: hence fused multiply-adds, which the loops
// and the list then use too, and short addresses. Recent values stay in registers, as a trip through memory would
// double the latency of a chain of them.
class Emitter : private asmjit::ErrorHandler {
 public:
  Emitter() {
    code_.init(asmjit::Environment::host());
    code_.setErrorHandler(this);
    code_.attach(&assembler_);
  }

  // Empty after an error. The code refers to no address of its own, so it runs wherever it is copied to.
  std::span<const uint8_t> Translate(const OperationList<double>& list) {
    assembler_.mov(x86::rax, std::bit_cast<uint64_t>(1.0));
    assembler_.vmovq(kOne, x86::rax);
    for (const OperationList<double>::Move& move : list.takeIn) {
      assembler_.vmovsd(kGrowth, InVector(move.place));
      assembler_.vmovsd(addressing_.Of(move.value), kGrowth);
    }
    assembler_.vxorps(kGrowth, kGrowth, kGrowth);
    const Product* products = list.products.data();
    for (size_t i = 0; i < list.operations.size(); ++i) {
      const Operation& operation = list.operations[i];
      const bool multiplierFollows =
          i + 1 < list.operations.size() && list.operations[i + 1].kind == OperationKind::kMultiplier;
      Emit(operation, {products, products + operation.productCount}, multiplierFollows);
      products += operation.productCount;
    }
    // The solution is final now, so the registers may be overwritten.
    for (const OperationList<double>::Move& move : list.giveBack) {
      const size_t slot = SlotOf(move.value);
      x86::Xmm value = kGrowth;
      if (slot == kValueRegisters) {
        assembler_.vmovsd(kGrowth, addressing_.Of(move.value));
      } else {
        value = Register(slot);
      }
      assembler_.vmovsd(InVector(move.place), value);
    }
    assembler_.ret();
    if (failed_) return {};
    return {code_.textSection()->data(), code_.textSection()->bufferSize()};
  }

 private:
  void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { failed_ = true; }

  static x86::Mem InVector(int place) { return x86::ptr(kVector, static_cast<int32_t>(place * sizeof(double))); }

  void Emit(const Operation& operation, std::span<const Product> products, bool multiplierFollows) {
    if (operation.kind == OperationKind::kGrowth) {
      assembler_.vmovsd(addressing_.Of(operation.target), kGrowth);
      assembler_.vxorps(kGrowth, kGrowth, kGrowth);
      return;
    }
    const bool inPlace = operation.source == operation.target;
    const size_t slot = inPlace ? Fetch(operation.source) : LoadCopy(operation.source);
    const x86::Xmm value = Register(slot);
    held_[slot] = nullptr;
    lastUse_[slot] = kBusy;
    for (const Product& product : products) {
      // The right factor is the one that other products share.
      const x86::Xmm right = Register(Fetch(product.right));
      assembler_.emit(x86::Inst::kIdVfnmadd231sd, value, right, Locate(product.left));
    }
    if (operation.scale) assembler_.emit(x86::Inst::kIdVmulsd, value, value, Locate(operation.scale));
    if (operation.kind == OperationKind::kInverse) assembler_.vdivsd(value, kOne, value);
    assembler_.vmovsd(addressing_.Of(operation.target), value);

    if (operation.kind == OperationKind::kMultiplier) assembler_.vfmadd231sd(kGrowth, value, value);
    // The multipliers of a column show a zero pivot by themselves.
    if (operation.kind == OperationKind::kInverse && !multiplierFollows) SpoilGrowthUnlessFinite(value);
    held_[slot] = operation.target;
    lastUse_[slot] = ++clock_;
  }

  void SpoilGrowthUnlessFinite(x86::Xmm value) {
    const x86::Xmm zero = Register(LoadCopy(nullptr));
    assembler_.vfmadd231sd(kGrowth, value, zero);
  }

  static x86::Xmm Register(size_t slot) { return x86::xmm(kFirstValueRegister + static_cast<uint32_t>(slot)); }

  size_t SlotOf(const double* value) const { return std::ranges::find(held_, value) - held_.begin(); }

  // Reads a value from memory, or zero for null, into the register that has been idle for longest.
  size_t LoadCopy(const double* value) {
    const size_t slot = std::ranges::min_element(lastUse_) - lastUse_.begin();
    if (value) {
      assembler_.vmovsd(Register(slot), addressing_.Of(value));
    } else {
      assembler_.vxorps(Register(slot), kOne, kOne);
    }
    held_[slot] = nullptr;
    return slot;
  }

  size_t Fetch(const double* value) {
    size_t slot = SlotOf(value);
    if (slot == kValueRegisters) slot = LoadCopy(value);
    held_[slot] = value;
    lastUse_[slot] = ++clock_;
    return slot;
  }

  asmjit::Operand Locate(const double* value) {
    const size_t slot = SlotOf(value);
    if (slot == kValueRegisters) return addressing_.Of(value);
    return Register(slot);
  }

  static constexpr size_t kBusy = std::numeric_limits<size_t>::max();

  asmjit::CodeHolder code_;
  x86::Assembler assembler_;
  Addressing addressing_{assembler_};
  bool failed_ = false;
  std::array<const double*, kValueRegisters> held_{};  // Whose value each register holds.
  std::array<size_t, kValueRegisters> lastUse_{};
  size_t clock_ = 0;
};

}  // namespace

bool MachineCode::IsSupported() { return FusesMultiplyAdd(); }

// The mapping that the routines of one Map share.
class MachineCode::Pages {
 public:
  Pages(void* start, size_t bytes) : start_(start), bytes_(bytes) {}
  ~Pages() { munmap(start_, bytes_); }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

 private:
  void* start_;
  size_t bytes_;
};

std::unique_ptr<MachineCode> MachineCode::Generate(const OperationList<double>& list) {
  const std::vector<uint8_t> code = Translate(list);
  return std::move(Map({&code, 1}).front());
}

std::vector<uint8_t> MachineCode::Translate(const OperationList<double>& list) {
  if (!IsSupported()) return {};
  Emitter emitter;
  const std::span<const uint8_t> bytes = emitter.Translate(list);
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> MachineCode::Join(std::span<const std::vector<uint8_t>> codes) {
  // Each code sets up all that it uses, its registers of values and addresses and the growth, and leaves the
  // caller's vector where it found it, so the next may follow its last instruction but the return.
  constexpr uint8_t kReturn = 0xC3;
  size_t size = 0;
  for (const std::vector<uint8_t>& code : codes) {
    if (code.empty() || code.back() != kReturn) return {};
    size += code.size() - 1;
  }
  std::vector<uint8_t> joined;
  joined.reserve(size + 1);
  for (const std::vector<uint8_t>& code : codes) joined.insert(joined.end(), code.begin(), code.end() - 1);
  joined.push_back(kReturn);
  return joined;
}

std::vector<std::unique_ptr<MachineCode>> MachineCode::Map(std::span<const std::vector<uint8_t>> codes) {
  // Each routine begins on a line of its own.
  constexpr size_t kAlignment = 64;
  std::vector<std::unique_ptr<MachineCode>> routines(codes.size());
  std::vector<size_t> starts;
  size_t size = 0;
  for (const std::vector<uint8_t>& code : codes) {
    starts.push_back(size);
    size += (code.size() + kAlignment - 1) / kAlignment * kAlignment;
  }
  if (size == 0) return routines;
  // The pages are first writable and then executable, never both.
  void* start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return routines;
  const auto pages = std::make_shared<const Pages>(start, size);
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!codes[i].empty()) std::memcpy(static_cast<uint8_t*>(start) + starts[i], codes[i].data(), codes[i].size());
  }
  if (mprotect(start, size, PROT_READ | PROT_EXEC) != 0) return routines;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!codes[i].empty()) routines[i].reset(new MachineCode(pages, static_cast<uint8_t*>(start) + starts[i]));
  }
  return routines;
}

}  // namespace orvane
