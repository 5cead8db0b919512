#include "viewer/trace_loader.h"

#include <QCoreApplication>
#include <utility>

#include "foundation/clock.h"
#include "foundation/messages.h"
#include "platform/status.h"

namespace orvane {
namespace {

constexpr double kSecondsBetweenEvents = 0.04;

}  // namespace

bool TraceLoader::Load() {
  // An event may make the document read its file anew, which ends this read.
  const std::shared_ptr<CRawData> data = document_.SharedData();
  const auto isWanted = [&] { return document_.IsOpen() && document_.SharedData() == data; };
  double lastEvents = ElapsedSeconds();
  abortRequested_ = false;
  bool saidSomething = false;
  const bool loaded = data->LoadRawTraces([&](const std::string& status) {
    SetStatusText(status);
    saidSomething = !status.empty();
    if (status.empty() || document_.IsLive() || ElapsedSeconds() - lastEvents < kSecondsBetweenEvents) return true;
    QCoreApplication::processEvents();
    lastEvents = ElapsedSeconds();
    return ShouldGoOn() && isWanted();
  });
  // "Reading ..." is over once the values are in.
  if (saidSomething) SetStatusText("");
  return loaded && isWanted();
}

bool TraceLoader::ShouldGoOn() {
  return !std::exchange(abortRequested_, false) ||
         AskUser("Really abort reading data from disk?", MessageButtons::kYesNo) != Answer::kYes;
}

}  // namespace orvane
