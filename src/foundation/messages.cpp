/*
 * Passes messages to the sink held in one atomic pointer shared by all threads, or to standard
 * error while that is null.
 */
#include "foundation/messages.h"

#include <atomic>
#include <cstdio>

#include "foundation/text.h"

namespace orvane {
namespace {

std::atomic<MessageSink*> currentSink;

}  // namespace

// Scopes nest: each one puts back the sink it displaced, so they must end in the reverse order of
// their start.
ScopedMessageSink::ScopedMessageSink(MessageSink& sink) : previous_(currentSink.exchange(&sink)) {}

ScopedMessageSink::~ScopedMessageSink() { currentSink = previous_; }

Answer ShowMessage(const Message& message) {
  if (MessageSink* sink = currentSink) return sink->Show(message);
  std::fputs(Format("%s\n", TrimRight(message.text)).c_str(), stderr);
  if (!message.unaskedNote.empty()) std::fputs(Format("%s\n", TrimRight(message.unaskedNote)).c_str(), stderr);
  return message.safeAnswer;
}

Answer AskUser(std::string text, MessageButtons buttons) {
  const Answer safeAnswer = buttons == MessageButtons::kYesNo ? Answer::kNo : Answer::kCancel;
  return ShowMessage({std::move(text), MessageKind::kQuestion, buttons, safeAnswer});
}

}  // namespace orvane
