/*
 * Runs a file conversion on a worker object and follows it with a timer while a modal dialog stays
 * open. The first OK starts the work and returns false to keep the dialog; the timer closes it
 * once the progress text reads "done". Cancel closes at once before the start, but afterwards only
 * asks the worker to stop.
 */
#include "viewer/dialogs/fast_access_dialog.h"

#include <QDialog>
#include <memory>

#include "foundation/messages.h"
#include "platform/event_loop.h"
#include "platform/form.h"
#include "waveform/rawdata/fast_access.h"

namespace orvane {
namespace {

constexpr int kPollMilliseconds = 1000;

}  // namespace

bool RunFastAccessDialog(const std::string& path, double memoryShare) {
  std::string shownPath = path;
  std::string status = "Press OK to start file conversion.";
  std::unique_ptr<FastAccessThread> conversion;
  bool cancelling = false;
  bool finished = false;
  bool fastAccessNow = false;
  Timer poll;

  FormDialog dialog("Convert a .raw file to Fast Access Format");
  dialog.SetButtons("OK", "");
  dialog.Label("Fast Access is an alternative data file format that allows new plot traces to be loaded faster.");
  dialog.Text("File:", &shownPath).ReadOnly();
  dialog.Readout("", [&] { return status; });
  dialog.AddButton("Cancel", [&] {
    if (!conversion) return dialog.Cancel();
    // The dialog closes when the conversion has stopped.
    cancelling = true;
    conversion->Cancel();
  });
  dialog.EnableOkIf([&] { return !conversion; });
  dialog.OnOk([&] {
    if (finished) return true;
    conversion = std::make_unique<FastAccessThread>(path, memoryShare);
    poll.StartRepeating(kPollMilliseconds, [&] {
      const std::string progress = conversion->ProgressText();
      status = cancelling ? "    --- Canceled ---" : progress;
      dialog.Refresh();
      if (progress != "done") return;
      // Stopped before the message box, whose event loop could otherwise let the timer fire again.
      poll.Stop();
      finished = true;
      const std::string& message = conversion->Message();
      // No message counts as success, and so does the one saying that the file already has the
      // format; another message makes the result false.
      fastAccessNow = message.empty() || message.find(" is already in Fast Access format.") != std::string::npos;
      if (!message.empty()) MsgBoxF("%s", message);
      dialog.Window().accept();
    });
    return false;
  });
  dialog.SetResizable();
  return dialog.Run() && fastAccessNow;
}

}  // namespace orvane
