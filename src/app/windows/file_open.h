// The Open command, which also offers to create a file that does not exist.
#pragma once

#include <string>
#include <vector>

namespace orvane {

class DocumentArea;

void OnFileOpen(DocumentArea& area);
// Files that the user has chosen or dropped. False when the user wants to choose again.
bool OpenFiles(DocumentArea& area, const std::vector<std::string>& paths);

}  // namespace orvane
