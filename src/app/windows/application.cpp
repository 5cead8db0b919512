#include "app/windows/application.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "app/windows/main_frame.h"
#include "app/windows/request_server.h"
#include "foundation/messages.h"
#include "launch/control/simulation_thread.h"

namespace orvane {
namespace {

// Qt aborts the process when it finds no display.
bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int RunWindows(const CommandLine& commandLine, IniFile& ini) {
  if (!HasDisplay()) {
    MsgBoxF("There is no display to open a window on. To simulate without one, use: zorb3 -b FILE");
    return EXIT_FAILURE;
  }
  int argc = 1;
  char name[] = "zorb3";
  char* argv[] = {name, nullptr};
  const QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // Qt has taken the user's.

  {
    MainFrame frame(AllWindowKinds(), ini);
    const RequestServer requests(frame);
    frame.Start(commandLine);
    QApplication::exec();
  }
  SimulationThread::FinishAll();
  return EXIT_SUCCESS;
}

}  // namespace orvane
