// The Help menu's windows.
#pragma once

#include <string>

#include "foundation/ini_file.h"

class QWidget;

namespace orvane {

// The program has none of these built in; whoever distributes it may put them into the settings file.
struct MakerAddresses {
  std::string supportMail;
  std::string mailingList;
  std::string webSite;
};

MakerAddresses ReadMakerAddresses(const IniFile& ini);

// Opens the manual, or brings its window to the front.
void ShowHelpTopics(QWidget& mainWindow);
// Before an update, which may replace the manual.
void CloseHelpWindow(QWidget& mainWindow);
void ShowAboutBox(const MakerAddresses& addresses);

}  // namespace orvane
