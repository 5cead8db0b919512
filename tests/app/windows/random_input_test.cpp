// A user who presses and clicks at random in each kind of window, also while a run goes on. Nothing may crash or
// hang, and undoing everything gives the file back as it was opened.
//
// ORVANE_RANDOM_SEED and ORVANE_RANDOM_STEPS in the environment change the seed and the number of steps.
#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <algorithm>
#include <cstdlib>
#include <random>

#include "app/kit/app_test.h"
#include "foundation/files.h"
#include "foundation/text.h"
#include "platform/qt_bridge.h"
#include "platform/workspace.h"
#include "support/sample_raw.h"

namespace orvane {
namespace {

// The name also becomes part of the test's name. A kind that leaves out the last field starts no
// runs.
struct WindowKind {
  std::string name;
  std::string file;
  std::string contents;
  bool runs = false;  // A run is started halfway.
};

// Long enough to be still running while the keys go on.
const std::string kSheet = R"(Version 4
SHEET 1 880 680
WIRE 0 16 128 16
WIRE 128 96 128 128
FLAG 0 96 0
FLAG 128 208 0
FLAG 128 128 OUT
SYMBOL voltage 0 0 R0
SYMATTR InstName V1
SYMATTR Value SINE(0 1 1k)
SYMBOL res 112 0 R0
SYMATTR InstName R1
SYMATTR Value 1k
SYMBOL cap 112 112 R0
SYMATTR InstName C1
SYMATTR Value 1u
TEXT 0 256 Left 2 !.tran 0 1 0 1u
)";

const std::string kSymbol = R"(Version 4
SymbolType CELL
LINE Normal 0 0 32 0
RECTANGLE Normal -16 -16 48 48
TEXT 0 -32 Left 2 note
WINDOW 0 40 8 Left 2
SYMATTR Value 10k
PIN 0 0 LEFT 8
PINATTR PinName in
PINATTR SpiceOrder 1
PIN 32 32 RIGHT 8
PINATTR PinName out
PINATTR SpiceOrder 2
)";

const std::string kNetlist = "* rc\nV1 in 0 SINE(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 0 1 0 1u\n.end\n";

// The factor 6283 over 1 ms makes about 6.283 radians, so each voltage goes through one full
// period in the 200 points.
std::string RawFile() {
  return SampleRaw::Transient(Ramp(0, 1e-3, 200))
      .Add("V(in)", [](double t) { return std::sin(6283 * t); })
      .Add("V(out)", [](double t) { return std::cos(6283 * t); })
      .Add("I(R1)", [](double t) { return 1e-3 * t; })
      .Bytes();
}

std::vector<WindowKind> Kinds() {
  return {{"Schematic", "sheet.asc", kSheet, true},
          {"Symbol", "part.asy", kSymbol},
          {"Netlist", "rc.cir", kNetlist, true},
          {"Waveform", "sample.raw", RawFile()}};
}

// Text that is not a number counts as 0, because atoi reports no error.
int FromEnvironment(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : otherwise;
}

// Sends random input to one kind of window. Every choice is drawn from one generator with a known
// seed, so a failure can be tried again with the same seed and number of steps.
class RandomInput : public AppTest, public testing::WithParamInterface<WindowKind> {
 protected:
  RandomInput() : random_(FromEnvironment("ORVANE_RANDOM_SEED", 1)) {
    StartApp();
    ServeUnexpected([this](QWidget& window) { Answer(window); });
  }

