// The simplest of documents, for testing the frame around them: a text that grows by what is typed.
#pragma once

#include "foundation/files.h"
#include "platform/canvas_view.h"
#include "platform/standard_commands.h"

namespace orvane {

class NoteDocument : public Document {
 public:
  bool OnOpen(const std::string& path) override {
    // A file that yields no bytes opens as an empty note. Only the exact content "unreadable"
    // makes opening fail, which lets a test provoke a failed open with an ordinary file.
    text = ReadFileBytes(path).value_or("");
    return text != "unreadable";
  }
  bool OnSave(const std::string& path) override { return static_cast<bool>(SaveFile(path, text)); }

  std::string text;
};

class NoteView : public CanvasView {
 public:
  static constexpr Color kPaper{255, 255, 200};

  explicit NoteView(Document& document) : CanvasView(document) {
    // The condition guards pop_back, which must not run on an empty string.
    Commands().On(cmd::kUndo, [this] { Text().pop_back(); }).EnabledIf([this] { return !Text().empty(); });
  }

  // The cast is unchecked, so this view may only be made for a NoteDocument.
  std::string& Text() const { return static_cast<NoteDocument&>(GetDocument()).text; }
  void OnInitialUpdate(const OpenOptions& options) override { openedWith = options; }
  void FindNext(const std::string& text) override { searches.push_back(text); }

  bool OnKeyDown(const KeyEvent& event) override {
    // Keys that carry no text, such as arrows, are reported as not handled.
    if (event.text.empty()) return false;
    Text() += event.text;
    GetDocument().SetModified();
    Invalidate();
    return true;
  }

  OpenOptions openedWith;
  std::vector<std::string> searches;
  // Goes up by one with each OnDraw, so a test can tell whether a repaint took place.
  int drawCount = 0;

 protected:
  void OnDraw(Canvas& canvas) override {
    ++drawCount;
    canvas.FillRect(canvas.Bounds(), kPaper);
    canvas.DrawText({10, 10}, Text());
  }
};

// ViewType is built from a Document& alone. Its view reaches the text through a NoteDocument,
// which makeDocument provides.
template <class ViewType = NoteView>
DocumentTemplate NoteTemplate(DocumentKind kind, ShortcutTable* shortcuts = nullptr) {
  return {.kind = kind,
          .makeDocument = [] { return std::make_unique<NoteDocument>(); },
          .makeView = [](Document& document) { return std::make_unique<ViewType>(document); },
          .menus = {Submenu("&Edit", {cmd::kUndo, cmd::kFind})},
          .toolbar = {cmd::kUndo},
          .shortcuts = shortcuts};
}

}  // namespace orvane
