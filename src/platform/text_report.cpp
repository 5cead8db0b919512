/*
 * Shows a text in a read-only modal dialog with a search and a context menu whose entries depend
 * on the kind of report. ShowTextReport builds the dialog, then stays in Run() while the handlers
 * work on its local variables. The commands for logs and netlists come from one shared table of
 * functions, filled in elsewhere; an empty function leaves its entry out of the menu. A command
 * that returns true closes the report.
 */
#include "platform/text_report.h"

#include <QDialog>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>

#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/find_dialog.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "platform/status.h"

namespace orvane {
namespace {

// Forward from the selection, ignoring case; the caret goes to the end when the text is not found again.
void FindInReport(QPlainTextEdit& edit, std::string& searched) {
  // A refused question or an empty search leaves the selection alone.
  if (!AskFindText(searched) || searched.empty()) return;
  const std::string text = FromQt(edit.toPlainText());
  QTextCursor cursor = edit.textCursor();
  // Starting at the end of the selection steps past the previous match. Cursor positions count
  // UTF-16 units while the search counts UTF-8 bytes, so the text before the cursor is converted
  // and measured: after "aé" the cursor is at 2 but `from` is 3.
  const QString before = edit.toPlainText().left(cursor.selectionEnd());
  size_t from = before.toStdString().size();
  // At the end of the text the search starts over at the top. A failed search leaves the caret at
  // the end, so the next one covers the whole text.
  if (from >= text.size()) from = 0;
  const size_t found = FindNoCase(text, searched, from);
  if (found == kNotFound) {
    cursor.movePosition(QTextCursor::End);
  } else {
    // Back from bytes to UTF-16 units; otherwise each non-ASCII character before the match would
    // shift the selection.
    const int start = static_cast<int>(QString::fromStdString(text.substr(0, found)).size());
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(ToQt(searched).size()), QTextCursor::KeepAnchor);
  }
  edit.setTextCursor(cursor);
}

std::string CaretLine(const QPlainTextEdit& edit) {
  return std::string(TrimBlanks(FromQt(edit.textCursor().block().text())));
}

// The status bar says what the entry under the pointer does while the menu is open.
void ShowPrompts(QMenu& menu) {
  QObject::connect(&menu, &QMenu::hovered, [](const QAction* entry) { SetStatusText(FromQt(entry->statusTip())); });
  // The capture reads the status text now, before any entry is hovered, so that closing the menu
  // restores it.
  QObject::connect(&menu, &QMenu::aboutToHide, [earlier = GetStatusText()] { SetStatusText(earlier); });
}

// Returns the entry so that the caller can disable it.
QAction* AddEntry(QMenu& menu, const char* text, const char* prompt, const std::function<void()>& action) {
  QAction* entry = menu.addAction(text, action);
  entry->setStatusTip(prompt);
  return entry;
}

}  // namespace

TextReportTools& TheTextReportTools() {
  static TextReportTools tools;
  return tools;
}

void ShowTextReport(const TextReport& report) {
  FormDialog dialog(report.path.empty() ? report.title : report.title + ": " + report.path);
  auto* text = new QPlainTextEdit(ToQt(report.text));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setMinimumSize(560, 360);
  // Must follow setFont: the stop is measured by that font's digit 0, so 8 characters of 7 pixels
  // give 56.
  if (report.tabWidth > 0) text->setTabStopDistance(report.tabWidth * text->fontMetrics().horizontalAdvance('0'));
  dialog.Add(text);
  dialog.SetButtons("", "Close");
  dialog.SetResizable();

  // Lives as long as the dialog, so each search can begin with the last text.
  std::string searched;
  const auto find = [&] { FindInReport(*text, searched); };
  QObject::connect(new QShortcut(QKeySequence::Find, text), &QShortcut::activated, text, find);
  const std::string folder = report.folder.empty() ? StripFileName(report.path) : report.folder;
  text->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(text, &QWidget::customContextMenuRequested, text, [&](const QPoint& point) {
    // The commands act on the clicked line.
    if (!text->textCursor().hasSelection()) text->setTextCursor(text->cursorForPosition(point));
    const TextReportTools& tools = TheTextReportTools();
    QMenu menu(text);
    ShowPrompts(menu);
    AddEntry(menu, "&Find\tCtrl+F", "Search for text string.", find);
    const auto done = [&](bool closes) {
      if (closes) dialog.Cancel();
    };
    // Both functions are needed: one to enable the entry, the other to carry it out.
    if (report.isErrorLog && tools.plotSteppedMeasurements && tools.hasSteppedMeasurements) {
      AddEntry(menu, "&Plot .step'ed .meas data", "Plot .step'ed .meas data in the waveform viewer.", [&] {
        done(tools.plotSteppedMeasurements(FromQt(text->toPlainText()), report.path));
      })->setEnabled(tools.hasSteppedMeasurements(report.text));
    }
    if (report.isNetlist) {
      if (tools.editAsNetlist) {
        AddEntry(menu, "&Edit as Independent Netlist", "Write these contents out as a .cir file and edit that.",
                 [&] { done(tools.editAsNetlist(report.text, report.path)); });
      }
      if (tools.expandListing) {
        // This command gets only the path, not the text shown, so it is disabled for a report
        // without a file.
        AddEntry(menu, "&Generate Expanded Listing",
                 "Run Orvane on this deck to expand subcircuits and evaluate user-defined preprocessing parameters.",
                 [&] { done(tools.expandListing(report.path)); })
            ->setEnabled(!report.path.empty());
      }
      if (tools.includeArgument && tools.openIncludedFile) {
        const std::string argument = tools.includeArgument(CaretLine(*text));
        AddEntry(menu, "&Open .inc/.lib File", "Open this .inc(.lib) file.",
                 [&] { done(tools.openIncludedFile(argument, folder)); })
            ->setEnabled(!argument.empty());
      }
    }
    menu.addSeparator();
    menu.addAction("&Close", [&] { dialog.Cancel(); });
    menu.exec(text->mapToGlobal(point));
  });
  dialog.Run();
}

}  // namespace orvane
