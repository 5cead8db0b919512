/*
 * Sends the pages of a view to one shared QPrinter, directly or through a preview. The dialogs
 * change that printer in place, so paper and choices made in one are found by the next. Print and
 * PrintPreview first name the job after the view's document, then both leave the painting to
 * PrintPages.
 */
#include "platform/printing.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

#include "foundation/messages.h"
#include "platform/painter_canvas.h"
#include "platform/pointers.h"
#include "platform/qt_bridge.h"
#include "platform/view.h"

namespace orvane {
namespace {

// Added to all four sides of an empty margin when the printer is made.
constexpr double kMarginMillimetres = 10;

// Made on first use, since asking the system for its printers is slow.
QPrinter& ThePrinter() {
  static std::unique_ptr<QPrinter> printer;
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageMargins(QMarginsF() + kMarginMillimetres, QPageLayout::Millimeter);
    // Runs while the application object is being destroyed. Left to the static's own destructor,
    // the printer would outlive the application it depends on.
    qAddPostRoutine([] { printer.reset(); });
  }
  return *printer;
}

QPrinter& PrinterFor(const View& view) {
  ThePrinter().setDocName(ToQt(view.GetDocument().Title()));
  return ThePrinter();
}

}  // namespace

// Page numbers of the printer count from 1, with 0 for no limit, while the view's count from 0.
// Pages 2 to 4 of a document with 3 give first = 1 and end = min(4, 3) = 3, so indexes 1 and 2 are
// printed.
bool PrintPages(View& view, QPrinter& printer) {
  const QSize paper = printer.pageLayout().paintRectPixels(Canvas::kPrinterDpi).size();
  // The view draws in units of kPrinterDpi whatever the device. A printer with twice that
  // resolution gets the ratio 2.
  PainterCanvas canvas(&printer, Surface::kPrinter, {paper.width(), paper.height()},
                       static_cast<double>(printer.resolution()) / Canvas::kPrinterDpi);
  if (!canvas.Painter().isActive()) return false;

  const WaitPointer wait;
  const int count = view.PageCount(canvas);
  const int first = std::max(printer.fromPage(), 1) - 1;
  const int end = printer.toPage() > 0 ? std::min(printer.toPage(), count) : count;
  for (int page = first; page < end; ++page) {
    // Painting begins on a fresh page, so a new one is asked for only between pages; otherwise a
    // blank sheet would come first.
    if (page > first && !printer.newPage()) return false;
    // A clip left by one page would cut off parts of the next.
    canvas.ResetClip();
    view.PrintPage(canvas, page);
  }
  // Ending the painter finishes the job, so its result counts as well.
  return canvas.Painter().end();
}

void Print(View& view) {
  QPrinter& printer = PrinterFor(view);
  QPrintDialog dialog(&printer, DialogParent());
  if (dialog.exec() == QDialog::Accepted && !PrintPages(view, printer)) MsgBoxF("The document could not be printed.");
}

void PrintPreview(View& view) {
  QPrintPreviewDialog dialog(&PrinterFor(view), DialogParent());
  // Qt asks for the pages anew whenever the preview must be rebuilt, so PrintPages can run several
  // times here. The captured reference holds because exec() does not return before the dialog
  // closes.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&](QPrinter* printer) { PrintPages(view, *printer); });
  dialog.resize(view.window()->size());
  dialog.exec();
}

void PrintSetup() { QPageSetupDialog(&ThePrinter(), DialogParent()).exec(); }

}  // namespace orvane
