// Collects what the code under test tells the user, for as long as it lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/messages.h"

namespace orvane {

class RecordedMessages : public MessageSink {
 public:
  Answer Show(const Message& message) override {
    texts.push_back(message.text);
    return answer.value_or(message.safeAnswer);
  }

  std::vector<std::string> texts;
  std::optional<Answer> answer;  // Given to every question; empty: its safe answer.

 private:
  ScopedMessageSink scope_{*this};
};

}  // namespace orvane
