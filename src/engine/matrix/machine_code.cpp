#include "engine/matrix/machine_code.h"

#define ASMJIT_STATIC
#include <asmjit/x86.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

namespace orvane {
namespace {

namespace x86 = asmjit::x86;
using Operation = OperationList<double>::Operation;
using Product = OperationList<double>::Product;

// Only registers that a System V function may overwrite are used, so the code needs no stack frame.
constexpr x86::Xmm kProduct = x86::xmm0;  // Also the result of the function.
constexpr x86::Xmm kGrowth = x86::xmm1;
constexpr x86::Xmm kOne = x86::xmm15;
constexpr uint32_t kFirstValueRegister = 2;
constexpr size_t kValueRegisters = 13;
constexpr std::array<x86::Gpq, 5> kBaseRegisters = {x86::rax, x86::rcx, x86::rdx, x86::rsi, x86::rdi};

// Emits SSE2 code, which every x86-64 processor runs. The latest results stay in registers: elimination is mostly a
// chain of dependent values, and a trip through memory would double its latency.
class Emitter : private asmjit::ErrorHandler {
 public:
  Emitter() {
    code_.init(asmjit::Environment::host());
    code_.setErrorHandler(this);
    code_.attach(&assembler_);
  }

  // Empty after an error. The code refers to no address of its own, so it runs wherever it is copied to.
  std::span<const uint8_t> Translate(const OperationList<double>& list) {
    assembler_.xorps(kGrowth, kGrowth);
    assembler_.mov(x86::r8, std::bit_cast<uint64_t>(1.0));
    assembler_.movq(kOne, x86::r8);
    const Product* products = list.products.data();
    for (size_t i = 0; i < list.operations.size(); ++i) {
      const Operation& operation = list.operations[i];
      const bool multiplierFollows =
          i + 1 < list.operations.size() && list.operations[i + 1].kind == OperationKind::kMultiplier;
      Emit(operation, {products, products + operation.productCount}, multiplierFollows);
      products += operation.productCount;
    }
    assembler_.movaps(kProduct, kGrowth);
    assembler_.ret();
    if (failed_) return {};
    return {code_.textSection()->data(), code_.textSection()->bufferSize()};
  }

 private:
  void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { failed_ = true; }

  void Emit(const Operation& operation, std::span<const Product> products, bool multiplierFollows) {
    const size_t slot = nextSlot_++ % kValueRegisters;
    const x86::Xmm value = x86::xmm(kFirstValueRegister + slot);
    if (operation.source) {
      Load(value, operation.source);
    } else {
      assembler_.xorps(value, value);
    }
    held_[slot] = nullptr;
    for (const Product& product : products) {
      Load(kProduct, product.left);
      Multiply(kProduct, product.right);
      assembler_.subsd(value, kProduct);
    }
    if (operation.scale) Multiply(value, operation.scale);
    if (operation.kind == OperationKind::kInverse) Invert(value);
    assembler_.movsd(Address(operation.target), value);
    std::ranges::replace(held_, operation.target, nullptr);
    held_[slot] = operation.target;

    // The multipliers of a column show a zero pivot by themselves.
    if (operation.kind == OperationKind::kMultiplier) AddToGrowth(x86::Inst::kIdMulsd, value);
    if (operation.kind == OperationKind::kInverse && !multiplierFollows) AddToGrowth(x86::Inst::kIdSubsd, value);
  }

  void Invert(x86::Xmm value) {
    assembler_.movaps(kProduct, kOne);
    assembler_.divsd(kProduct, value);
    assembler_.movaps(value, kProduct);
  }

  // Adds value * value, or value - value: zero for a finite value, else not a number.
  void AddToGrowth(asmjit::InstId instruction, x86::Xmm value) {
    assembler_.movaps(kProduct, value);
    assembler_.emit(instruction, kProduct, kProduct);
    assembler_.addsd(kGrowth, kProduct);
  }

  void Load(x86::Xmm target, const double* value) {
    const asmjit::Operand source = Locate(value);
    assembler_.emit(source.isReg() ? x86::Inst::kIdMovaps : x86::Inst::kIdMovsd, target, source);
  }

  void Multiply(x86::Xmm target, const double* value) { assembler_.emit(x86::Inst::kIdMulsd, target, Locate(value)); }

  asmjit::Operand Locate(const double* value) {
    const auto slot = std::ranges::find(held_, value);
    if (slot == held_.end()) return Address(value);
    return x86::xmm(kFirstValueRegister + static_cast<uint32_t>(slot - held_.begin()));
  }

  // The values lie in a few regions of memory, each within a 32-bit displacement of one base register.
  x86::Mem Address(const double* value) {
    const auto address = reinterpret_cast<intptr_t>(value);
    for (size_t i = 0; i < std::min(basesLoaded_, bases_.size()); ++i) {
      const intptr_t displacement = address - bases_[i];
      if (std::in_range<int32_t>(displacement)) return x86::ptr(kBaseRegisters[i], static_cast<int32_t>(displacement));
    }
    const size_t i = basesLoaded_++ % bases_.size();
    bases_[i] = address;
    assembler_.mov(kBaseRegisters[i], address);
    return x86::ptr(kBaseRegisters[i]);
  }

  asmjit::CodeHolder code_;
  x86::Assembler assembler_;
  bool failed_ = false;
  std::array<const double*, kValueRegisters> held_{};  // Whose value each register holds.
  size_t nextSlot_ = 0;
  std::array<intptr_t, kBaseRegisters.size()> bases_{};
  size_t basesLoaded_ = 0;
};

}  // namespace

std::unique_ptr<MachineCode> MachineCode::Generate(const OperationList<double>& list) {
  Emitter emitter;
  const std::span<const uint8_t> bytes = emitter.Translate(list);
  if (bytes.empty()) return nullptr;

  // The pages are first writable and then executable, never both.
  void* pages = mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  std::unique_ptr<MachineCode> code(new MachineCode(pages, bytes.size()));
  std::memcpy(pages, bytes.data(), bytes.size());
  if (mprotect(pages, bytes.size(), PROT_READ | PROT_EXEC) != 0) return nullptr;
  return code;
}

MachineCode::~MachineCode() { munmap(pages_, bytes_); }

}  // namespace orvane
