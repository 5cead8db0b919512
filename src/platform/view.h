// The widget that shows a document inside its window. Views that draw derive from CanvasView.
#pragma once

#include <QWidget>
#include <string>

#include "platform/command.h"
#include "platform/document.h"
#include "platform/input.h"

namespace orvane {

class Canvas;

class View : public QWidget {
 public:
  explicit View(Document& document);

  Document& GetDocument() const { return document_; }
  // Asked before the main window's own.
  CommandMap& Commands() { return commands_; }

  // The window has been shown and has its size.
  virtual void OnInitialUpdate(const OpenOptions& /*options*/) {}
  virtual void OnActivate(bool /*active*/) {}

  // Draws everything anew; also called after colours, fonts or other settings have changed.
  virtual void Invalidate() { update(); }
  // Ends the tool in use.
  virtual void ResetMode() {}
  // Serves the Find window: the search goes forward and ignores case.
  virtual void FindNext(const std::string& /*text*/) {}

  // A view with no pages cannot be printed.
  virtual bool CanPrint() const { return false; }
  virtual int PageCount(Canvas& /*page*/) { return 1; }
  virtual void PrintPage(Canvas& /*page*/, int /*index*/) {}

  // A key goes to these three in turn, until one takes it: OnKeyDownFirst, the shortcuts and fixed keys of the
  // commands, OnKeyDown. Modifier keys come too.
  virtual bool OnKeyDownFirst(const KeyEvent& /*event*/) { return false; }
  virtual bool OnKeyDown(const KeyEvent& /*event*/) { return false; }
  virtual void OnKeyUp(const KeyEvent& /*event*/) {}

  // Shows the menu at a point of the view and returns when the chosen command has been carried out.
  void ShowContextMenu(const MenuItems& items, PixelPoint point);
  // Makes a ready-made widget, such as a table, fill the view.
  void SetContents(QWidget* contents);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  Document& document_;
  CommandMap commands_;
};

}  // namespace orvane
