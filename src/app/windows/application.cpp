/*
 * Opens the program's Qt modes: the main windows, the uninstall dialog and the release database
 * dialog. Each of the three looks for a display before it builds a QApplication on its own stack,
 * and then puts the numeric locale back to "C" before any dialog or window opens. Without a
 * display the first two fail with a message, while the release mode hands the same command line to
 * the console version. The main mode also installs a hook for the design environment's INI file
 * and removes it after the event loop has ended.
 */
#include "app/windows/application.h"

#include <QApplication>
#include <QFile>
#include <clocale>
#include <cstdlib>

#include "app/batch/console_modes.h"
#include "app/windows/field_update_dialog.h"
#include "app/windows/main_frame.h"
#include "app/windows/request_server.h"
#include "app/windows/uninstall_dialog.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "launch/control/simulation_thread.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/qt_bridge.h"
#include "schematic/files/kvd_environment.h"
#include "update/desktop_integration.h"

namespace orvane {
namespace {

// Qt aborts the process when it finds no display.
bool HasDisplay() {
  // An explicitly chosen Qt platform counts as well, since one such as "offscreen" needs no
  // display server. A variable that is set but empty counts as missing.
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// At every start, so that the desktop follows the installation wherever it is.
void RegisterWithTheDesktop() {
  RegisterFileTypes({.dataHome = DesktopDataHome(),
                              .executable = ExecutablePath(),
                              .installFolder = InstallFolder(),
                              .iconSvg = [](std::string_view icon) {
                                QFile file(":/icons/" + ToQt(icon) + ".svg");
                                return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
                              }});
}

}  // namespace

int RunUninstallMode() {
  if (!HasDisplay()) {
    MsgBoxF("There is no display to ask on before the installation is deleted.");
    return EXIT_FAILURE;
  }
  int argc = 1;
  char name[] = "zorb3";
  char* argv[] = {name, nullptr};
  // QApplication keeps references to argc and argv, so both must live as long as it does. The name
  // is a writable array because argv is not const.
  const QApplication application(argc, argv);
  // Must follow the QApplication, whose constructor takes over the user's locale on Unix. With a
  // decimal comma, strtod would read "1.5" as 1 and printf would write "1,5".
  std::setlocale(LC_NUMERIC, "C");
  return RunUninstall(InstallFolder(), ExecutablePath());
}

int RunReleaseDatabaseMode(const CommandLine& commandLine, const IniFile& ini) {
  if (!HasDisplay()) return RunConsoleMode(commandLine, LiveSettings(), ini);
  int argc = 1;
  char name[] = "zorb3";
  char* argv[] = {name, nullptr};
  const QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const MessageBoxes boxes;
  std::string publicKey;
  const std::string folder = InstallFolder();
  const Status generated =
      GenerateReleaseDatabaseWithDialog(folder, commandLine.signingKeyPath, LiveSettings(), &publicKey);
  if (!generated) {
    MsgBoxF("%s", generated.Message());
    return EXIT_FAILURE;
  }
  ReportReleaseGenerated(folder, publicKey);
  return EXIT_SUCCESS;
}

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
  RegisterWithTheDesktop();
  // The design environment's symbol libraries are listed in an INI of its own, which the user may point to.
  LiveKvdEnvironment().askForAppIni = [] {
    return AskOpenPath({.title = "Where is the design environment's application INI file?",
                        .path = "KVD.INI",
                        .filters = {{"Application initialization Files(*.ini)", "*.ini"}},
                        .defaultExtension = ".ini"});
  };

  {
    // This block ends the server first and the frame after it, both while the QApplication still
    // exists and before the simulation threads are finished below. The server is built on the
    // frame, so it has to be declared second.
    MainFrame frame(AllWindowKinds(), ini);
    const RequestServer requests(frame);
    frame.Start(commandLine);
    QApplication::exec();
  }
  LiveKvdEnvironment().askForAppIni = nullptr;
  SimulationThread::FinishAll();
  return EXIT_SUCCESS;
}

}  // namespace orvane
