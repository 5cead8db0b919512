/*
 * Loads a file into a line store and writes it back in the encoding it was read with, reporting a
 * failed read or write in a message box and by returning false.
 */
#include "text/editor/text_document.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "text/editor/text_file.h"

namespace orvane {

namespace {

std::vector<std::string> AllLines(const TextLineStore& store) {
  std::vector<std::string> lines;
  lines.reserve(store.GetLineCount());
  for (int i = 0; i < store.GetLineCount(); ++i) lines.push_back(store.GetLine(i));
  return lines;
}

}  // namespace

// UTF-8 whatever encoding_ holds, while OnSave uses encoding_.
std::string TextDocument::Text() const { return JoinTextLines(AllLines(lines_), TextEncoding::kUtf8); }

bool TextDocument::OnOpen(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    MsgBoxF("Could not open file \"%s\"", path);
    return false;
  }
  // Asked before anything is assigned, so a refused file leaves the present lines and encoding.
  if (!Accepts(path, *bytes)) return false;
  LoadedText loaded = SplitTextFile(std::move(*bytes));
  encoding_ = loaded.encoding;
  lines_.Assign(std::move(loaded.lines));
  return true;
}

// Through a temporary file, so that a failure leaves the file that was there.
bool TextDocument::OnSave(const std::string& path) {
  if (const Status saved = SaveFile(path, JoinTextLines(AllLines(lines_), encoding_)); !saved) {
    MsgBoxF("%s", saved.Message());
    return false;
  }
  return true;
}

}  // namespace orvane