  // A dialog is confirmed or cancelled; a menu is closed.
  void Answer(QWidget& window) {
    // Chance comes last, so a number is drawn only for an ordinary dialog. Half of those are left
    // without a click, as are menus and file dialogs.
    if (!qobject_cast<QDialog*>(&window) || qobject_cast<QFileDialog*>(&window) || Chance(2)) return;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
      if (button->isVisible() && button->isEnabled() && WithoutMnemonic(button->text()) == "OK") {
        button->click();
        // The click may close the dialog and take its buttons with it, so the rest of the list is
        // not touched.
        return;
      }
    }
  }

  bool Chance(int oneIn) { return Pick(oneIn) == 0; }
  // Gives 0 to count - 1 and needs a count of at least 1.
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  PixelPoint AnyPoint(const QWidget& widget) { return {Pick(widget.width()), Pick(widget.height())}; }
  // One time in three both keys are drawn, each with an even chance, so three quarters of the
  // inputs have no modifier: 2/3 + 1/3 * 1/4.
  Modifiers AnyModifiers() { return Chance(3) ? Modifiers{.shift = Chance(2), .ctrl = Chance(2)} : Modifiers{}; }

  void Step(QWidget& view, const std::vector<std::string>& keys) {
    static const char* const kPlainKeys[] = {"ESC", "Del", "Left", "Right", "Up", "Down", "Return", "Back Space"};
    // Shortcuts and clicks take two of the eleven numbers and so come twice as often as the rest.
    switch (Pick(11)) {
      case 0:
      case 1: return PressKey(keys[Pick(static_cast<int>(keys.size()))]);
      case 2: return TypeText(std::string(1, static_cast<char>('a' + Pick(26))));
      case 3: return PressKey(kPlainKeys[Pick(std::size(kPlainKeys))]);
      case 4:
      case 5: return Click(view, AnyPoint(view), AnyModifiers());
      case 6: return RightClick(view, AnyPoint(view));
      case 7: return Drag(view, AnyPoint(view), AnyPoint(view), AnyModifiers());
      // From -3 to 3 notches, 0 included.
      case 8: return TurnWheel(view, AnyPoint(view), Pick(7) - 3, AnyModifiers());
      case 9: return DoubleClick(view, AnyPoint(view));
      default: return MouseMove(view, AnyPoint(view));
    }
  }

  std::mt19937 random_;
};

TEST_P(RandomInput, NothingBreaksAndUndoGivesTheFirstFile) {
  const WindowKind& kind = GetParam();
  const DocumentRef<> document = Open(folder.Write(kind.file, kind.contents));
  ASSERT_TRUE(document);
  // The comparison is with a file that the document wrote itself, not with the contents opened, so
  // differences in how it writes an unchanged file do not count. A kind that cannot save returns
  // false here and skips the check of undo.
  const std::string first = folder.PathOf("first-" + kind.file);
  const bool saves = document->OnSave(first);

  std::vector<std::string> keys;
  for (const KeyShortcut& row : document->Template().shortcuts->rows) {
    if (row.key != KeyCode{}) keys.push_back(FormatKeyCode(row.key));
  }
  ASSERT_FALSE(keys.empty());
  const std::vector<std::string> otherKeys = {"Ctrl+Z", "Ctrl+B", "Ctrl+E", "Ctrl+G", "F9", "Shift+F9"};

  const int steps = FromEnvironment("ORVANE_RANDOM_STEPS", 300);
  // The reference turns false when the document closes, which ends the loop early and fails the
  // assertion after it.
  for (int step = 0; step < steps && document; ++step) {
    // A netlist that the keys have garbled runs no longer, so the first run starts at once.
    if (kind.runs && step % std::max(1, steps / 2) == 0) {
      TheWorkspace().Activate(*document.Get());
      if (IsEnabled(cmd::kRun)) Execute(cmd::kRun);
    }
    // Now and then the input goes to another window, such as the waveforms of the run.
    Document* target = document.Get();
    // The list also holds the document itself, so the input changes windows in fewer than one step
    // in four.
    if (const std::vector<Document*> all = TheWorkspace().Documents(); Chance(4))
      target = all[Pick(static_cast<int>(all.size()))];
    if (TheWorkspace().ActiveDocument() != target) TheWorkspace().Activate(*target);
    if (target->GetView()) Step(*target->GetView(), target == document.Get() ? keys : otherKeys);
  }
  ASSERT_TRUE(document) << "The window closed";
  // The run may have most of its time still ahead, so it is halted and not waited out.
  if (IsEnabled(cmd::kHalt)) Execute(cmd::kHalt);
  AwaitEndOfRun();
  ProcessEvents();

  if (!saves) return;
  TheWorkspace().Activate(*document.Get());
  // The random steps may have stopped in the middle of a tool, which has to be left before undoing
  // starts.
  PressKey("ESC");
  PressKey("ESC");
  // The limit, 3000 for 300 steps, keeps an undo list that never runs out from hanging the test;
  // the next check then fails.
  for (int undone = 0; undone < 10 * steps && IsEnabled(cmd::kUndo); ++undone) Execute(cmd::kUndo);
  EXPECT_FALSE(IsEnabled(cmd::kUndo));
  const std::string last = folder.PathOf("last-" + kind.file);
  ASSERT_TRUE(document->OnSave(last));
  EXPECT_EQ(ReadFileBytes(last), ReadFileBytes(first));
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWindow, RandomInput, testing::ValuesIn(Kinds()),
                         [](const testing::TestParamInfo<WindowKind>& info) { return info.param.name; });

}  // namespace
}  // namespace orvane
