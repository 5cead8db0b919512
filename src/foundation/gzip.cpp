/*
 * Packs a file into gzip form and unpacks one in place, in blocks of 64 KiB, so that memory does
 * not grow with the file. Both ways write through a SafeFileWriter and reach Commit() only after
 * the whole stream has gone well. The loops don't check their writes, because the writer remembers
 * a failure and reports it at Commit().
 */
#include "foundation/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <memory>

#include "foundation/files.h"
#include "foundation/format.h"

namespace orvane {
namespace {

constexpr unsigned kBlockSize = 1 << 16;
constexpr int kGzipWindowBits = MAX_WBITS + 16;  // The 16 asks for the gzip header and trailer.

bool Deflate(std::FILE* source, SafeFileWriter& writer) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  std::vector<Bytef> in(kBlockSize);
  std::vector<Bytef> out(kBlockSize);
  int result = Z_OK;
  while (result == Z_OK) {
    // Refilled only when used up, since next_in still points into the block. If nothing is left to
    // read, avail_in stays 0 and each further round asks for Z_FINISH until the stream ends.
    if (stream.avail_in == 0) {
      stream.avail_in = static_cast<uInt>(std::fread(in.data(), 1, in.size(), source));
      stream.next_in = in.data();
    }
    stream.avail_out = kBlockSize;
    stream.next_out = out.data();
    result = deflate(&stream, stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    writer.Write(out.data(), kBlockSize - stream.avail_out);
  }
  deflateEnd(&stream);
  // A failed read looks like the end of the source to the loop, so without ferror a shortened copy
  // would pass as complete.
  return result == Z_STREAM_END && !std::ferror(source);
}

enum class Inflated { kWhole, kDamaged, kTooLarge };

Inflated Inflate(const std::string& path, SafeFileWriter& writer, int64_t largestSize) {
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  // gzread would copy a file without a gzip header unchanged; gzdirect tells such a file apart.
  if (!file || gzdirect(file.get())) return Inflated::kDamaged;
  std::vector<char> block(kBlockSize);
  int64_t total = 0;
  for (int size; (size = gzread(file.get(), block.data(), kBlockSize)) > 0;) {
    total += size;
    // Checked before the write: with a bound of 100000, the first 65536 bytes are written and the
    // block that makes the total 131072 is not.
    if (largestSize > 0 && total > largestSize) return Inflated::kTooLarge;
    writer.Write(block.data(), size);
  }
  int error = Z_OK;
  // gzread can also end with 0 on a file that is cut short, so only the error state tells that
  // from a proper end.
  gzerror(file.get(), &error);
  return error == Z_OK ? Inflated::kWhole : Inflated::kDamaged;
}

}  // namespace

Status CompressFile(const std::string& source, const std::string& destination, LinkAtPath link) {
  const FileHandle file(std::fopen(source.c_str(), "rbe"));
  if (!file) return Status::Failure(Format("Could not open compression input file: \"%s\"", source));
  SafeFileWriter writer(destination, link);
  if (!Deflate(file.get(), writer)) return Status::Failure(Format("Could not compress \"%s\"", source));
  return writer.Commit();
}

Status UncompressFileInPlace(const std::string& path, int64_t largestSize) {
  // The writer fills a file beside `path`, so the packed one can still be read; Inflate has closed
  // it by the time Commit() replaces it.
  SafeFileWriter writer(path);
  const Inflated inflated = Inflate(path, writer, largestSize);
  if (inflated == Inflated::kTooLarge) {
    return Status::Failure(Format("\"%s\" unpacks to more than %d bytes.", path, largestSize));
  }
  if (inflated == Inflated::kWhole && writer.Commit()) return Status::Ok();
  return Status::Failure(Format("Trouble uncompressing file: \"%s\"\n    Disk full?  Permission problem?", path));
}

}  // namespace orvane
