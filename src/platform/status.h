// The status bar's texts and the notice that closes itself. All do nothing while there is no main window.
#pragma once

#include <string>

class QStatusBar;

namespace orvane {

// The main window's bar, which the functions below write to for as long as it lives.
QStatusBar* MakeStatusBar();

// Shows the text, after "[Run: 2/5] " during a stepped run.
void SetStatusText(const std::string& text);
// Shows a view's hint or readout, and keeps a run's progress from overwriting it for a while.
void ShowStatusHint(const std::string& text, int holdMilliseconds);
void ReleaseStatusHint();
// Shows progress, with the Escape hint when the run offers it, unless a hint is being held.
void SetRunStatusText(const std::string& text);
std::string GetStatusText();

// What the texts above are framed with.
struct RunStatusMarks {
  int stepIndex = 0;
  int stepCount = 0;  // 0: no stepped run.
  bool escapeQuits = false;
};
void SetRunStatusMarks(const RunStatusMarks& marks);

// The second pane, which names the alternate solver.
void SetSolverStatusPane(bool alternate);
void ShowSolverInStatusBar();

// Replaces the notice over the main window.
void ShowMessagePopup(const std::string& text, int milliseconds);
void CloseMessagePopup();

}  // namespace orvane
