#include "network/http_fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <memory>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr int kSilenceLimitMilliseconds = 30000;
constexpr int kCancelPollMilliseconds = 50;
constexpr int kUsualProxyPort = 80;
constexpr int kNotFoundStatus = 404;

enum class Outcome { kAnswered, kNoConnection, kBroken };

// Qt's network classes need an application object, which the command line otherwise does without.
std::unique_ptr<QCoreApplication> EnsureApplication() {
  static int argc = 1;
  static char name[] = "zorb3";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return nullptr;
  auto application = std::make_unique<QCoreApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return application;
}

QNetworkProxy ChooseProxy(const QUrl& url, const Settings& settings) {
  if (settings.internetConnectionType == InternetConnectionType::kDirect) return QNetworkProxy::NoProxy;
  QNetworkProxy proxy = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url)).front();
  if (settings.internetConnectionType == InternetConnectionType::kProxy && !settings.proxyServer.empty()) {
    const QString server = QString::fromStdString(settings.proxyServer);
    const QUrl address(server.contains("://") ? server : "http://" + server);
    proxy = QNetworkProxy(QNetworkProxy::HttpProxy, address.host(), address.port(kUsualProxyPort));
  }
  if (!settings.proxyUserName.empty()) proxy.setUser(QString::fromStdString(settings.proxyUserName));
  if (!settings.proxyPassword.empty()) proxy.setPassword(QString::fromStdString(settings.proxyPassword));
  return proxy;
}

QNetworkRequest MakeRequest(const QUrl& url, const Settings& settings) {
  QNetworkRequest request(url);
  request.setTransferTimeout(kSilenceLimitMilliseconds);
  request.setRawHeader("Referer", url.toEncoded(QUrl::RemoveUserInfo));
  if (settings.dontCacheFiles) {
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  }
  return request;
}

void AwaitEnd(QNetworkReply& transfer, const FetchHooks& hooks) {
  QEventLoop loop;
  QObject::connect(&transfer, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&transfer, &QNetworkReply::downloadProgress, &loop, [&](qint64 received) {
    if (hooks.progress) hooks.progress("Received " + FormatByteSize(received));
    if (hooks.received) hooks.received(received);
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (hooks.canceled && hooks.canceled()) transfer.abort();
  });
  poll.start(kCancelPollMilliseconds);
  if (!transfer.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

Outcome Transfer(const QUrl& url, const Settings& settings, const FetchHooks& hooks, HttpReply& reply) {
  if (url.scheme() != "http" && url.scheme() != "https") return Outcome::kBroken;
  QNetworkAccessManager manager;
  manager.setProxy(ChooseProxy(url, settings));
  QNetworkReply& transfer = *manager.get(MakeRequest(url, settings));
  AwaitEnd(transfer, hooks);

  const int status = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) return Outcome::kNoConnection;
  if (status / 100 != 2) {
    reply.errorStatus = status;
    return Outcome::kAnswered;
  }
  if (transfer.error() != QNetworkReply::NoError) return Outcome::kBroken;
  reply.body = transfer.readAll().toStdString();
  reply.complete = !IsHttpErrorPage(reply.body);
  if (!reply.complete) reply.errorStatus = kNotFoundStatus;
  return Outcome::kAnswered;
}

bool UserWantsRetry(const std::string& url) {
  const std::string text = Format(
      "Could not access web file:\"%s\"\n  If your Internet access is by dial up modem connection,you should establish "
      "that connection now and select retry.",
      url);
  return Answer::kRetry == ShowMessage({.text = text,
                                        .buttons = MessageButtons::kRetryCancel,
                                        .safeAnswer = Answer::kCancel,
                                        .title = "No Internet Connection"});
}

}  // namespace

HttpReply HttpGet(const std::string& url, const Settings& settings, const FetchHooks& hooks) {
  const auto application = EnsureApplication();
  HttpReply reply;
  Outcome outcome;
  do {
    outcome = Transfer(QUrl(QString::fromStdString(url)), settings, hooks, reply);
    if (hooks.canceled && hooks.canceled()) return {};
  } while (outcome == Outcome::kNoConnection && UserWantsRetry(url));
  if (outcome == Outcome::kBroken) MsgBoxF("Could not read web file:\"%s\"\n.", url);
  return reply;
}

bool SaveDownload(const std::string& path, std::string_view body) {
  SafeFileWriter file(path);
  if (!file.Good()) {
    MsgBoxF("Could not open tranferred file: %s", path);
    return false;
  }
  file.Write(body);
  if (file.Commit()) return true;
  MsgBoxF("Trouble writing file!\n\n   Disk full?  Permission problem?");
  return false;
}

bool HttpGetFile(const std::string& url, const std::string& path, const Settings& settings, const FetchHooks& hooks) {
  const HttpReply reply = HttpGet(url, settings, hooks);
  return reply.complete && SaveDownload(path, reply.body);
}

std::string LibraryUrl(std::string_view name) {
  const std::string scheme = IsPrefixNoCase("https:", name) ? "https:" : "http:";
  if (IsPrefixNoCase(scheme, name))
    name.remove_prefix(std::min(name.find_first_not_of("/\\", scheme.size()), name.size()));
  return scheme + "//" + ReplaceAll(name, "\\", "/");
}

// Hidden names are refused: such files steer other programs.
std::string DownloadFileName(std::string_view url) {
  const std::string name = FileNameOf(url);
  return name.starts_with('.') ? std::string() : name;
}

bool IsHttpErrorPage(std::string_view body) {
  constexpr size_t kLinesExamined = 10;
  if (!IsPrefixNoCase("<!DOCTYPE HTML PUBLIC", body)) return false;
  std::vector<std::string_view> lines = SplitLines(body);
  lines.resize(std::min(lines.size(), kLinesExamined));
  return std::ranges::any_of(lines, [](std::string_view line) {
    return IsPrefixNoCase("<title>", line) && ContainsNoCase(line, "Not Found") &&
           (ContainsNoCase(line, "400") || ContainsNoCase(line, "404") || ContainsNoCase(line, "Error"));
  });
}

bool IsHtmlText(std::string_view body) {
  return IsPrefixNoCase("<!DOCTYPE HTML", body) || IsPrefixNoCase("<html>", body);
}

std::string FormatByteSize(int64_t bytes) {
  constexpr double kStep = 1024;
  if (bytes < kStep) return Format("%d bytes", bytes);
  double size = bytes / kStep;
  const char* prefix = "KMGTPE";
  for (; size >= 1000; size /= kStep) ++prefix;
  return Format(size < 10 ? "%.2f %cB" : size < 100 ? "%.1f %cB" : "%.0f %cB", size, *prefix);
}

}  // namespace orvane
