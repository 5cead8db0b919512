// The two windows beside a waveform window that show where its cursors stand: one for real data and one for complex
// data. They live as long as the window and only display what it gives them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/form.h"
#include "viewer/cursor_readout.h"

namespace orvane {

// Where the waveform window and its plots lie on the screen, for a readout that opens beside them.
struct ReadoutAnchor {
  PixelRect view;
  PixelRect plots;
};

class CursorReadoutWindows {
 public:
  struct Actions {
    std::function<void()> closed;                        // By the user: the cursors are detached.
    std::function<void(int cursor, bool primary)> axis;  // A quantity of complex data was chosen.
  };

  explicit CursorReadoutWindows(Actions actions) : actions_(std::move(actions)) {}

  void ShowReal(const RealReadout& readout, const std::string& caption, const ReadoutAnchor& anchor = {});
  void ShowComplex(const ComplexReadout& readout, const std::string& caption, const ReadoutAnchor& anchor = {});
  void Hide();

  // Null while it has never been shown.
  FormDialog* Real() const { return real_.get(); }
  FormDialog* Complex() const { return complex_.get(); }

 private:
  void MakeReal();
  void MakeComplex();
  void Closed(bool ok);

  Actions actions_;
  RealReadout realValues_;
  ComplexReadout complexValues_;
  std::array<int, 2> choices_{};
  std::unique_ptr<FormDialog> real_;
  std::unique_ptr<FormDialog> complex_;
  std::vector<std::function<void()>> labels_;  // Name the rows after the representation.
};

}  // namespace orvane
