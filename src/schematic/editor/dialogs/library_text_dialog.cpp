/*
 * Edits a schematic text that names a library file, converting it between comment, .lib and .inc,
 * and finds, downloads or opens the file named. The dialog works on copies of the text and its
 * kind, and writes them to the caller's text only once it has been accepted. Kind clicks, Browse
 * and Open all read the same text field, through AsLibraryDirective and LibraryFileNameOf. Names
 * are resolved against the schematic's folder, which also receives downloads.
 */
#include "schematic/editor/dialogs/library_text_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>
#include <chrono>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "network/http_fetch.h"
#include "platform/file_dialogs.h"
#include "platform/form.h"
#include "platform/pointers.h"
#include "platform/qt_bridge.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "schematic/files/symbol_library.h"
#include "text/dialogs/text_dialogs.h"
#include "text/netlist/netlist_view.h"
#include "text/statements/include_lines.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTextFieldWidth = 60;

// A directive that is not a .lib line, even one that is no include line at all, opens as kInclude.
LibraryTextKind KindOfText(const SchText& text) {
  if (!text.isDirective) return LibraryTextKind::kComment;
  return ClassifyIncludeLine(text.text) == IncludeKind::kLibrary ? LibraryTextKind::kLibrary
                                                                 : LibraryTextKind::kInclude;
}

// What follows the command word of a directive; the whole text of any other.
std::string_view AfterDirectiveWord(std::string_view text) {
  text = TrimBlanks(text);
  if (ClassifyIncludeLine(text) == IncludeKind::kNone) return text;
  // NextToken moves `text` past the command word, so ".lib foo.lib" leaves "foo.lib".
  NextToken(text);
  return TrimLeft(text);
}

// Everything but kInclude gives ".lib", so callers must deal with kComment first, as both do.
std::string DirectiveOf(LibraryTextKind kind, std::string_view name) {
  return Format("%s %s", kind == LibraryTextKind::kInclude ? ".inc" : ".lib", name);
}

// The fields are bound to text_ and kind_ by address, so both are declared before dialog_ and
// outlive it. kind_ is an int because the radio buttons store their value in one.
class LibraryTextDialog {
 public:
  LibraryTextDialog(SchText& target, const std::string& folder)
      : target_(target),
        folder_(folder),
        text_(target.text),
        kind_(static_cast<int>(KindOfText(target))),
        justification_(target.justification, true),
        dialog_(".lib/.inc Editor") {
    dialog_.Text("", &text_).Width(kTextFieldWidth).Focus().Widget()->setAccessibleName("Text");
    Form& choices = dialog_.Row();
    Form& kinds = choices.Group("How to netlist this text");
    AddKind(kinds, "Comment", LibraryTextKind::kComment);
    AddKind(kinds, "SPICE .lib directive", LibraryTextKind::kLibrary);
    AddKind(kinds, "SPICE .inc directive", LibraryTextKind::kInclude);
    justification_.AddTo(choices.Group("Justification"));
    choices.Stretch();
    dialog_.AddButton("Open", [this] { Open(); });
    dialog_.AddButton("Browse", [this] { Browse(); });
    dialog_.SetResizable(true);
  }

  bool Run() {
    // Nothing in target_ has been touched up to here, so a cancelled dialog leaves the caller's
    // text as it was.
    if (!dialog_.Run()) return false;
    target_.text = ExpandTabs(TrimBlanks(text_));
    target_.isDirective = kind_ != static_cast<int>(LibraryTextKind::kComment);
    target_.justification = justification_.Value();
    return true;
  }

 private:
  // A second click on one kind within the double-click time converts and confirms.
  void AddKind(Form& form, const std::string& name, LibraryTextKind kind) {
    FormField& radio = form.Radio(name, &kind_, static_cast<int>(kind));
    FilterEvents(*radio.Widget(), [this, kind](QEvent& event) {
      if (event.type() == QEvent::MouseButtonRelease) ChooseKind(kind);
      // Returning false passes the event on, so the radio button still handles the click itself.
      return false;
    });
  }

  void ChooseKind(LibraryTextKind kind) {
    const auto interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // With an interval of 400 ms, two clicks on one kind 250 ms apart confirm; clicks on two
    // different kinds never do. lastKind_ starts at -1, which is no kind, so the first click
    // cannot count as a second one.
    const bool twice = lastKind_ == static_cast<int>(kind) && Clock::now() - lastClick_ < interval;
    lastKind_ = static_cast<int>(kind);
    lastClick_ = Clock::now();
    kind_ = static_cast<int>(kind);
    text_ = AsLibraryDirective(text_, kind);
    dialog_.Refresh();
    if (twice) dialog_.Accept();
  }

