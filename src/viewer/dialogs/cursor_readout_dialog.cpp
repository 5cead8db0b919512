/*
 * Builds two readout windows on first use, fills them from stored values and keeps at most one of
 * them on display. Each Show call hides the other window, copies the new reading into a member,
 * refreshes the form and then places it. The form's callbacks read those members through this, so
 * a new reading needs no rebuilding, but the object must stay at one address. Captions of the
 * complex window follow the representation through the closures in labels_, which run after each
 * refresh. Closing a window or choosing a quantity goes back to the owner through actions_.
 */
#include "viewer/dialogs/cursor_readout_dialog.h"

#include <algorithm>

#include <QDialog>
#include <QLabel>
#include <QScreen>

#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// A readout opens beside the waveform window, level with the bottom of its plots, where the screen has room on
// either side; on a window that fills the screen it opens in the top right corner of the plots, clear of the axes and
// of their labels. Once shown it stays where the user puts it, on the screen when its values widen it.
void PlaceBesidePlots(FormDialog& dialog, const ReadoutAnchor& anchor) {
  QDialog& window = dialog.Window();
  if (!window.screen()) return;
  window.adjustSize();
  const QRect screen = window.screen()->availableGeometry();
  // The frame's size is known once the window has been shown; before, the frame is taken as nothing.
  const QSize frame = window.frameGeometry().size() - window.geometry().size();
  const QSize whole = window.size() + frame;
  // A visible window keeps its own corner and goes straight to the clamping below; only a hidden
  // one is given a new place.
  QPoint corner = window.frameGeometry().topLeft();
  if (!window.isVisible()) {
    constexpr int kGap = 8;
    const QRect view(anchor.view.left, anchor.view.top, anchor.view.Width(), anchor.view.Height());
    const QRect plots(anchor.plots.left, anchor.plots.top, anchor.plots.Width(), anchor.plots.Height());
    // QRect::bottom() is the last row inside, hence the 1. Plots with top 100 and height 400 have
    // bottom() 499, so a readout 150 high starts at 350 and its last row is 499 too.
    const int bottom = (plots.isEmpty() ? view : plots).bottom() + 1 - whole.height();
    // With no view to stand beside, the readout goes to the bottom right corner of the available
    // screen.
    if (view.isEmpty()) {
      corner = {screen.right() + 1 - whole.width(), screen.bottom() + 1 - whole.height()};
    } else if (view.right() + 1 + whole.width() <= screen.right() + 1) {
      // Chosen when the whole window fits: with view.right() at 899, a readout 300 wide needs
      // screen.right() to be 1199 or more.
      corner = {view.right() + 1, bottom};
    } else if (view.left() - whole.width() >= screen.left()) {
      corner = {view.left() - whole.width(), bottom};
    } else {
      const QRect inside = plots.isEmpty() ? view : plots;
      corner = {inside.right() + 1 - kGap - whole.width(), inside.top() + kGap};
    }
  }
  // std::clamp needs an upper limit no lower than the lower one, and the inner max ensures it. A
  // readout wider than the screen thus starts at the left edge instead of giving a reversed range.
  corner.setX(std::clamp(corner.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - whole.width())));
  corner.setY(std::clamp(corner.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - whole.height())));
  if (corner != window.frameGeometry().topLeft()) window.move(corner);
}

// dynamic_cast gives null both for a missing caption and for one that is not a QLabel, and such a
// field is left alone.
void SetCaption(const FormField& field, const std::string& text) {
  if (auto* label = dynamic_cast<QLabel*>(field.Caption())) label->setText(ToQt(text));
}

}  // namespace

