// The pages for windows, the files of runs and the network. The network is that of library downloads.

#include <algorithm>

#include "app/windows/control_panel/pages.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr int kRamChoices = 9;  // In tenths of the memory.
// Shown as "50%", the entry with index 4.
constexpr double kResetRamShare = 0.5;

// The index in the list is stored as the number of the AskChoice, so the three words must keep the
// order of its enumerators.
void AddAskChoice(SettingsPage& page, const char* label, AskChoice Settings::*setting) {
  page.form.Choice(label, {"No", "Ask", "Yes"}, page.Edit(setting));
}

void AddRamChoice(SettingsPage& page) {
  std::vector<std::string> shares;
  for (int tenths = 1; tenths <= kRamChoices; ++tenths) shares.push_back(Format("%d%%", tenths * 10));
  // Index 0 stands for 10% and index 8 for 90%. A stored 0.5 gives 5 - 1 = 4, and 0.37 gives 2.7,
  // rounded to 3, which shows 40%. The clamp keeps shares outside the list on its ends: 0 gives -1
  // and then 0, and 1.0 gives 9 and then 8.
  const auto toIndex = [](double share) { return std::clamp(RoundToInt(share * 10 - 1), 0, kRamChoices - 1); };
  page.form.Choice("RAM for Fast Access Conversion[*]:", shares,
                   page.Edit(&Settings::fastAccessRam, toIndex, [](int index) { return (index + 1) / 10.0; }));
}

// The system's own folder is not stored, so that it is followed when it changes.
std::string TempFolderSetting(const std::string& folder) {
  if (folder.empty() || IsSameFile(folder, SystemTempFolder())) return {};
  // This runs when the page is applied and not while the user types, so no folders are made for
  // half-written paths. The absolute path keeps the setting independent of the working folder.
  if (MakeFolders(folder)) return AbsolutePath(folder);
  MsgBoxF("Trouble making directory for temporay files: \"%s\"\n   Falling back to default directory...", folder);
  return {};
}

}  // namespace

void BuildOperationPage(SettingsPage& page) {
  Form& form = page.form;
  form.Choice("Default Window Tile Pattern[*]:", {"Horz", "Vert"},
              page.Edit(
                  &Settings::tileHorizontally, [](bool horizontal) { return horizontal ? 0 : 1; },
                  [](int index) { return index == 0; }));
  form.Check("Marching Waveforms", page.Edit(&Settings::marchingWaveforms));
  form.Check("Generate Expanded Listing[*]", page.Edit(&Settings::generateExpandedListing));
  AddAskChoice(page, "Save all open files on start of simulation[*]:", &Settings::autoSaveOnSim);
  AddAskChoice(page, "Automatically delete .raw files[*]:", &Settings::autoDeleteRawFiles);
  AddAskChoice(page, "Automatically delete .net files[*]:", &Settings::autoDeleteNetFiles);
  AddAskChoice(page, "Automatically delete .log files[*]:", &Settings::autoDeleteLogFiles);
  AddAskChoice(page, "Automatically delete .fft files[*]:", &Settings::autoDeleteFftFiles);
  AddRamChoice(page);
  // An empty setting means the system's folder, whose path is shown in its place.
  // TempFolderSetting turns that same path back into an empty setting, so applying an untouched
  // page does not pin the folder.
  const auto shownFolder = [](const std::string& folder) { return folder.empty() ? SystemTempFolder() : folder; };
  form.Text("Directory for Temporary Files[*]",
            page.Edit(&Settings::tempFileDirectory, shownFolder, TempFolderSetting));
  // Only the memory share departs from the built-in values here. Reset passes it through toIndex,
  // which selects index 4.
  page.onReset = [](Settings& values) { values.fastAccessRam = kResetRamShare; };
}

void BuildInternetPage(SettingsPage& page) {
  Form& form = page.form;
  form.Check("Don't cache files", page.Edit(&Settings::dontCacheFiles));
  form.Check("Don't verify checksums", page.Edit(&Settings::dontVerifyChecksums));
  std::string* site = page.Edit(&Settings::updateSiteUrl);
  // The list offers the site stored when the page was built and nothing else. Without a stored
  // site it is empty, and an address has to be typed.
  form.EditableChoice("Brennick Site[*]:", site->empty() ? std::vector<std::string>{} : std::vector<std::string>{*site},
                      site)
      .Width(40)
      .ToolTip("The update server of Sync Release, such as https://updates.example.com. Empty: none is asked.");
  form.Text("Release Key[*]:", page.Edit(&Settings::updatePublicKey))
      .Width(40)
      .ToolTip("The public key that the server's list of files must be signed with");
  form.Check("Allow updates over plain http[*]", page.Edit(&Settings::allowPlainHttpUpdates));
  int* connection = page.Edit(&Settings::internetConnectionType);
  form.Choice("Connection Type:", {"Default (Recommended)", "Direct Connection", "Proxy Server"}, connection);

  Form& proxy = form.Group("Proxy Server Configuration (Usually Found Automatically)");
  // Compares the list's index with the enum's number, so the entries above must keep the order of
  // InternetConnectionType. The test reads the control's value, so the group follows the choice
  // before anything is stored.
  proxy.Box().EnabledIf([connection] { return *connection == static_cast<int>(InternetConnectionType::kProxy); });
  proxy.Text("Server:", page.Edit(&Settings::proxyServer));
  proxy.Text("User Name:", page.Edit(&Settings::proxyUserName));
  proxy.Text("Password:", page.Edit(&Settings::proxyPassword)).Password();
}

}  // namespace orvane