  void Browse() {
    const IncludeKind was = ClassifyIncludeLine(TrimBlanks(text_));
    const std::string start(AfterDirectiveWord(text_));
    // Browsing starts at the file the present name resolves to, or else at that name taken
    // relative to the schematic's folder.
    const std::optional<std::string> path = AskOpenPath(
        {.title = was == IncludeKind::kLibrary   ? "Browse for .lib file"
                  : was == IncludeKind::kInclude ? "Browse for .inc file"
                                                 : "Browse",
         .path = ExtractLibraryDir(LibraryFileNameOf(start), folder_).value_or(AbsolutePath(start, folder_)),
         .filters = {kAllFiles}});
    if (!path) return;
    const std::string name = FileNameOf(*path);
    const std::optional<std::string> found = ExtractLibraryDir(name, folder_);
    // The bare name is written only if looking it up leads back to the very file picked. If the
    // lookup finds a different foo.lib, or none, the full path is kept, since the short name would
    // pull in the wrong file or nothing.
    const std::string written = found && IsSameFile(*found, *path) ? name : *path;
    // A picked file is meant to be netlisted, so a comment turns into a .lib directive; an .inc
    // stays an .inc.
    if (kind_ == static_cast<int>(LibraryTextKind::kComment)) kind_ = static_cast<int>(LibraryTextKind::kLibrary);
    text_ = DirectiveOf(static_cast<LibraryTextKind>(kind_), QuotePathIfSpaces(written));
    dialog_.Refresh();
  }

  void Open() {
    const std::string name = LibraryFileNameOf(text_);
    std::optional<std::string> path;
    if (IsPrefixNoCase("http:", name) || IsPrefixNoCase("https:", name)) {
      path = DownloadLibrary(name, folder_);
      // DownloadLibrary has its own messages, so the "Couldn't find" box below is not shown on top
      // of them.
      if (!path) return;
    } else {
      path = ExtractLibraryDir(name, folder_);
    }
    if (!path || !FileExists(*path)) return MsgBoxF("Couldn't find any hierarchical resolution of:  \"%s\"", name);
    if (TheWorkspace().FindTemplateDocument(DocumentKind::kNetlist, *path))
      return MsgBoxF("You already have \"%s\" open", *path);
    // The dialog closes only if the file did open; otherwise the user stays here and can correct
    // the name.
    if (OpenAsNetlist(*path, false)) dialog_.Accept();
  }

  SchText& target_;
  std::string folder_;
  std::string text_;
  int kind_;
  JustificationChoice justification_;
  FormDialog dialog_;
  int lastKind_ = -1;
  Clock::time_point lastClick_;
};

}  // namespace

// Turning ".inc foo.lib" into kLibrary swaps the command word and gives ".lib foo.lib", while a
// bare "foo.lib" gains one. A directive already of the wanted kind comes back untouched, spacing
// and quotes included.
std::string AsLibraryDirective(std::string_view text, LibraryTextKind kind) {
  const IncludeKind was = ClassifyIncludeLine(TrimBlanks(text));
  if (kind == LibraryTextKind::kComment) return std::string(text);
  if ((kind == LibraryTextKind::kLibrary && was == IncludeKind::kLibrary) ||
      (kind == LibraryTextKind::kInclude && was == IncludeKind::kInclude))
    return std::string(text);
  return DirectiveOf(kind, QuotePathIfSpaces(AfterDirectiveWord(text)));
}

std::string LibraryFileNameOf(std::string_view text) {
  return std::string(ExtractQuotedText(AfterDirectiveWord(text)));
}

std::optional<std::string> DownloadLibrary(std::string_view name, const std::string& folder) {
  const std::string url = LibraryUrl(name);
  const std::string fileName = DownloadFileName(url);
  if (fileName.empty()) {
    MsgBoxF("Trouble downloading \"%s\"", url);
    return std::nullopt;
  }
  const std::string path = JoinPath(folder, fileName);
  // Any answer but Yes keeps the existing file and still returns its path, so the caller goes on
  // with the local copy.
  if (FileExists(path) && AskUser(Format("\"%s\" exists already.\n\nShall I replace it with the download?", path),
                                  MessageButtons::kYesNo) != Answer::kYes)
    return path;
  SetStatusText("Downloading " + std::string(name));
  // The lambda limits the wait pointer to the transfer, so it is gone before a message box can
  // appear.
  const HttpReply reply = [&] {
    const WaitPointer busy;
    return HttpGetFile(url, path, LiveSettings(), {}, {.largestSize = kLargestLibraryBytes});
  }();
  SetStatusText({});
  if (reply.complete) return path;
  // A reply marked tooLarge or writeFailed gives nullopt without a message from here.
  if (!reply.tooLarge && !reply.writeFailed) MsgBoxF("Trouble downloading \"%s\"", url);
  return std::nullopt;
}

bool EditLibraryText(SchText& text, const std::string& folder) { return LibraryTextDialog(text, folder).Run(); }

}  // namespace orvane
