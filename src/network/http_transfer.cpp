// The transfer itself, with Qt's network classes. It uses nothing of the program but what its headers define, so that
// any program of the project can load it.
#include "network/http_transfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <iterator>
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

int StatusOf(const QNetworkReply& transfer) {
  return transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccess(const QNetworkReply& transfer) { return StatusOf(transfer) / 100 == 2; }

bool IsRedirect(int status) {
  constexpr int kRedirects[] = {301, 302, 303, 305, 307, 308};
  return std::ranges::find(kRedirects, status) != std::end(kRedirects);
}

// Where a redirect leads, or nowhere (an empty address) when it may not be followed: only to http or https, and
// never from https down to http.
QUrl RedirectTarget(const QNetworkReply& transfer) {
  const QUrl from = transfer.url();
  const QUrl location = QUrl::fromEncoded(transfer.rawHeader("Location"));
  if (!location.isValid() || location.isEmpty()) return {};
  const QUrl target = from.resolved(location);
  if (target.scheme() != "http" && target.scheme() != "https") return {};
  if (from.scheme() == "https" && target.scheme() == "http") return {};
  return target;
}

// One request and its reply. `redirect` is set to where a reply that redirects leads; its body is never read.
TransferOutcome Exchange(QNetworkAccessManager& manager, const QNetworkRequest& request, const FetchHooks& hooks,
                         const BodySink& sink, HttpReply& reply, QUrl& redirect) {
  const std::unique_ptr<QNetworkReply> owned(manager.get(request));
  QNetworkReply& transfer = *owned;
  transfer.setReadBufferSize(kReadBufferBytes);
  int64_t received = 0;
  bool stopped = false;
  const auto stop = [&](bool& reason) {
    reason = true;
    stopped = true;
    transfer.abort();
  };
  bool redirected = false;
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
    if (stopped) return;
    // Its headers say all there is of a redirect.
    if (IsRedirect(StatusOf(transfer))) return stop(redirected);
    const QVariant length = transfer.header(QNetworkRequest::ContentLengthHeader);
    if (sink.largestSize > 0 && IsSuccess(transfer) && length.isValid() && length.toLongLong() > sink.largestSize) {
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
  const int status = StatusOf(transfer);
  if (status == 0) return TransferOutcome::kNoConnection;
  if (redirected) redirect = RedirectTarget(transfer);
  if (status / 100 != 2) {
    reply.errorStatus = status;
    return TransferOutcome::kAnswered;
  }
  if (transfer.error() != QNetworkReply::NoError) return TransferOutcome::kBroken;
  reply.complete = true;
  return TransferOutcome::kAnswered;
}

// Redirects are followed here rather than by Qt, which reads a redirect's whole body first, and holds the transfer
// up until the silence limit once that body fills the read buffer. The same ones are followed, as many times.
TransferOutcome Transfer(const QUrl& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink,
                         HttpReply& reply) {
  if (url.scheme() != "http" && url.scheme() != "https") return TransferOutcome::kBroken;
  QNetworkAccessManager manager;
  manager.setProxy(ChooseProxy(url, settings));
  QNetworkRequest request = MakeRequest(url, settings);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (int redirectsLeft = request.maximumRedirectsAllowed();; --redirectsLeft) {
    QUrl redirect;
    const TransferOutcome outcome = Exchange(manager, request, hooks, sink, reply, redirect);
    if (redirect.isEmpty() || redirectsLeft == 0 || (hooks.canceled && hooks.canceled())) return outcome;
    reply = {};
    request.setUrl(redirect);
  }
}

}  // namespace
}  // namespace orvane

extern "C" __attribute__((visibility("default"))) orvane::TransferOutcome OrvaneHttpTransfer(
    const std::string& url, const orvane::Settings& settings, const orvane::FetchHooks& hooks,
    const orvane::BodySink& sink, orvane::HttpReply& reply) {
  const auto application = orvane::EnsureApplication();
  return orvane::Transfer(QUrl(QString::fromStdString(url)), settings, hooks, sink, reply);
}
