// A web server on this machine that gives prepared replies.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {

inline std::string HttpResponse(int status, std::string_view body, size_t missingBytes = 0) {
  return Format("HTTP/1.1 %d X\r\nConnection: close\r\nContent-Length: %d\r\n\r\n%s", status,
                body.size() + missingBytes, body);
}

inline std::string HttpRedirect(int status, std::string_view location, std::string_view body = {}) {
  return Format("HTTP/1.1 %d X\r\nLocation: %s\r\nConnection: close\r\nContent-Length: %d\r\n\r\n%s", status, location,
                body.size(), body);
}

// A body of `bytes` zero bytes, sent as fast as the client takes it, with its length in the header when `announced`.
struct Flood {
  int64_t bytes = 0;
  bool announced = false;
};

// One client's connection as the server sees it: the bytes of the socket itself, or what a secure layer over it
// passes.
class LoopbackConnection {
 public:
  explicit LoopbackConnection(int socket = -1) : socket_(socket) {}
  virtual ~LoopbackConnection() = default;
  virtual bool ReadByte(char& c) { return read(socket_, &c, 1) == 1; }
  // What the client took of them, or -1 when it went.
  virtual int64_t Send(std::string_view bytes) { return send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

 private:
  int socket_;
};

// Makes the connection of an accepted socket, which the server closes after it; "https" speaks through a secure
// layer (tls_loopback.h).
struct LoopbackLayer {
  std::string scheme = "http";
  std::function<std::unique_ptr<LoopbackConnection>(int socket)> open = [](int socket) {
    return std::make_unique<LoopbackConnection>(socket);
  };
};

class LoopbackServer {
 public:
  // By the target of the request, such as "/x.lib". Any other gets a 404.
  explicit LoopbackServer(std::map<std::string, std::string> responses, std::map<std::string, Flood> floods = {},
                          LoopbackLayer layer = {})
      : responses_(std::move(responses)), floods_(std::move(floods)), layer_(std::move(layer)) {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(socket_, generic, size) || listen(socket_, 8) || getsockname(socket_, generic, &size)) {
      throw std::runtime_error("Cannot listen on loopback");
    }
    host_ = Format("127.0.0.1:%d", ntohs(address.sin_port));
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackServer() {
    shutdown(socket_, SHUT_RDWR);
    thread_.join();
    close(socket_);
  }

  const std::string& Host() const { return host_; }
  // Of all floods so far, as far as the client took them.
  int64_t FloodBytesSent() const { return floodBytesSent_; }
  std::string Url(std::string_view path) const { return Format("%s://%s%s", layer_.scheme, host_, path); }

 private:
  void Serve() {
    for (int client; (client = accept(socket_, nullptr, nullptr)) >= 0; close(client)) {
      Answer(*layer_.open(client));
    }
  }

  void Answer(LoopbackConnection& client) {
    std::string request;
    for (char c; !request.ends_with("\r\n\r\n") && client.ReadByte(c);) request += c;
    const auto words = SplitWords(request);
    if (const auto flood = words.size() < 2 ? floods_.end() : floods_.find(std::string(words[1]));
        flood != floods_.end()) {
      return SendFlood(client, flood->second);
    }
    const auto found = words.size() < 2 ? responses_.end() : responses_.find(std::string(words[1]));
    client.Send(found == responses_.end() ? HttpResponse(404, "Nothing here") : found->second);
  }

  // Until the client goes, the flood is sent or its time is up.
  void SendFlood(LoopbackConnection& client, const Flood& flood) {
    constexpr auto kLongest = std::chrono::seconds(20);
    const std::string header =
        flood.announced ? Format("HTTP/1.1 200 X\r\nConnection: close\r\nContent-Length: %d\r\n\r\n", flood.bytes)
                        : std::string("HTTP/1.1 200 X\r\nConnection: close\r\n\r\n");
    if (client.Send(header) < 0) return;
    const std::string block(1 << 16, '\0');
    const auto start = std::chrono::steady_clock::now();
    for (int64_t left = flood.bytes; left > 0 && std::chrono::steady_clock::now() - start < kLongest;) {
      const int64_t sent = client.Send(std::string_view(block).substr(0, std::min<int64_t>(left, block.size())));
      if (sent <= 0) return;
      left -= sent;
      floodBytesSent_ += sent;
    }
  }

  std::map<std::string, std::string> responses_;
  std::map<std::string, Flood> floods_;
  LoopbackLayer layer_;
  std::atomic<int64_t> floodBytesSent_ = 0;
  int socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string host_;
  std::thread thread_;
};

}  // namespace orvane
