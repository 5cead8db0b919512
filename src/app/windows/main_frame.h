// The main window of the application: the platform's frame with the commands that belong to no document.
#pragma once

#include "app/batch/command_line.h"
#include "app/windows/templates.h"
#include "foundation/ini_file.h"
#include "platform/frame_window.h"

namespace orvane {

class MainFrame : public FrameWindow {
 public:
  // Takes the recent files and the shortcuts from `ini`, and puts them back when it closes.
  MainFrame(WindowKinds kinds, IniFile& ini);
  ~MainFrame() override;

  // Shows the window, with the document of the command line or a new schematic.
  void Start(const CommandLine& commandLine);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void AddApplicationCommands();
  void NewSchematic();
  void EditColorsOfActiveWindow() const;
  void SyncRelease();
  // Runs the field update, and then ends the program so that it starts again as the installation now is.
  void StartWebUpdate();
  void OfferWebUpdate();
  // The times of the last update and of the last declined offer are kept in the settings file as they change.
  void KeepUpdateTime(std::string_view key, std::int64_t time) const;
  std::vector<ShortcutTable*> ShortcutTables() const;

  IniFile& ini_;
  std::function<void(DocumentKind)> editColors_;
  int draftNumber_ = 0;
  bool projectMode_ = false;
  std::string settingsPath_;  // Empty where nothing is written back.
};

}  // namespace orvane
