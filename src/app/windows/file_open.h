// The Open command, which also offers to create a file that does not exist.
#pragma once

#include <string>
#include <vector>

namespace orvane {

class DocumentArea;
class Workspace;

void OnFileOpen(DocumentArea& area);
// Files that the user has chosen or dropped. False when the user wants to choose again.
bool OpenFiles(DocumentArea& area, const std::vector<std::string>& paths);
// In the design environment's modes, an ".ini" file is a project's: its libraries, global nets, constants and
// attribute names replace the imported ones, and it opens as a text. False for any other file, which is left alone.
bool OpenProjectFile(Workspace& workspace, const std::string& path);

}  // namespace orvane
