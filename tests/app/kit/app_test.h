// The fixture for tests of the whole application. Tests of one kind of window build faster on WindowTest.
#pragma once

#include <filesystem>

#include "app/windows/main_frame.h"
#include "launch/control/simulation_thread.h"
#include "settings/settings_store.h"
#include "window_kit/window_test.h"

namespace orvane {

// The scratch folder is also the current folder, where drafts go.
class AppTest : public WindowTest {
 protected:
  AppTest() { std::filesystem::current_path(folder.Path()); }
  ~AppTest() override {
    SimulationThread::FinishAll();
    std::filesystem::current_path(previousFolder_);
  }

  // With no document open.
  void StartApp(WindowKinds kinds = AllWindowKinds()) {
    StartFrame(nullptr);
    auto frame = std::make_unique<MainFrame>(std::move(kinds), ini);
    frame->resize(1200, 800);
    StartFrame(std::move(frame));
  }

  // Quits, and starts with nothing but what the settings file has kept.
  void RestartApp(WindowKinds kinds = AllWindowKinds()) {
    ASSERT_TRUE(Frame().close());
    WriteSettings(LiveSettings(), ini);
    ini = IniFile::Parse(ini.ToText());
    LiveSettings() = ReadSettings(ini);
    StartApp(std::move(kinds));
  }

  static void AwaitEndOfRun() {
    ASSERT_TRUE(WaitFor([] { return !SimulationThread::AnyExists(); }));
  }

  IniFile ini;

 private:
  std::filesystem::path previousFolder_ = std::filesystem::current_path();
};

}  // namespace orvane
