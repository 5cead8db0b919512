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

constexpr qint64 kReadBufferBytes = 256 * 1024;  // What Qt holds of a body before it is read.
constexpr size_t kHeadBytes = 8192;              // Of a streamed body, kept to know an error page by.

bool IsSuccess(const QNetworkReply& transfer) {
  return transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 2;
}

Outcome Transfer(const QUrl& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink,
                 HttpReply& reply) {
  if (url.scheme() != "http" && url.scheme() != "https") return Outcome::kBroken;
  QNetworkAccessManager manager;
  manager.setProxy(ChooseProxy(url, settings));
  QNetworkReply& transfer = *manager.get(MakeRequest(url, settings));
  transfer.setReadBufferSize(kReadBufferBytes);
  int64_t received = 0;
  bool stopped = false;
  const auto stop = [&](bool& reason) {
    reason = true;
    stopped = true;
    transfer.abort();
  };
  // An error's page is not the file: only a success's body goes to the sink. Nothing of the page is wanted, and once
  // it filled the read buffer it would hold the transfer up until the silence limit: the transfer ends at its start,
  // with the error's status known.
  const auto drain = [&] {
    if (stopped) return;
    if (!IsSuccess(transfer)) {
      if (transfer.bytesAvailable() > 0) {
        stopped = true;
        transfer.abort();
      }
      return;
    }
    while (!stopped && transfer.bytesAvailable() > 0) {
      const QByteArray block = transfer.read(kReadBufferBytes);
      received += block.size();
      if (sink.largestSize > 0 && received > sink.largestSize) return stop(reply.tooLarge);
      const std::string_view bytes(block.constData(), static_cast<size_t>(block.size()));
      if (reply.body.size() < kHeadBytes) reply.body.append(bytes.substr(0, kHeadBytes - reply.body.size()));
      if (!sink.write(bytes)) return stop(reply.writeFailed);
      if (hooks.progress) hooks.progress("Received " + FormatByteSize(received));
      if (hooks.received) hooks.received(received);
    }
  };
  QObject::connect(&transfer, &QNetworkReply::metaDataChanged, [&] {
    const QVariant length = transfer.header(QNetworkRequest::ContentLengthHeader);
    if (!stopped && sink.largestSize > 0 && IsSuccess(transfer) && length.isValid() &&
        length.toLongLong() > sink.largestSize) {
      stop(reply.tooLarge);
    }
  });
  QObject::connect(&transfer, &QNetworkReply::readyRead, drain);

  QEventLoop loop;
  QObject::connect(&transfer, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (hooks.canceled && hooks.canceled()) transfer.abort();
  });
  poll.start(kCancelPollMilliseconds);
  if (!transfer.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  drain();

  if (reply.tooLarge || reply.writeFailed) return Outcome::kAnswered;
  const int status = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) return Outcome::kNoConnection;
  if (status / 100 != 2) {
    reply.errorStatus = status;
    return Outcome::kAnswered;
  }
  if (transfer.error() != QNetworkReply::NoError) return Outcome::kBroken;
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

HttpReply HttpGetInto(const std::string& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink) {
  const auto application = EnsureApplication();
  HttpReply reply;
  Outcome outcome;
  do {
    reply = {};
    outcome = Transfer(QUrl(QString::fromStdString(url)), settings, hooks, sink, reply);
    if (hooks.canceled && hooks.canceled()) return {};
  } while (outcome == Outcome::kNoConnection && UserWantsRetry(url));
  if (outcome == Outcome::kBroken) MsgBoxF("Could not read web file:\"%s\"\n.", url);
  return reply;
}

HttpReply HttpGet(const std::string& url, const Settings& settings, const FetchHooks& hooks, int64_t largestSize) {
  std::string body;
  HttpReply reply = HttpGetInto(url, settings, hooks,
                                {.write =
                                     [&body](std::string_view block) {
                                       body += block;
                                       return true;
                                     },
                                 .largestSize = largestSize});
  reply.body = std::move(body);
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
  SafeFileWriter file(path);
  if (!file.Good()) {
    MsgBoxF("Could not open tranferred file: %s", path);
    return false;
  }
  const HttpReply reply = HttpGetInto(url, settings, hooks, {.write = [&file](std::string_view block) {
                                        file.Write(block);
                                        return file.Good();
                                      }});
  if (!reply.complete && !reply.writeFailed) return false;
  if (reply.complete && file.Commit()) return true;
  MsgBoxF("Trouble writing file!\n\n   Disk full?  Permission problem?");
  return false;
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
