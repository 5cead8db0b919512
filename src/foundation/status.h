// The outcome of an operation that can fail with a message for the user.
#pragma once

#include <string>
#include <utility>

namespace orvane {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Failure(std::string message) {
    Status status;
    status.ok_ = false;
    status.message_ = std::move(message);
    return status;
  }

  explicit operator bool() const { return ok_; }
  const std::string& Message() const { return message_; }

 private:
  bool ok_ = true;
  std::string message_;
};

}  // namespace orvane