void CursorReadoutWindows::MakeReal() {
  real_ = std::make_unique<FormDialog>("Real Cursor Readout");
  real_->SetButtons("", "");
  // An empty trace name marks a cursor without a reading. It disables that cursor's group, and the
  // difference needs both cursors.
  const auto has = [this](int c) { return !realValues_.cursors[c].trace.empty(); };
  for (int c = 0; c < 2; ++c) {
    Form& group = real_->Group(c == 0 ? "Cursor 1" : "Cursor 2");
    group.Box().EnabledIf([=] { return has(c); });
    group.Readout("", [this, has, c] { return has(c) ? realValues_.cursors[c].trace : "<trace name>"; });
    group.OmegaReadout("Horz:", [this, c] { return realValues_.cursors[c].horizontal; });
    group.OmegaReadout("Vert:", [this, c] { return realValues_.cursors[c].vertical; });
  }
  Form& diff = real_->Group("Diff (Cursor2 - Cursor1)");
  diff.Box().EnabledIf([=] { return has(0) && has(1); });
  diff.OmegaReadout("Horz:", [this] { return realValues_.dx; });
  diff.OmegaReadout("Vert:", [this] { return realValues_.dy; });
  diff.OmegaReadout("Freq:", [this] { return realValues_.frequency; }).VisibleIf([this] {
    return realValues_.showFrequency;
  });
  diff.OmegaReadout("Slope:", [this] { return realValues_.slope; });
}

// Must run only once for this object, since it appends to labels_ closures that refer to the
// fields made here. ShowComplex ensures this by testing complex_ first.
void CursorReadoutWindows::MakeComplex() {
  complex_ = std::make_unique<FormDialog>("Complex Cursor Readout");
  complex_->SetButtons("", "");
  const auto has = [this](int c) { return !complexValues_.cursors[c].trace.empty(); };
  const auto frequencyLabel = [this] { return complexValues_.frequencyLabels ? "Freq:" : "Horz:"; };
  for (int c = 0; c < 2; ++c) {
    // Looks the cursor up anew at each call, so the callbacks follow complexValues_ when it is
    // replaced. The [=] captures below copy this small lambda, so they outlive the loop pass.
    const auto& values = [this, c]() -> const ComplexReadout::Cursor& { return complexValues_.cursors[c]; };
    Form& group = complex_->Group(c == 0 ? "Cursor 1" : "Cursor 2");
    group.Box().EnabledIf([=] { return has(c); });
    group.Readout("", [=] { return has(c) ? values().trace : "<trace name>"; });
    // The values in one column and the buttons that choose among them in the next.
    Form& table = group.Row();
    Form& numbers = table.Column();
    Form& buttons = table.Column();
    FormField& frequency = numbers.Readout("Freq:", [=] { return values().frequency; });
    // An empty row level with the frequency, which has no button, so that the first button lines
    // up with the magnitude.
    buttons.Label("");
    const auto pick = [this, c] {
      // Quantity 0, the magnitude or real part, counts as primary; the phase and the group delay
      // both report false.
      if (actions_.axis) actions_.axis(c, choices_[c] == 0);
    };
    const auto quantity = [&](const std::string& label, int index, std::function<std::string()> text) -> FormField& {
      // The magnitude and the phase in fields whose values can be selected and copied.
      FormField& field = index < 2 ? numbers.OmegaReadout(label, std::move(text)) : numbers.Readout(label, std::move(text));
      // The three buttons of a cursor share choices_[c], which takes the index of the one chosen.
      buttons.Radio("", &choices_[c], index)
          .OnChange(pick)
          .EnabledIf([=] { return has(c) && values().shown[index]; })
          .VisibleIf([=, this] {
            // Bode shows buttons 0 and 1, and button 2 only along a frequency axis; Cartesian
            // shows 0 and 1; with another representation there is nothing to choose, so no button
            // shows.
            const Representation shown = values().representation;
            return shown == Representation::kBode ? (index < 2 || complexValues_.frequencyLabels)
                                                  : shown == Representation::kCartesian && index < 2;
          });
      return field;
    };
    FormField& magnitude = quantity("Mag:", 0, [=] { return values().magnitude; });
    FormField& phase = quantity("Phase:", 1, [=] { return values().phase; });
    FormField& delay = quantity("Group Delay:", 2, [=] { return values().groupDelay; });
    delay.VisibleIf(
        [=, this] { return values().representation != Representation::kCartesian && complexValues_.frequencyLabels; });
    // The row captions were passed as fixed text, so they are renamed here. The closure refers to
    // the fields themselves, which therefore have to live as long as labels_.
    labels_.push_back([=, &frequency, &magnitude, &phase] {
      const bool cartesian = values().representation == Representation::kCartesian;
      SetCaption(frequency, frequencyLabel());
      SetCaption(magnitude, cartesian ? "Real:" : "Mag:");
      SetCaption(phase, cartesian ? "Imag:" : "Phase:");
    });
  }
  Form& ratio = complex_->Group("Ratio (Cursor2 / Cursor1)");
  ratio.Box().EnabledIf([=] { return has(0) && has(1); });
  FormField& frequency = ratio.Readout("Freq:", [this] { return complexValues_.frequency; });
  FormField& magnitude = ratio.Readout("Mag:", [this] { return complexValues_.magnitude; });
  FormField& phase = ratio.Readout("Phase:", [this] { return complexValues_.phase; });
  ratio.Readout("Group Delay:", [this] { return complexValues_.groupDelay; }).VisibleIf([this] {
    return complexValues_.cursors[0].representation != Representation::kCartesian && complexValues_.frequencyLabels;
  });
  // The ratio has no representation of its own and takes its captions from that of cursor 1.
  labels_.push_back([=, this, &frequency, &magnitude, &phase] {
    const bool cartesian = complexValues_.cursors[0].representation == Representation::kCartesian;
    SetCaption(frequency, frequencyLabel());
    SetCaption(magnitude, cartesian ? "Real:" : "Mag:");
    SetCaption(phase, cartesian ? "Imag:" : "Phase:");
  });
}

