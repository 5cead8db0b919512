/*
 * Collects bytes in memory and writes them at explicit file positions. The file proper holds
 * flushed_ bytes, and used_ more wait in the buffer to follow them. Patching, cutting and reading
 * flush first, so that positions refer to a complete file. Close writes the rest and, for a
 * replacement, commits it.
 */
#include "engine/output/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/common/fatal_error.h"
#include "foundation/files.h"

namespace orvane {
namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr mode_t kReadAndWriteForAll = 0666;

[[noreturn]] void WriteFailed(size_t size) {
  FatalError("Trouble writing %lu more bytes to the disk...\n   Full?  Permission problem?", size);
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path) {
  const int descriptor = CreateEmptyFile(path, kReadAndWriteForAll);
  return std::unique_ptr<OutputFile>(descriptor < 0 ? nullptr : new OutputFile(descriptor));
}

std::unique_ptr<OutputFile> OutputFile::CreateReplacing(const std::string& path) {
  auto writer = std::make_unique<SafeFileWriter>(path);
  return std::unique_ptr<OutputFile>(writer->Good() ? new OutputFile(std::move(writer)) : nullptr);
}

OutputFile::~OutputFile() {
  // Does not flush: bytes still in the buffer are dropped. The descriptor of a replacement belongs
  // to its SafeFileWriter.
  if (descriptor_ >= 0 && !replacing_) close(descriptor_);
}

void OutputFile::Append(std::string_view bytes) {
  if (bytes.size() < kBufferSize) {
    if (!bytes.empty()) std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
    return;
  }
  // Too large to be worth a copy in the buffer.
  Flush();
  WriteChecked(flushed_, bytes.data(), bytes.size());
  flushed_ += static_cast<std::int64_t>(bytes.size());
}

void OutputFile::Overwrite(std::int64_t position, std::string_view bytes) {
  Flush();
  WriteChecked(position, bytes.data(), bytes.size());
}

void OutputFile::Truncate(std::int64_t size) {
  Flush();
  if (ftruncate(descriptor_, size) != 0) WriteFailed(0);
  flushed_ = size;
}

bool OutputFile::Read(std::int64_t position, std::span<std::byte> out) {
  Flush();
  for (size_t done = 0; done < out.size();) {
    const ssize_t got = pread(descriptor_, out.data() + done, out.size() - done, position + done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the file ends before the span is filled.
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

void OutputFile::Flush() {
  WriteChecked(flushed_, buffer_.data(), used_);
  // Must precede the reset of used_, which Size() adds in: 1000 flushed and 24 buffered give 1024.
  flushed_ = Size();
  used_ = 0;
}

void OutputFile::Close() {
  Flush();
  if (replacing_) {
    descriptor_ = -1;
    if (const Status replaced = replacing_->Commit(); !replaced) FatalError("%s", replaced.Message());
    return;
  }
  // A network drive may report a lost write only now.
  if (close(std::exchange(descriptor_, -1)) != 0) WriteFailed(flushed_);
}

// After the flush the buffer is empty, so it need only hold the new piece. Resizing may move it,
// which ends the use of pointers from earlier Extend calls.
void OutputFile::MakeRoom(size_t size) {
  Flush();
  buffer_.resize(std::max({buffer_.size(), size, kBufferSize}));
}

void OutputFile::WriteChecked(std::int64_t position, const void* data, size_t size) {
  // pwrite may take only part of the data, so the loop goes on from where it stopped.
  for (size_t done = 0; done < size;) {
    const ssize_t written = pwrite(descriptor_, static_cast<const char*>(data) + done, size - done, position + done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) WriteFailed(size - done);
    done += written;
  }
}

}  // namespace orvane
