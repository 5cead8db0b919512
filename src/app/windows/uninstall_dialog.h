// The command-line mode "uninstall": two questions, and then the installation goes while a dialog shows each file.
#pragma once

#include <string>

namespace orvane {

// Gives the exit code: 0 when the installation is gone or another copy of the program runs, -1 when the user
// declined or canceled, 1 when the folder is no installation that may be deleted.
int RunUninstall(const std::string& folder, const std::string& executable);
// The same, once it is known that no other copy runs.
int UninstallWithDialog(const std::string& folder, const std::string& executable);

}  // namespace orvane