void CursorReadoutWindows::ShowReal(const RealReadout& readout, const std::string& caption,
                                    const ReadoutAnchor& anchor) {
  if (complex_) complex_->Window().hide();
  if (!real_) MakeReal();
  // Stored before Refresh, because the callbacks fetch their texts from realValues_.
  realValues_ = readout;
  real_->SetTitle(caption);
  real_->Refresh();
  // Placed twice: before showing, to choose the spot while the window is hidden, and after it,
  // when the frame's size is known and the clamping can take it into account.
  PlaceBesidePlots(*real_, anchor);
  real_->ShowBeside([this](bool ok) { Closed(ok); });
  PlaceBesidePlots(*real_, anchor);
}

void CursorReadoutWindows::ShowComplex(const ComplexReadout& readout, const std::string& caption,
                                       const ReadoutAnchor& anchor) {
  if (real_) real_->Window().hide();
  if (!complex_) MakeComplex();
  complexValues_ = readout;
  // The reading counts its choices from 1 and the buttons from 0: 3 becomes 2, the group delay,
  // while both 1 and 0 select the first button.
  for (int c = 0; c < 2; ++c) choices_[c] = std::max(readout.cursors[c].choice - 1, 0);
  complex_->SetTitle(caption);
  complex_->Refresh();
  // Comes before the placing, since the new captions can change the size that adjustSize finds.
  for (const auto& update : labels_) update();
  PlaceBesidePlots(*complex_, anchor);
  complex_->ShowBeside([this](bool ok) { Closed(ok); });
  PlaceBesidePlots(*complex_, anchor);
}

void CursorReadoutWindows::Hide() {
  for (FormDialog* dialog : {real_.get(), complex_.get()}) {
    if (dialog) dialog->Window().hide();
  }
}

void CursorReadoutWindows::Closed(bool /*ok*/) {
  if (actions_.closed) actions_.closed();
}

}  // namespace orvane
