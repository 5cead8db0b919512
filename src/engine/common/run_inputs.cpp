/*
 * Keeps one path per file identity; a lookup identifies the file at the given path anew and
 * compares identities, not spellings.
 */
#include "engine/common/run_inputs.h"

#include "engine/common/fatal_error.h"
#include "foundation/paths.h"

namespace orvane {

void RunInputs::Note(const std::string& path) {
  // A file noted again under another spelling keeps its first path, since emplace leaves an
  // existing entry alone; one without an identity is skipped.
  if (const std::optional<FileIdentity> identity = IdentifyFile(path)) files_.emplace(*identity, path);
}

std::optional<std::string> RunInputs::PathRead(const std::string& path) const {
  const std::optional<FileIdentity> identity = path.empty() ? std::nullopt : IdentifyFile(path);
  const auto found = identity ? files_.find(*identity) : files_.end();
  return found == files_.end() ? std::nullopt : std::optional(found->second);
}

void RunInputs::CheckOutput(const std::string& outputPath) const {
  const std::optional<std::string> input = PathRead(outputPath);
  if (input) FatalError("%s", OverwritesInputMessage(outputPath, *input));
}

std::vector<std::string> RunInputs::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [identity, path] : files_) paths.push_back(path);
  return paths;
}

}  // namespace orvane
