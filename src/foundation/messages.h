// The one way to tell the user something or ask a question. The windows install a sink that shows boxes; without
// one, the text goes to standard error and a question takes its safe answer.
#pragma once

#include <string>
#include <string_view>

#include "foundation/format.h"

namespace orvane {

enum class MessageKind { kInformation, kWarning, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class Answer { kOk, kCancel, kYes, kNo, kRetry };

struct Message {
  std::string text;
  MessageKind kind = MessageKind::kWarning;
  MessageButtons buttons = MessageButtons::kOk;
  Answer safeAnswer = Answer::kOk;  // Taken when nobody can be asked.
  std::string title;                // Empty: the program's name.
  std::string unaskedNote;          // Said after the text when nobody can be asked: what the safe answer did.
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // May be called on any thread.
  virtual Answer Show(const Message& message) = 0;
};

// Sends all messages to `sink` while it lives.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink& sink);
  ~ScopedMessageSink();
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

Answer ShowMessage(const Message& message);
// The safe answer is Cancel, or No where there is no Cancel.
Answer AskUser(std::string text, MessageButtons buttons);

template <typename... Args>
void MsgBoxF(std::string_view format, const Args&... args) {
  ShowMessage({.text = Format(format, args...)});
}

}  // namespace orvane
