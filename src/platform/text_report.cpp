#include "platform/text_report.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

#include "platform/form.h"
#include "platform/qt_bridge.h"

namespace orvane {

void ShowTextReport(const TextReport& report) {
  FormDialog dialog(report.path.empty() ? report.title : report.title + ": " + report.path);
  auto* text = new QPlainTextEdit(ToQt(report.text));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setMinimumSize(560, 360);
  if (report.tabWidth > 0) text->setTabStopDistance(report.tabWidth * text->fontMetrics().horizontalAdvance('0'));
  dialog.Add(text);
  dialog.SetButtons("", "Close");
  dialog.SetResizable();
  dialog.Run();
}

}  // namespace orvane
