/*
 * Edits a trace's expression, colour and cursors in one modal dialog, or only the expression of a
 * horizontal axis. The work is done on local copies, and the caller's edit is written only after
 * the dialog was accepted, so Cancel leaves it untouched. OK strips the blanks from the text and
 * compiles it against the data merely to get an error message.
 */
#include "viewer/dialogs/expression_dialog.h"

#include <QPlainTextEdit>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "viewer/dialogs/color_choice.h"
#include "viewer/text_files.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/plot_defs.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {

std::string StripBlanks(std::string_view text) {
  std::string stripped(TrimBlanks(text));
  if (stripped.find_first_of(" \t") != std::string::npos)
    std::erase_if(stripped, [](char c) { return c == ' ' || c == '\t'; });
  return stripped;
}

bool RunExpressionEditor(ExpressionEdit& edit, CRawData& data) {
  std::string caption = "Expression Editor";
  if (!edit.variable.empty()) {
    // A name with a parenthesis is shown as it is, another as a voltage: "I(R1)" gives
    // F(I(R1),...) and "out" gives F(V(out), ...).
    caption += edit.variable.find('(') != std::string::npos ? Format(" - F(%s,...)", edit.variable)
                                                            : Format(" - F(V(%s), ...)", edit.variable);
  }
  std::string text = edit.expression;
  const TraceStyle style = edit.style.value_or(TraceStyle{});
  // List row 0 is the default and row n stands for colour n + 1, so colour 3 opens on row 2. A
  // colour outside the range of trace colours opens on row 0.
  int colour = style.colour >= kFirstTraceColour && style.colour < kWaveColourCount ? style.colour - 1 : 0;
  const int openedColour = colour;
  int cursors = edit.cursors.value_or(0);
  bool deleteRequested = false;

  FormDialog dialog(caption);
  if (!edit.horizontalAxis) {
    AddColorChoiceCombo(dialog, style.fixed ? "Trace Color:" : "Default Color:", &colour).EnabledIf([&] {
      return edit.style.has_value();
    });
  }
  // The row number is itself the bit mask: 1 for the first cursor, 2 for the second, 3 for both.
  if (edit.cursors) dialog.Choice("Attached Cursor:", {"(none)", "1st", "2nd", "1st & 2nd"}, &cursors);
  // The caret stands at the end of the expression, nothing selected.
  auto* expression = static_cast<QPlainTextEdit*>(
      dialog
          .MultilineText(edit.horizontalAxis ? "Algebraic expression for the horizontal axis:"
                                             : "Enter an algebraic expression to plot:",
                         &text)
          .Focus()
          .Widget());
  expression->moveCursor(QTextCursor::End);
  if (!edit.horizontalAxis) {
    dialog.AddButton("Delete this Trace", [&] {
      deleteRequested = true;
      dialog.Accept();
    });
  }
  dialog.SetResizable();
  dialog.OnOk([&] {
    text = std::string(TrimBlanks(text));
    // An empty expression is accepted without compiling, and the caller receives it as empty.
    if (text.empty()) return true;
    text = StripBlanks(text);
    std::string error;
    if (data.IsComplex()) {
      error = ComplexWaveExpr().Compile(text, data);
    } else {
      error = RealWaveExpr().Compile(text, data);
    }
    if (error.empty()) return true;
    MsgBoxF("%s", ShownExpressionError(error));
    // When the definitions library has an error of its own, its file is opened for editing and the
    // dialog is accepted with the text as it stands.
    if (const std::string& library = PlotDefsLibrary::Live().ErrorText(); !library.empty()) {
      MsgBoxF("Error in Plot.defs file:\n\n%s", library);
      EditPlotDefsFile();
      return true;
    }
    // The corrected text is not deleted when OK comes next.
    deleteRequested = false;
    return false;
  });
  if (!dialog.Run()) return false;
  edit.expression = text;
  edit.deleteRequested = deleteRequested;
  if (edit.cursors) edit.cursors = cursors;
  // The style is rewritten only when another row was chosen. Otherwise a colour that the list
  // showed as the default would be lost by a plain OK.
  if (edit.style && colour != openedColour) {
    edit.style = colour == 0 ? TraceStyle{} : TraceStyle{.colour = colour + 1, .fixed = true};
  }
  return true;
}

}  // namespace orvane
