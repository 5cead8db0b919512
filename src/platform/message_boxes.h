// Shows the program's messages and questions in boxes.
#pragma once

#include "foundation/messages.h"

namespace orvane {

inline constexpr const char* kProgramTitle = "Orvane IV";

// The sink for as long as it lives. Another thread's message waits for the window thread.
class MessageBoxes : public MessageSink {
 public:
  Answer Show(const Message& message) override;

 private:
  ScopedMessageSink scope_{*this};
};

}  // namespace orvane
