// An operation list translated into straight-line x86-64 code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/matrix/operation_list.h"

namespace orvane {

class MachineCode {
 public:
  // Whether the processor has the instructions that the code uses.
  static bool IsSupported();
  // Null when the processor or the system does not allow generated code.
  static std::unique_ptr<MachineCode> Generate(const OperationList<double>& list);

  // Generate in two halves, for many routines made on several threads at once. The code of a list, which runs
  // wherever it is copied to; empty where the processor lacks the instructions or the translation fails. Any thread may
  // translate.
  static std::vector<uint8_t> Translate(const OperationList<double>& list);
  // The code of lists that run one after another, each but the last falling through into the next: empty if any is.
  static std::vector<uint8_t> Join(std::span<const std::vector<uint8_t>> codes);
  // The routines of the codes, null for an empty one or for all when the system refuses. They share one mapping, made
  // executable by one call: each such change of a mapping costs every processor that runs the process's threads.
  static std::vector<std::unique_ptr<MachineCode>> Map(std::span<const std::vector<uint8_t>> codes);

  MachineCode(const MachineCode&) = delete;
  MachineCode& operator=(const MachineCode&) = delete;

  // Does what the list's Run does.
  void Run(double* vector = nullptr) const { entry_(vector); }

 private:
  class Pages;
  MachineCode(std::shared_ptr<const Pages> pages, void* entry)
      : pages_(std::move(pages)), entry_(reinterpret_cast<void (*)(double*)>(entry)) {}

  std::shared_ptr<const Pages> pages_;
  void (*entry_)(double*);
};

}  // namespace orvane
