// Serves other programs of the same user over a local socket. A request is one line, "verb<TAB>file<TAB>text", and
// is answered by a line with 0 or -1. docs/manual/main-window.md lists the verbs.
#pragma once

#include <QLocalServer>
#include <string>

#include "platform/event_loop.h"

namespace orvane {

// How many copies of the program, this one among them, serve requests now.
int CountRunningCopies();

class RequestServer {
 public:
  explicit RequestServer(QWidget& mainWindow);
  ~RequestServer();

  std::string SocketPath() const { return server_.fullServerName().toStdString(); }

 private:
  void Listen();
  void ServeWaitingRequests();
  bool Serve(const std::string& request) const;

  QWidget& mainWindow_;
  QLocalServer server_;
  Timer retry_;
  bool serving_ = false;
};

}  // namespace orvane
