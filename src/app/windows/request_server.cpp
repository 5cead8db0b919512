/*
 * Lets other programs drive this one through a local socket. Listen picks a socket name, and each
 * new client is wired so that incoming data or a hang-up starts a timer, from which
 * ServeWaitingRequests reads whole lines. Serve splits a line and hands it to the function for its
 * verb, and the outcome goes back as the answer. CountRunningCopies searches the same folder for
 * the names that Listen gives out, so the two must change together.
 */
#include "app/windows/request_server.h"

#include <QApplication>
#include <QLocalSocket>
#include <QWidget>

#include "app/windows/file_open.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/document_roles.h"
#include "platform/qt_bridge.h"
#include "platform/workspace.h"

namespace orvane {
namespace {

constexpr int kRetryMilliseconds = 200;
constexpr int kLongestRequest = 65536;

// Tests by connecting, since a socket file may remain after its program has crashed. The call
// blocks for up to 100 ms.
bool IsServed(const QString& path) {
  constexpr int kPatienceMilliseconds = 100;
  QLocalSocket probe;
  probe.connectToServer(path);
  return probe.waitForConnected(kPatienceMilliseconds);
}

bool Reload(const std::string& path, bool run) {
  if (!FileExists(path)) return false;
  // An open copy is closed first, so that the file is read from disk again. A missing file returns
  // earlier and leaves the open copy alone.
  if (Document* open = TheWorkspace().FindOpenDocument(path)) TheWorkspace().Close(*open);
  if (OpenProjectFile(TheWorkspace(), path)) return true;
  return TheWorkspace().OpenDocumentFile(path, {.reason = OpenReason::kCommandLine, .runWhenShown = run}) != nullptr;
}

template <class Role>
Role* OpenAs(DocumentKind kind, const std::string& path) {
  // The result is null if the file is missing, does not open, or opens as a document without this
  // role.
  return FileExists(path) ? dynamic_cast<Role*>(TheWorkspace().Open(kind, path, {.reason = OpenReason::kUser}))
                          : nullptr;
}

bool ProbeTrace(const std::string& path, const std::string& trace) {
  auto* waveform = OpenAs<WaveformRole>(DocumentKind::kWaveform, path);
  // An empty trace name only brings up the waveform file and counts as success.
  return waveform && (trace.empty() || waveform->ProbeTraceName(trace));
}

void ClearProbeMessages() {
  for (HierarchyRole* sheet : TheWorkspace().DocumentsOfType<HierarchyRole>()) {
    sheet->SetCrossProbeText({});
    sheet->SetViewMessage({});
  }
}

// `marks`: the object is marked; otherwise each sheet on the way shows a message.
bool FollowInstancePath(const std::string& path, const std::string& instancePath, bool marks) {
  // Old marks go first, even if the new path turns out to be empty or wrong.
  ClearProbeMessages();
  HierarchyRole* sheet = instancePath.empty() ? nullptr : OpenAs<HierarchyRole>(DocumentKind::kSchematic, path);
  const std::vector<std::string_view> instances = Split(instancePath, ':');
  // For X1:X2:R3 the top sheet shows X1, the sheet inside X1 shows X2, and the sheet inside X2
  // shows the whole path. With `marks` all three get the whole path. An instance that cannot be
  // entered gives a null sheet, which ends the loop with failure.
  for (size_t depth = 0; sheet; ++depth) {
    const bool last = depth + 1 == instances.size();
    if (marks) {
      sheet->SetCrossProbeText(instancePath);
    } else {
      sheet->SetViewMessage(last ? instancePath : std::string(instances[depth]));
    }
    if (last) return true;
    sheet = sheet->DescendIntoInstance(std::string(instances[depth]));
  }
  return false;
}

}  // namespace

RequestServer::RequestServer(QWidget& mainWindow) : mainWindow_(mainWindow) {
  QObject::connect(&server_, &QLocalServer::newConnection, [this] {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
      client->setReadBufferSize(kLongestRequest);
      // Served from a timer and not inside the socket's own signal, because ServeWaitingRequests
      // may delete that socket.
      const auto serveSoon = [this] { retry_.StartOnce(0, [this] { ServeWaitingRequests(); }); };
      QObject::connect(client, &QLocalSocket::readyRead, &mainWindow_, serveSoon);
      QObject::connect(client, &QLocalSocket::disconnected, &mainWindow_, serveSoon);
    }
  });
  Listen();
}

RequestServer::~RequestServer() {
  // The sockets are children of `server_`, which is destroyed after `retry_`. A late signal from
  // them would otherwise start a timer that no longer exists.
  for (QLocalSocket* client : server_.findChildren<QLocalSocket*>()) client->disconnect(&mainWindow_);
}

int CountRunningCopies() {
  std::string folder = FromQt(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  if (!DirectoryExists(folder)) folder = SettingsFolder();
  int copies = 0;
  for (const FolderEntry& entry : ListFolder(folder)) {
    const bool isOurs =
        entry.name == "orvane.socket" || (entry.name.starts_with("orvane-") && entry.name.ends_with(".socket"));
    if (isOurs && IsServed(ToQt(JoinPath(folder, entry.name)))) ++copies;
  }
  return copies;
}

// The first copy of the program takes the plain name; further ones add their process number.
void RequestServer::Listen() {
  std::string folder = FromQt(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  if (!DirectoryExists(folder)) folder = SettingsFolder();
  if (!MakeFolders(folder)) return;
  QString path = ToQt(JoinPath(folder, "orvane.socket"));
  if (IsServed(path)) path = ToQt(JoinPath(folder, Format("orvane-%d.socket", QCoreApplication::applicationPid())));
  // A socket file left by a crashed copy would make listen() fail. The check above keeps this from
  // removing the plain name while a live copy answers on it.
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(path);
}

// Requests wait while a dialog or a menu is open: they could close the document that it works on.
void RequestServer::ServeWaitingRequests() {
  // `serving_` catches re-entry: a request can open a message box, whose event loop lets this
  // timer fire again.
  if (serving_ || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    return retry_.StartOnce(kRetryMilliseconds, [this] { ServeWaitingRequests(); });
  }
  serving_ = true;
  for (QLocalSocket* client : server_.findChildren<QLocalSocket*>()) {
    while (client->canReadLine()) {
      const bool done = Serve(client->readLine().toStdString());
      // A client may send its lines and hang up at once; they are still carried out, but nobody is
      // left to answer.
      if (client->state() == QLocalSocket::ConnectedState) client->write(done ? "0\n" : "-1\n");
    }
    if (client->state() == QLocalSocket::UnconnectedState) delete client;
  }
  serving_ = false;
}

bool RequestServer::Serve(const std::string& request) const {
  std::vector<std::string_view> fields = Split(TrimRight(request), '\t');
  // Missing fields become empty and surplus ones are dropped, so "run<TAB>a.asc" gives an empty
  // text.
  fields.resize(3);
  const std::string_view verb = fields[0];
  if (fields[1].empty()) return false;
  const std::string path = AbsolutePath(fields[1]);
  const std::string text(fields[2]);

  mainWindow_.setWindowState(mainWindow_.windowState() & ~Qt::WindowMinimized);
  bool done = false;
  if (verb == "reload" || verb == "run") done = Reload(path, verb == "run");
  if (verb == "trace") done = ProbeTrace(path, text);
  if (verb == "probe" || verb == "path") done = FollowInstancePath(path, text, verb == "probe");
  if (!done) return false;
  // The window comes to the front only after success; a failed request does not take the focus.
  mainWindow_.raise();
  mainWindow_.activateWindow();
  return true;
}

}  // namespace orvane
