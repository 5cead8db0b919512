// An operation list translated into straight-line x86-64 code.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/matrix/operation_list.h"

namespace orvane {

class MachineCode {
 public:
  // Whether the processor has the instructions that the code uses.
  static bool IsSupported();
  // Null when the processor or the system does not allow generated code.
  static std::unique_ptr<MachineCode> Generate(const OperationList<double>& list);

  ~MachineCode();
  MachineCode(const MachineCode&) = delete;
  MachineCode& operator=(const MachineCode&) = delete;

  // Does what the list's Run does.
  void Run(double* vector = nullptr) const { reinterpret_cast<void (*)(double*)>(pages_)(vector); }

 private:
  MachineCode(void* pages, size_t bytes) : pages_(pages), bytes_(bytes) {}

  void* pages_;
  size_t bytes_;
};

}  // namespace orvane
