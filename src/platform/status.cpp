/*
 * Writes hints, run progress and the solver's name to one status bar, and floats a short-lived
 * notice over its window. The free functions reach the bar through a guarded global pointer, so
 * they do nothing before it is made or after Qt destroys it. Texts go through StatusBar::Show,
 * which adds the step counter. A held hint blocks run progress but not SetStatusText or another
 * hint.
 */
#include "platform/status.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>

#include "foundation/format.h"
#include "platform/event_loop.h"
#include "platform/omega.h"
#include "platform/qt_bridge.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Left to itself, a QLabel guesses the format and could take text with angle brackets for markup.
QLabel* MakePlainLabel(const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

struct StatusBar : QStatusBar {
  StatusBar() {
    messagePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // A long text must not widen the window.
    messagePane->setIndent(4);
    addWidget(messagePane, 1);
    solverPane->setObjectName("solver");
    solverPane->setAlignment(Qt::AlignCenter);
    // Room for the longest text is kept even while the pane is empty, so the bar does not shift
    // when the solver changes.
    solverPane->setMinimumWidth(fontMetrics().horizontalAdvance("  Alternate  "));
    addPermanentWidget(solverPane);
  }

  // Keeps the framed text before the omega conversion and the removal of line breaks, so
  // GetStatusText can differ from what is displayed. With stepIndex 1 and stepCount 5, "Done"
  // becomes "[Run: 2/5] Done".
  void Show(const std::string& body) {
    text = marks.stepCount == 0 ? body : Format("[Run: %d/%d] %s", marks.stepIndex + 1, marks.stepCount, body);
    messagePane->setText(ToQt(WithOmegaInStatus(text)).replace('\n', ' '));
  }

  QLabel* messagePane = MakePlainLabel();
  QLabel* solverPane = MakePlainLabel();
  std::string text;
  RunStatusMarks marks;
  Timer hintHold;
  // Guarded, because the popup is a child of the window and may be destroyed along with it.
  QPointer<QWidget> popup;
  Timer popupLife;
};

QPointer<QStatusBar> theBar;

// The cast holds because MakeStatusBar, the only place that sets theBar, makes a StatusBar.
StatusBar* Bar() { return static_cast<StatusBar*>(theBar.data()); }

QWidget* MakePopup(const std::string& text, QWidget* window) {
  constexpr int kIconSize = 32;
  auto* popup = new QFrame(window);
  popup->setObjectName("popup");
  popup->setFrameStyle(QFrame::StyledPanel);
  popup->setAutoFillBackground(true);
  // Clicks pass through to the window beneath, so the notice never blocks work.
  popup->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* icon = new QLabel;
  icon->setPixmap(LoadIcon("orvane").pixmap(kIconSize));
  QLabel* notice = MakePlainLabel(ToQt(text));
  notice->setAlignment(Qt::AlignCenter);

  auto* layout = new QGridLayout(popup);
  layout->setContentsMargins(QMargins() + 18);
  layout->setSpacing(14);
  layout->addWidget(icon, 0, 0);
  layout->addWidget(new QLabel("<b>Brennick Corporation Orvane IV</b>"), 0, 1, Qt::AlignCenter);
  layout->addWidget(notice, 1, 0, 1, 2);
  // The size must be settled before centring. For a window of 1000 by 700 and a popup of 300 by
  // 100, the centres (499, 349) and (149, 49) put it at (350, 300).
  popup->adjustSize();
  popup->move(window->rect().center() - popup->rect().center());
  return popup;
}

}  // namespace

// The bar has no parent yet; the caller must hand it to a window.
QStatusBar* MakeStatusBar() { return theBar = new StatusBar; }

void SetStatusText(const std::string& text) {
  if (Bar()) Bar()->Show(text);
}

void ShowStatusHint(const std::string& text, int holdMilliseconds) {
  if (!Bar()) return;
  Bar()->Show(text);
  // The callback is empty since only IsRunning() matters: the hint stays on display after the time
  // is up, until another text replaces it.
  Bar()->hintHold.StartOnce(holdMilliseconds, [] {});
}

void ReleaseStatusHint() {
  if (Bar()) Bar()->hintHold.Stop();
}

void SetRunStatusText(const std::string& text) {
  // Progress that arrives during a hold is dropped, not queued.
  if (!Bar() || Bar()->hintHold.IsRunning()) return;
  Bar()->Show(Bar()->marks.escapeQuits ? text + "  (Press ESC to quit)" : text);
}

std::string GetStatusText() { return Bar() ? Bar()->text : std::string(); }

void SetRunStatusMarks(const RunStatusMarks& marks) {
  // Takes effect with the next text; the one on display is not reframed.
  if (Bar()) Bar()->marks = marks;
}

void SetSolverStatusPane(bool alternate) {
  if (Bar()) Bar()->solverPane->setText(alternate ? "Alternate" : "");
}

void ShowSolverInStatusBar() { SetSolverStatusPane(LiveSettings().solver != Solver::kNormal); }

void ShowMessagePopup(const std::string& text, int milliseconds) {
  // Comes before the test for a minimized window, so an old notice goes even when no new one can
  // be shown.
  CloseMessagePopup();
  if (!Bar() || Bar()->window()->isMinimized()) return;
  Bar()->popup = MakePopup(text, Bar()->window());
  Bar()->popup->show();
  Bar()->popupLife.StartOnce(milliseconds, CloseMessagePopup);
}

void CloseMessagePopup() {
  // Deleting clears the guarded pointer, so closing twice is harmless.
  if (Bar()) delete Bar()->popup;
}

}  // namespace orvane
