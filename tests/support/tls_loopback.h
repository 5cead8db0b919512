// An https server on this machine: the loopback server's replies through TLS, with a certificate of 127.0.0.1 that
// the transfers trust for as long as a TrustedLoopbackCertificate lives. Certificate and key were made for these tests
// alone, valid from 2000 to 2100.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include "support/loopback_server.h"

namespace orvane {

inline constexpr const char* kLoopbackCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBfjCCASSgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABJE4L6C9pFQYVQfw
ejS9fYuSGkHI6v6ZhtT9m93md8V0/pTPXD0okiMwgdCaaWJAzGfv5Lh6ISWb96u2
/P+SpqqjZTBjMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zALBgNV
HQ8EBAMCAoQwEwYDVR0lBAwwCgYIKwYBBQUHAwEwHQYDVR0OBBYEFJeKVwOPN7ux
rZqBFSK43Bz9REfhMAoGCCqGSM49BAMCA0gAMEUCIQDoL2iePuX6DkuGVk5SEKz6
vg9K6qS8xJyWEHg5/EQZewIgIubrBuAwxGlryfMF3wjT47BONnJJSdfNukYyjCrN
rM0=
-----END CERTIFICATE-----
)";

inline constexpr const char* kLoopbackKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgAEthR9u+20sT1FDp
7ylIhn0RD48hfN1NSqAdfbKWLu6hRANCAASROC+gvaRUGFUH8Ho0vX2LkhpByOr+
mYbU/Zvd5nfFdP6Uz1w9KJIjMIHQmmliQMxn7+S4eiElm/ertvz/kqaq
-----END PRIVATE KEY-----
)";

// Blocking calls alone: the server's thread has no event loop.
class TlsLoopbackConnection : public LoopbackConnection {
 public:
  explicit TlsLoopbackConnection(int socket) {
    // The socket takes a copy, as the server closes its own.
    if (!socket_.setSocketDescriptor(dup(socket))) return;
    socket_.setLocalCertificate(QSslCertificate(kLoopbackCertificate));
    socket_.setPrivateKey(QSslKey(kLoopbackKey, QSsl::Ec));
    socket_.startServerEncryption();
    socket_.waitForEncrypted(kPatience);
  }
  ~TlsLoopbackConnection() override {
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(kPatience);
  }

  bool ReadByte(char& c) override {
    while (socket_.isEncrypted() && socket_.bytesAvailable() == 0) {
      if (!socket_.waitForReadyRead(kPatience)) return false;
    }
    return socket_.getChar(&c);
  }
  int64_t Send(std::string_view bytes) override {
    if (!socket_.isEncrypted()) return -1;
    const qint64 sent = socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (sent > 0 && socket_.bytesToWrite() > 0) {
      if (!socket_.waitForBytesWritten(kPatience)) return -1;
    }
    return sent;
  }

 private:
  static constexpr int kPatience = 10000;  // Milliseconds.
  QSslSocket socket_;
};

inline LoopbackLayer TlsLoopbackLayer() {
  return {.scheme = "https", .open = [](int socket) { return std::make_unique<TlsLoopbackConnection>(socket); }};
}

// While it lives, the transfers trust the loopback certificate. Qt's secure layer wants an application object from
// its start: one is made where there is none, and the transfers take it.
class TrustedLoopbackCertificate {
 public:
  TrustedLoopbackCertificate() {
    QSslConfiguration trusting = before_;
    trusting.addCaCertificate(QSslCertificate(kLoopbackCertificate));
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  ~TrustedLoopbackCertificate() { QSslConfiguration::setDefaultConfiguration(before_); }
  TrustedLoopbackCertificate(const TrustedLoopbackCertificate&) = delete;
  TrustedLoopbackCertificate& operator=(const TrustedLoopbackCertificate&) = delete;

 private:
  int argc_ = 1;
  char name_[8] = "tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> application_ =
      QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc_, argv_);
  QSslConfiguration before_ = QSslConfiguration::defaultConfiguration();
};

}  // namespace orvane
