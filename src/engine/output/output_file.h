// A buffered file that a run appends to and patches. A write that fails ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files.h"

namespace orvane {

class OutputFile {
 public:
  // Null when the file cannot be created.
  static std::unique_ptr<OutputFile> Create(const std::string& path);
  // Written beside `path`, which it replaces in Close(): until then, or if the process dies, the old file stays whole.
  static std::unique_ptr<OutputFile> CreateReplacing(const std::string& path);
  ~OutputFile();

  std::int64_t Size() const { return flushed_ + static_cast<std::int64_t>(used_); }

  // Room for `size` more bytes at the end, to be filled before the next call.
  std::byte* Extend(size_t size) {
    if (used_ + size > buffer_.size()) MakeRoom(size);
    used_ += size;
    return buffer_.data() + used_ - size;
  }
  void Append(std::string_view bytes);
  void Overwrite(std::int64_t position, std::string_view bytes);
  void Truncate(std::int64_t size);
  // What the file holds from `position` on, up to `out.size()` bytes. False when the file can't give them all.
  bool Read(std::int64_t position, std::span<std::byte> out);
  void Flush();
  void Close();

 private:
  explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
  explicit OutputFile(std::unique_ptr<SafeFileWriter> replacing)
      : descriptor_(replacing->Descriptor()), replacing_(std::move(replacing)) {}
  void MakeRoom(size_t size);
  void WriteChecked(std::int64_t position, const void* data, size_t size);

  int descriptor_;
  std::unique_ptr<SafeFileWriter> replacing_;  // Owns the descriptor, when there is one.
  std::int64_t flushed_ = 0;
  std::vector<std::byte> buffer_;
  size_t used_ = 0;
};

}  // namespace orvane
