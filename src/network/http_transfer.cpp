// The transfer itself, with Qt's network classes. It uses nothing of the program but what its headers define, so that
// any program of the project can load it.
#include "network/http_transfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <clocale>
#include <memory>

namespace orvane {
namespace {

constexpr int kSilenceLimitMilliseconds = 30000;
constexpr int kCancelPollMilliseconds = 50;
constexpr int kUsualProxyPort = 80;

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

TransferOutcome Transfer(const QUrl& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink,
                         HttpReply& reply) {
  if (url.scheme() != "http" && url.scheme() != "https") return TransferOutcome::kBroken;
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

  if (reply.tooLarge || reply.writeFailed) return TransferOutcome::kAnswered;
  const int status = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) return TransferOutcome::kNoConnection;
  if (status / 100 != 2) {
    reply.errorStatus = status;
    return TransferOutcome::kAnswered;
  }
  if (transfer.error() != QNetworkReply::NoError) return TransferOutcome::kBroken;
  reply.complete = true;
  return TransferOutcome::kAnswered;
}

}  // namespace
}  // namespace orvane

extern "C" __attribute__((visibility("default"))) orvane::TransferOutcome OrvaneHttpTransfer(
    const std::string& url, const orvane::Settings& settings, const orvane::FetchHooks& hooks,
    const orvane::BodySink& sink, orvane::HttpReply& reply) {
  const auto application = orvane::EnsureApplication();
  return orvane::Transfer(QUrl(QString::fromStdString(url)), settings, hooks, sink, reply);
}
